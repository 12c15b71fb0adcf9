/*
 * Turns pointer positions, wheel notches and arrow actions into values of the underlying Range,
 * and draws the track, the filled part and the knob from the resulting ratio. A left press starts
 * a drag and jumps to the pointer, motion follows it while dragging_ is set, and the release ends
 * it. ratio_at() and _draw() must use the same geometry, or the knob would not sit under the
 * pointer.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object_db.h"
#include "engine/scene/input_event.h"
#include "engine/ui/gui.h"

namespace qrv {

namespace {
constexpr std::string_view H_TYPES[] = {"HSlider", "Slider", "Range", "Control"};
constexpr std::string_view V_TYPES[] = {"VSlider", "Slider", "Range", "Control"};
}  // namespace

Slider::Slider(bool vertical, std::string name) : Range(std::move(name)), vertical_(vertical) {
    set_focus_mode(FocusMode::ALL);
    set_default_cursor_shape(CursorShape::POINTING_HAND);
    // Fills along its own direction, so the track grows with the room it is given.
    if (vertical)
        set_v_size_flags(SIZE_FILL);
    else
        set_h_size_flags(SIZE_FILL);
}

std::span<const std::string_view> Slider::get_theme_type_chain() const {
    return vertical_ ? std::span<const std::string_view>(V_TYPES)
                     : std::span<const std::string_view>(H_TYPES);
}

void Slider::set_editable(bool editable) {
    editable_ = editable;
    // Drops a drag in progress, so motion after the slider is made editable again does not move
    // the value until a new press.
    if (!editable) dragging_ = false;
    queue_redraw();
}

// At least 1, whatever the theme says, so the knob and the minimum size never vanish or turn
// negative.
float Slider::grabber_size() const {
    return float(std::max(1, get_theme_constant("grabber_size")));
}

Vector2 Slider::get_minimum_size() const {
    const float g = grabber_size();
    const float track = float(get_theme_constant("track_size"));
    const float across = std::max(g, track);
    // Twice the grabber along the track leaves the knob one grabber's length of travel at the
    // smallest size.
    return vertical_ ? Vector2{across, g * 2.0f} : Vector2{g * 2.0f, across};
}

// The knob's centre travels from half a grabber inside one end to half a grabber inside the other.
// With a width of 116 and a grabber of 16 the travel is 100, so x = 58 gives 0.5. Positions beyond
// the ends clamp to 0 or 1, and a control no longer than its grabber gives 0 instead of dividing
// by zero.
double Slider::ratio_at(Vector2 p) const {
    const float g = grabber_size();
    const Vector2 size = get_size();
    const float length = (vertical_ ? size.y : size.x) - g;
    if (length <= 0.0f) return 0.0;
    // Upright sliders measure from the bottom, because y grows downwards while the value grows
    // upwards.
    const float along = vertical_ ? (size.y - p.y - g / 2.0f) : (p.x - g / 2.0f);
    return std::clamp(double(along / length), 0.0, 1.0);
}

// Every event is accepted before the value moves, and nothing touches the slider after a signal
// without checking that it lives: a handler of value_changed may free it (a form rebuilt on a change).
void Slider::_gui_input(InputEvent& event) {
    if (!editable_) return;
    const ObjectId self = get_instance_id();
    if (auto* mb = event.as<InputEventMouseButton>()) {
        if (mb->button_index == MouseButton::LEFT) {
            accept_event();
            queue_redraw();
            // A canceled press takes the other branch and, like a release, ends a running drag.
            if (mb->pressed && !mb->canceled) {
                dragging_ = true;
                // Stored before the jump, so a plain click that moves the value also reports a
                // change in drag_ended.
                drag_start_value_ = get_value();
                set_as_ratio(ratio_at(mb->position));
                if (ObjectDB::get(self)) drag_started.emit();
            } else if (dragging_) {
                // Cleared before the signal, so a handler sees is_dragging() as false; the emit
                // comes last because the handler may free the slider.
                dragging_ = false;
                drag_ended.emit(get_value() != drag_start_value_);
            }
            return;
        }
        if (mb->pressed && scrollable_) {
            // A Range without a step moves by a sixteenth of its span: 0 to 100 gives 6.25.
            const double step = get_step() > 0.0 ? get_step() : (get_max() - get_min()) / 16.0;
            if (mb->button_index == MouseButton::WHEEL_UP) {
                accept_event();
                set_value(get_value() + step);
            } else if (mb->button_index == MouseButton::WHEEL_DOWN) {
                accept_event();
                set_value(get_value() - step);
            }
        }
        return;
    }
    if (auto* mm = event.as<InputEventMouseMotion>()) {
        if (dragging_) {
            accept_event();
            set_as_ratio(ratio_at(mm->position));
        }
        return;
    }
    const double step = get_step() > 0.0 ? get_step() : (get_max() - get_min()) / 16.0;
    const char* less = vertical_ ? "ui_down" : "ui_left";
    const char* more = vertical_ ? "ui_up" : "ui_right";
    if (event.is_action_pressed(less, true)) {
        accept_event();
        set_value(get_value() - step);
    } else if (event.is_action_pressed(more, true)) {
        accept_event();
        set_value(get_value() + step);
    }
}

void Slider::_draw() {
    const Vector2 size = get_size();
    const float g = grabber_size();
    const float track = float(get_theme_constant("track_size"));
    const float ratio = float(get_as_ratio());
    const bool lit = is_hovered() || dragging_;
    Rect2 track_rect, fill_rect;
    Vector2 centre;
    if (vertical_) {
        const float x = std::floor((size.x - track) / 2.0f);
        track_rect = {x, g / 2.0f, track, std::max(0.0f, size.y - g)};
        // The inverse of ratio_at(): with a height of 116, a grabber of 16 and a ratio of 0.25,
        // the track ends at 108 and the knob's centre is at 83.
        const float y = track_rect.end().y - track_rect.size.y * ratio;
        fill_rect = {x, y, track, track_rect.end().y - y};
        centre = {size.x / 2.0f, y};
    } else {
        const float y = std::floor((size.y - track) / 2.0f);
        track_rect = {g / 2.0f, y, std::max(0.0f, size.x - g), track};
        fill_rect = {track_rect.position.x, y, track_rect.size.x * ratio, track};
        centre = {track_rect.position.x + track_rect.size.x * ratio, size.y / 2.0f};
    }
    if (StyleBoxRef s = get_theme_stylebox("slider")) s->draw(*this, track_rect);
    // At ratio 0 the filled part is empty and its style box is skipped.
    if (fill_rect.has_area())
        if (StyleBoxRef s = get_theme_stylebox(lit ? "grabber_area_highlight" : "grabber_area"))
            s->draw(*this, fill_rect);
    const Color knob = !editable_ ? get_theme_color("grabber_disabled_color")
                       : lit      ? get_theme_color("grabber_highlight_color")
                                  : get_theme_color("grabber_color");
    // The radius is a whole number, so a grabber of 15 is drawn 14 wide.
    const float r = std::floor(g / 2.0f);
    const Rect2 knob_rect{(centre - Vector2{r, r}).round(), {r * 2.0f, r * 2.0f}};
    StyleBoxFlat(knob, get_theme_color("grabber_border_color"), 1, int32_t(r)).draw(*this, knob_rect);
    if (has_focus() && get_gui() && get_gui()->is_focus_visible())
        if (StyleBoxRef f = get_theme_stylebox("focus")) f->draw(*this, Rect2({}, size));
}

}  // namespace qrv
