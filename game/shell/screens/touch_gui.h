#pragma once
// Two helpers for finger use, never instantiated: enlarging a screen's controls for touch, and
// telling whether a screen point really falls on a visible, unclipped control.
#include "engine/core/vector2.h"

namespace qrv {
class Control;
class Node;
class Viewport;
}  // namespace qrv

namespace qrv::shell {

class TouchGui {
  public:
    static constexpr Vector2 MIN_BUTTON{64.0f, 64.0f};
    static constexpr float MIN_SLIDER_HEIGHT = 44.0f;
    static constexpr int MIN_FONT_SIZE = 18;
    static constexpr int LIST_FONT_SIZE = 20;
    static constexpr int LIST_SEPARATION = 24;

    TouchGui() = delete;

    // Raises every button below `branch` that draws into `view` to at least MIN_BUTTON (and a
    // font of 18, pickers' lists 20 with 24 between items) and every horizontal slider to
    // MIN_SLIDER_HEIGHT. Never shrinks anything.
    static void prepare_branch(Node& branch, const Viewport* view);
    // `point` in view coordinates: the control is visible in the tree, holds the point, and no
    // clipping ancestor control cuts the point away.
    static bool contains(const Control& control, Vector2 point);
};

}  // namespace qrv::shell
