#pragma once
// The battlefield geometry every mode shares: positions are planned on a flat layout and drawn in a
// 2:1 isometric projection about one fixed point. Ground distances (throw ranges, cover edges,
// formations) are measured on the layout, so a layout circle becomes a 2:1 ellipse on screen.
#include <cstdint>

#include "engine/core/astar_grid2d.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv {
class PhysicsWorld2D;
}

namespace qrv::shell {

class Arena {
  public:
    Arena() = delete;

    static constexpr Vector2 ORIGIN{26.0f, 305.0f};
    static constexpr Rect2 PLAY_AREA{26.0f, -352.0f, 3016.0f, 1314.0f};
    static constexpr Rect2 CAMERA_BOUNDS{-810.0f, -1740.0f, 4850.0f, 2590.0f};

    static constexpr Vector2 to_world(Vector2 layout) {
        Vector2 r = layout - ORIGIN;
        return ORIGIN + Vector2{r.x + r.y, (r.y - r.x) * 0.5f};
    }
    static constexpr Vector2 to_layout(Vector2 world) {
        Vector2 r = world - ORIGIN;
        float h = r.x * 0.5f;
        return ORIGIN + Vector2{h - r.y, h + r.y};
    }

    // Fills `grid` for the layout rectangle from `origin` to `end`: cell (x, y) stands for the world
    // point to_world(origin + (x, y) × step) and is solid when a circle of radius `clearance` there
    // touches a body on `mask`. A non-positive or non-finite step leaves the grid empty.
    static void build_walk_grid(AStarGrid2D& grid, const PhysicsWorld2D& space, Vector2 origin, Vector2 end,
                                float step, float clearance, uint32_t mask);
    // True when a body of half-width `clearance` can walk straight from start to end (world points).
    static bool walk_segment_clear(const PhysicsWorld2D& space, Vector2 start, Vector2 end, float clearance,
                                   uint32_t mask);
};

}  // namespace qrv::shell
