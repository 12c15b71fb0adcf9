#pragma once
#include <cstdint>

#include "engine/core/object_db.h"
#include "engine/core/vector2.h"

namespace qrv {

class CollisionObject2D;

// What a moving body met: where, the surface normal (pointing from the collider toward the body), how far
// the body travelled and what was left of the motion.
struct KinematicCollision2D {
    Vector2 position;
    Vector2 normal;
    Vector2 travel;
    Vector2 remainder;
    float depth = 0.0f;
    CollisionObject2D* collider = nullptr;
    ObjectId collider_id;
    int collider_shape = 0;
    Vector2 collider_velocity;
};

}  // namespace qrv
