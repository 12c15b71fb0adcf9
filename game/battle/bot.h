#pragma once
// One driven fighter's state inside `Bots`: where it walks, its route, its clocks and what it
// shoots. The fighter, its objective and its target are weak handles: any of them may be freed
// while the record lives, and then reads as gone.
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/vector2.h"

namespace qrv {
class Node2D;
}

namespace qrv::combat {
class Runner;
}

namespace qrv::battle {

struct Bot {
    static constexpr float DEFAULT_TOLERANCE = 12.0f;

    // Owners may set goal, goal_tolerance and objective directly (then call reset_route of Bots
    // after changing the goal).
    ObjectId fighter;  // a combat::Runner
    Vector2 goal;
    float goal_tolerance = DEFAULT_TOLERANCE;
    std::optional<Vector2> fallback_goal;
    bool siege = false;
    bool siege_ready = false;
    ObjectId objective;  // a structure with "Footprint" that can be destroyed (a barracks for a siege)
    std::vector<Vector2> waypoints;
    int waypoint = 0;
    Vector2 last_check{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    float route_clock = 0.0f;
    float aim_clock = 0.0f;
    float fire_clock = 0.0f;
    bool firing = false;
    ObjectId target;

    // The live objects behind the handles, or null once freed (or never set).
    combat::Runner* driven() const;
    Node2D* objective_node() const;
    Node2D* target_node() const;
};

}  // namespace qrv::battle
