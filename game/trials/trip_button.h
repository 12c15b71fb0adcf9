#pragma once
// The death run's trip button: a ring that fills while the trip cools down, with the whole seconds
// left inside it, or a trip glyph when ready, and the caption "Подножка". It draws in a logical box
// of 76 × 68 magnified to its real size, so a touch-size button is the same picture, larger.
#include "engine/ui/base_button.h"

namespace qrv::trials {

class TripButton : public BaseButton {
  public:
    static constexpr const char* CAPTION = "Подножка";
    static constexpr const char* TOOLTIP = "Подножка · E";
    static constexpr Vector2 LOGICAL{76.0f, 68.0f};
    static constexpr Vector2 MIN_SIZE{76.0f, 68.0f};
    static constexpr Vector2 TOUCH_MIN_SIZE{104.0f, 96.0f};
    static constexpr float RING_RADIUS = 20.0f;
    static constexpr float RING_Y = 27.0f;
    static constexpr int RING_SEGMENTS = 40;
    static constexpr float CAPTION_BASELINE = 59.0f;
    static constexpr const char* INK = "#edd69c";
    static constexpr const char* INK_DISABLED = "#a1aaa2";
    static constexpr const char* RING = "#536960";
    static constexpr const char* FILL = "#e9c579";

    TripButton();
    std::string_view get_class() const override { return "TripButton"; }

    // The cooldown shown and whether a trip may be asked; disabled when not, or while cooling.
    void update_state(double left, bool available);

    // Magnification of the logical box, the logical box's size and the ring's centre in it.
    float magnification() const;
    Vector2 logical_size() const;
    Vector2 ring_center() const;
    // The whole seconds shown inside the ring (⌈remaining⌉), or 0 when the glyph shows.
    int shown_seconds() const;
    // How far the ring has filled, 0..1.
    float fill() const;

    double remaining = 0.0;
    double duration = 10.0;
    bool touch_mode = false;

  protected:
    void _enter_tree() override;
    void _draw() override;
};

}  // namespace qrv::trials
