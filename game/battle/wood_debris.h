#pragma once
// Wooden boards drawn in code, for the rubble of broken crates and collapsed barracks.
#include <array>

#include "engine/core/color.h"
#include "engine/core/vector2.h"

namespace qrv {
class CanvasItem;
}

namespace qrv::battle {

class WoodDebris {
  public:
    WoodDebris() = delete;

    static const std::array<Color, 4> COLORS;
    static const Color EDGE;
    static const Color HIGHLIGHT;

    // One board with a pointed right end, drawn on `canvas` in the frame of `origin` turned by
    // `angle` (radians). The caller resets the drawing transform after its last board.
    static void draw_board(CanvasItem& canvas, Vector2 origin, float angle, float length, float width,
                           const Color& color);
};

}  // namespace qrv::battle
