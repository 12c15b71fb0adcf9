#pragma once
// A value picked along a track (HSlider, VSlider): press anywhere on the track to jump there and
// drag; arrows move it by a step; the wheel too unless scrolling is off. Theme: `slider` (the
// track), `grabber_area` / `grabber_area_highlight` (the part up to the value), `grabber_size`,
// `track_size`, `grabber_color`, `grabber_highlight_color`, `grabber_disabled_color`,
// `grabber_border_color`, `focus`.
#include <string>

#include "engine/ui/range.h"

namespace qrv {

class Slider : public Range {
  public:
    explicit Slider(bool vertical = false, std::string name = {});
    std::string_view get_class() const override { return vertical_ ? "VSlider" : "HSlider"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    bool is_vertical() const { return vertical_; }
    // Not editable: shown but not moved by input.
    void set_editable(bool editable);
    bool is_editable() const { return editable_; }
    void set_scrollable(bool scrollable) { scrollable_ = scrollable; }
    bool is_scrollable() const { return scrollable_; }
    bool is_dragging() const { return dragging_; }

    Vector2 get_minimum_size() const override;

    Signal<> drag_started;
    Signal<bool> drag_ended;  // whether the value changed during the drag

  protected:
    void _gui_input(InputEvent& event) override;
    void _draw() override;

  private:
    double ratio_at(Vector2 point) const;
    float grabber_size() const;

    bool vertical_;
    bool editable_ = true;
    bool scrollable_ = true;
    bool dragging_ = false;
    double drag_start_value_ = 0.0;
};

}  // namespace qrv
