#pragma once
// Where a drawn rig looks and where its feet point: an arrow from the nose along the head's forward
// axis, and a stroke from each ankle to its toe tip with a dot at the tip. The labs that draw a
// skeleton over a rig call it from their guide layer after the bones, so a pose can be judged
// against the drawn art at a glance. It keeps no state.
//
// Every point is taken from the bones in canvas space and brought into the drawing item's own space,
// so the guides sit on the bones whatever the scale, mirroring and placement of rig and item.
#include <array>
#include <optional>
#include <span>

#include "engine/core/color.h"
#include "engine/core/transform2d.h"
#include "engine/core/vector2.h"

namespace qrv {
class CanvasItem;
}
namespace qrv::rig {
class Rig;
}

namespace qrv::labs {

class DirectionGuides {
  public:
    DirectionGuides() = delete;

    static constexpr Color NOSE_COLOR = Color::from_rgba8(0xba, 0x55, 0x29);
    static constexpr Color NEAR_TOE_COLOR = Color::from_rgba8(0x86, 0x51, 0xae);
    static constexpr Color FAR_TOE_COLOR = Color::from_rgba8(0x2b, 0x80, 0x66);

    // Toe tips in a boot bone's own space, near then far, per skin.
    static constexpr std::array<Vector2, 2> MANUAL_TOES = {{{6.5f, 1.5f}, {-3.5f, 1.5f}}};
    static constexpr std::array<Vector2, 2> CUT_TOES = {{{6.5f, 2.5f}, {-3.5f, 2.5f}}};
    // The nose in the head bone's space, per skin.
    static constexpr Vector2 MANUAL_NOSE{6, -2};
    static constexpr Vector2 CUT_NOSE{5.5f, 1};

    // The arrow's length is the head's scale on the canvas times GAIN, kept within these.
    static constexpr float ARROW_GAIN = 2.8f;
    static constexpr float ARROW_MIN = 8.0f;
    static constexpr float ARROW_MAX = 17.0f;
    static constexpr float HEAD_LENGTH = 4.5f;
    static constexpr float HEAD_HALF_WIDTH = 2.7f;

    // A segment is a white line under a line of the guide's colour; a marker a white disc under a
    // disc of the guide's colour.
    static constexpr float SEGMENT_UNDER_WIDTH = 2.8f;
    static constexpr float SEGMENT_WIDTH = 1.45f;
    static constexpr float MARKER_UNDER_RADIUS = 3.2f;
    static constexpr float MARKER_RADIUS = 2.1f;

    struct Toe {
        Vector2 ankle, tip;
        Color color;
    };
    struct Arrow {
        Vector2 nose, base, tip;
        Vector2 left, right;  // the two back corners of the head
    };
    // What draw draws, in the item's space: the far toe first, then the near one; no arrow when the
    // head has no length on the canvas (a rig scaled to nothing has no forward direction).
    struct Shapes {
        std::array<Toe, 2> toes;
        std::optional<Arrow> nose;
    };

    // The toes of the rig's skin, near then far.
    static const std::array<Vector2, 2>& default_toes(bool manual_parts);
    // `toes` holds the near and the far toe; anything but two points means the skin's own.
    static Shapes shapes(const CanvasItem& canvas, const rig::Rig& rig, std::span<const Vector2> toes = {});
    // Only while the item records (its _draw or draw handler).
    static void draw(CanvasItem& canvas, const rig::Rig& rig, std::span<const Vector2> toes = {});

    // The drawing item's own space from canvas space (identity when the item cannot be inverted).
    static Transform2D canvas_to_item(const CanvasItem& canvas);
    static void segment(CanvasItem& canvas, Vector2 from, Vector2 to, const Color& color);
    static void marker(CanvasItem& canvas, Vector2 at, const Color& color);
};

}  // namespace qrv::labs
