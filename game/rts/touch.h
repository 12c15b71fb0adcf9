#pragma once
// The RTS screen's touch layer: the battle touch layer without its stick, fire and throw controls.
// Fingers on buttons, lists and open menus still work the HUD through the base; a finger on a shown
// panel is swallowed; every other finger belongs to the map and is handed to the screen.
#include <set>

#include "engine/core/signal.h"
#include "engine/core/vector2.h"
#include "game/shell/screens/mobile_controls.h"

namespace qrv::rts {

class Touch : public shell::MobileControls {
  public:
    static constexpr const char* BARRIER = "mobile_ui_barrier";

    Signal<int, Vector2> map_down;
    Signal<int, Vector2> map_drag;
    Signal<int, Vector2, bool> map_up;
    std::set<int> map_fingers;

    Touch();
    std::string_view get_class() const override { return "Touch"; }

    void touch_down(int finger, Vector2 at) override;
    void touch_drag(int finger, Vector2 at) override;
    void touch_up(int finger, Vector2 at, bool cancelled) override;
    void release_actions() override;
    void layout_controls() override {}

  protected:
    void _ready() override;
    void _process(double) override {}

  private:
    bool over_panel(Vector2 at) const;
};

}  // namespace qrv::rts
