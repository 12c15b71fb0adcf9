#pragma once
// Walking on the battlefield's layout (see Arena): a path-finding grid whose cells are layout
// points, solid where a body blocks a walker of the given clearance, and a straight-walk check.
#include <cstdint>

#include "engine/core/astar_grid2d.h"
#include "engine/core/vector2.h"

namespace qrv {
class PhysicsWorld2D;
}

namespace qrv::shell {

class ArenaWalk {
  public:
    ArenaWalk() = delete;

    // Fills `grid` for the layout rectangle from `origin` to `end`: cell (x, y) stands for the world
    // point Arena::to_world(origin + (x, y) × step) and is solid when a circle of radius `clearance` there
    // touches a body on `mask`. A non-positive or non-finite step leaves the grid empty.
    static void build_walk_grid(AStarGrid2D& grid, const PhysicsWorld2D& space, Vector2 origin, Vector2 end,
                                float step, float clearance, uint32_t mask);
    // True when a body of half-width `clearance` can walk straight from start to end (world points).
    static bool walk_segment_clear(const PhysicsWorld2D& space, Vector2 start, Vector2 end, float clearance,
                                   uint32_t mask);
};

}  // namespace qrv::shell
