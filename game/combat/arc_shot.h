#pragma once
// One item on a ballistic arc: a tank shell, a mortar round, a grenade, a medkit, or the landing
// ring of a medkit.
#include "engine/core/object_db.h"
#include "engine/core/vector2.h"

namespace qrv::combat {

struct ArcShot {
    Vector2 origin;
    Vector2 landing;
    ObjectId target;  // the fighter a tank shell was aimed at
    int source_team = -1;
    float flight_time = 0.0f;
    float age = 0.0f;
    bool underfoot = false;  // short underhand throw
    float throw_side = 1.0f;  // +1 thrown toward the right, -1 toward the left
};

}  // namespace qrv::combat
