#pragma once
// A scroll bar (HScrollBar, VScrollBar): the value is the first visible unit, the page the visible
// amount. Drag the grabber, press the track to move a page, or turn the wheel. Theme: `scroll`,
// `grabber`, `grabber_highlight`, `grabber_pressed`, `thickness`.
#include <string>

#include "engine/ui/range.h"

namespace qrv {

class ScrollBar : public Range {
  public:
    static constexpr float MIN_GRABBER = 16.0f;

    explicit ScrollBar(bool vertical = true, std::string name = {});
    std::string_view get_class() const override { return vertical_ ? "VScrollBar" : "HScrollBar"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    bool is_vertical() const { return vertical_; }
    // Where the grabber is drawn (local).
    Rect2 get_grabber_rect() const;

    Vector2 get_minimum_size() const override;

    // For a control that scrolls its own rows: shown only when `content` is taller than `page`,
    // then docked along the parent's right edge over that range; hidden, it scrolls back to the top.
    // Returns whether it is shown.
    bool fit_right_edge(float content, float page);

  protected:
    void _gui_input(InputEvent& event) override;
    void _draw() override;

  private:
    bool vertical_;
    bool dragging_ = false;
    float drag_from_ = 0.0f;  // pointer position along the bar when the drag began
    double drag_from_value_ = 0.0;
};

}  // namespace qrv
