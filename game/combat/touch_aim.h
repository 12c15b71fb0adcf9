#pragma once
// How a fighter finds where it aims without knowing the touch layer: the layer that serves a view
// writes the metadata "qrv_touch_aim" (its aim point in screen pixels) and "qrv_mobile_controls"
// (itself, an aim source) on the view; every fighter on that view reads them through `world_aim`
// and `automatic_aim`.
#include <optional>

#include "engine/core/vector2.h"

namespace qrv {
class Node2D;
class Viewport;
}  // namespace qrv

namespace qrv::combat {

class TouchAim {
  public:
    static constexpr const char* AIM_KEY = "qrv_touch_aim";
    static constexpr const char* CONTROLS_KEY = "qrv_mobile_controls";

    virtual ~TouchAim() = default;

    // The aim point in world pixels: the touch aim of the actor's view, else the mouse.
    static Vector2 world_aim(const Node2D& actor);
    // The aim-assist point while a touch layer with auto fire serves the actor's view.
    static std::optional<Vector2> automatic_aim(Node2D& actor);
    // The aim source serving the view, or null.
    static TouchAim* of(const Viewport* view);

  protected:
    // The aim-assist point this source gives the actor, or none.
    virtual std::optional<Vector2> assist_point(Node2D& actor) = 0;
};

}  // namespace qrv::combat
