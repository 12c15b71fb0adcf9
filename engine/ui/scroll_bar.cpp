/*
 * Keeps a grabber in step with the value, page and limits held by Range, and turns mouse input
 * back into values. get_grabber_rect maps the value to pixels; _gui_input uses the same rectangle
 * for hit tests and dragging, and _draw paints it, so what is seen and what is grabbed agree. An
 * owner calls fit_right_edge to dock the bar and set its range.
 */
#include "engine/ui/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/input_event.h"

namespace qrv {

namespace {
constexpr std::string_view V_TYPES[] = {"VScrollBar", "ScrollBar", "Range", "Control"};
constexpr std::string_view H_TYPES[] = {"HScrollBar", "ScrollBar", "Range", "Control"};
}  // namespace

// Step 0 turns off Range's default snapping to steps of 1, so dragging moves smoothly.
ScrollBar::ScrollBar(bool vertical, std::string name) : Range(std::move(name)), vertical_(vertical) {
    set_step(0.0);
}

std::span<const std::string_view> ScrollBar::get_theme_type_chain() const {
    return vertical_ ? std::span<const std::string_view>(V_TYPES)
                     : std::span<const std::string_view>(H_TYPES);
}

Vector2 ScrollBar::get_minimum_size() const {
    const float t = float(std::max(1, get_theme_constant("thickness")));
    return vertical_ ? Vector2{t, MIN_GRABBER} : Vector2{MIN_GRABBER, t};
}

// The length is the page's part of the span, the position the value's part of what is left to
// move. With span 400 from 0, page 100, a track of 200 and MIN_GRABBER at most 50, value 150 gives
// a length of 50 at (200 − 50) × 150 / 300 = 75.
Rect2 ScrollBar::get_grabber_rect() const {
    const Vector2 size = get_size();
    const float length = vertical_ ? size.y : size.x;
    const double span = get_max() - get_min();
    if (span <= 0.0 || length <= 0.0f) return {{}, size};
    const float grab = std::clamp(float(get_page() / span) * length, std::min(MIN_GRABBER, length), length);
    const double movable = span - get_page();
    const float ratio = movable > 0.0 ? float((get_value() - get_min()) / movable) : 0.0f;
    const float at = std::round((length - grab) * std::clamp(ratio, 0.0f, 1.0f));
    return vertical_ ? Rect2(0, at, size.x, grab) : Rect2(at, 0, grab, size.y);
}

void ScrollBar::_gui_input(InputEvent& event) {
    const Vector2 size = get_size();
    const float length = vertical_ ? size.y : size.x;
    if (auto* mb = event.as<InputEventMouseButton>()) {
        if (!mb->pressed) {
            if (mb->button_index == MouseButton::LEFT && dragging_) {
                dragging_ = false;
                queue_redraw();
                accept_event();
            }
            return;
        }
        if (mb->button_index == MouseButton::WHEEL_UP || mb->button_index == MouseButton::WHEEL_DOWN) {
            const double before = get_value();
            // An eighth of a page, at least 1, times the wheel factor if that is positive: a page
            // of 400 gives 50.
            const double amount =
                std::max(1.0, get_page() / 8.0) * double(mb->factor > 0 ? mb->factor : 1.0f);
            set_value(get_value() + (mb->button_index == MouseButton::WHEEL_UP ? -amount : amount));
            if (get_value() != before) accept_event();
            return;
        }
        if (mb->button_index != MouseButton::LEFT || mb->canceled) return;
        const Rect2 g = get_grabber_rect();
        const float at = vertical_ ? mb->position.y : mb->position.x;
        const float g0 = vertical_ ? g.position.y : g.position.x, g1 = vertical_ ? g.end().y : g.end().x;
        if (at >= g0 && at < g1) {
            dragging_ = true;
            drag_from_ = at;
            drag_from_value_ = get_value();
        } else {
            set_value(get_value() + (at < g0 ? -get_page() : get_page()));
        }
        queue_redraw();
        accept_event();
        return;
    }
    if (auto* mm = event.as<InputEventMouseMotion>()) {
        if (!dragging_) return;
        const Rect2 g = get_grabber_rect();
        const float free = length - (vertical_ ? g.size.y : g.size.x);
        const double movable = get_max() - get_min() - get_page();
        if (free > 0.0f && movable > 0.0) {
            // Measured from where the drag began, not from the last motion, so rounding does not
            // add up. With 150 pixels free and 300 movable, 10 pixels are 20 units.
            const float moved = (vertical_ ? mm->position.y : mm->position.x) - drag_from_;
            set_value(drag_from_value_ + double(moved / free) * movable);
        }
        accept_event();
    }
}

void ScrollBar::_draw() {
    const Rect2 box({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("scroll")) s->draw(*this, box);
    const char* state = dragging_ ? "grabber_pressed" : is_hovered() ? "grabber_highlight" : "grabber";
    if (StyleBoxRef s = get_theme_stylebox(state)) s->draw(*this, get_grabber_rect());
}

// Content up to half a unit taller than the page still counts as fitting; the bar is then hidden
// and its value set to 0. Otherwise it is anchored to the right edge over the full height. The
// result says whether it is shown.
bool ScrollBar::fit_right_edge(float content, float page) {
    const bool show = content > page + 0.5f;
    set_visible(show);
    if (!show) {
        set_value(0.0);
        return false;
    }
    const float w = get_combined_minimum_size().x;
    set_anchor_and_offset(SIDE_LEFT, 1.0f, -w);
    set_anchor_and_offset(SIDE_RIGHT, 1.0f, 0.0f);
    set_anchor_and_offset(SIDE_TOP, 0.0f, 0.0f);
    set_anchor_and_offset(SIDE_BOTTOM, 1.0f, 0.0f);
    set_max(content);
    set_page(page);
    return true;
}

}  // namespace qrv
