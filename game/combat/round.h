#pragma once
// One rifle, pistol or machine-gun round in flight: its visible tracer, its flight clock and what
// it strikes when it arrives.
#include <string>

#include "engine/core/object_db.h"
#include "engine/core/vector2.h"
#include "engine/render/texture2d.h"

namespace qrv {
class Node;
}

namespace qrv::combat {

struct Round {
    Vector2 origin;     // start of the visible tracer, world pixels
    Vector2 end;        // end of the visible tracer
    Vector2 direction;  // aim at the muzzle, unit length
    float travel_time = 0.0f;
    float age = 0.0f;
    bool impact = false;          // strikes something at its end
    bool impact_spawned = false;  // its arrival has been resolved
    ObjectId victim;
    bool headshot = false;  // set by the shooter after emitting
    ObjectId shooter;       // set by the shooter after emitting
    bool rifle = false;
    bool sniper = false;
    int damage = 0;  // 0: the victim's own default
    TextureRef flash;
    bool swept = false;  // a machine-gun round whose hit is found along a ground segment
    int source_team = -1;
    Vector2 ground_origin;
    Vector2 ground_end;
};

// What a shooter passes with a direct round besides its path.
struct RoundOptions {
    Node* victim = nullptr;
    bool rifle = false;
    int damage = 0;
    std::string report;  // asset path of the weapon's own report, empty for none
    TextureRef flash;
    bool sniper = false;
    float casing_height = 26.0f;
    bool sidearm = false;
    bool eject_on_fire = true;
    bool pellet_only = false;
};

}  // namespace qrv::combat
