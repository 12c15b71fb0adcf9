#pragma once
// The battlefield geometry every mode shares: positions are planned on a flat layout and drawn in a
// 2:1 isometric projection about one fixed point. Ground distances (throw ranges, cover edges,
// formations) are measured on the layout, so a layout circle becomes a 2:1 ellipse on screen.
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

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
};

}  // namespace qrv::shell
