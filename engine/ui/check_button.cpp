/*
 * Paints a sliding switch at the right edge of the content and leaves the caption and icon to
 * Button. The width returned by extra_right widens the button's minimum and is kept free by
 * draw_content, so the caption's area ends before the track.
 */
#include "engine/ui/check_button.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/gui.h"

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"CheckButton", "Button", "BaseButton", "Control"};
}

CheckButton::CheckButton(std::string text) : Button(std::move(text)) {
    set_toggle_mode(true);
    set_text_alignment(HorizontalAlignment::LEFT);
}

std::span<const std::string_view> CheckButton::get_theme_type_chain() const {
    return TYPES;
}

float CheckButton::extra_right() const {
    return float(get_theme_constant("switch_width") +
                 (get_text().empty() ? 0 : get_theme_constant("h_separation")));
}

Vector2 CheckButton::get_minimum_size() const {
    Vector2 m = Button::get_minimum_size();
    float h = float(get_theme_constant("switch_height"));
    // The switch needs its own height plus the style's vertical margins; a taller caption or icon
    // still wins.
    if (StyleBoxRef s = get_theme_stylebox("normal")) h += s->get_minimum_size().y;
    return {m.x, std::max(m.y, h)};
}

void CheckButton::_draw() {
    const Rect2 area({}, get_size());
    if (StyleBoxRef style = state_style()) style->draw(*this, area);
    StyleBoxRef normal = get_theme_stylebox("normal");
    const Rect2 content = normal ? normal->get_content_rect(area) : area;
    const float w = float(get_theme_constant("switch_width")), h = float(get_theme_constant("switch_height"));
    const float alpha = is_disabled() ? 0.4f : 1.0f;
    const Rect2 track{{content.end().x - w, std::floor(content.position.y + (content.size.y - h) / 2.0f)},
                      {w, h}};
    const Color fill =
        is_pressed() ? get_theme_color("switch_on_color") : get_theme_color("switch_off_color");
    // A corner radius of half the height makes the ends of the track round.
    StyleBoxFlat(fill.with_alpha(fill.a * alpha), Color(0, 0, 0, 0), 0, int32_t(h / 2.0f)).draw(*this, track);
    // Leaves a margin of 3 around the knob: a track 20 high gets a radius of 7.
    const float r = h / 2.0f - 3.0f;
    // The knob's centre stays half the height from either end, so on a 40x20 track it moves from
    // 10 to 30 when pressed.
    const float cx = is_pressed() ? track.end().x - h / 2.0f : track.position.x + h / 2.0f;
    const Color knob = get_theme_color("knob_color");
    const Rect2 knob_rect{{cx - r, track.get_center().y - r}, {r * 2.0f, r * 2.0f}};
    StyleBoxFlat(knob.with_alpha(knob.a * alpha), Color(0, 0, 0, 0), 0, int32_t(r)).draw(*this, knob_rect);
    draw_content(content);
    // This override does not go through Button::_draw, so it has to paint the focus style itself.
    if (has_focus() && get_gui() && get_gui()->is_focus_visible())
        if (StyleBoxRef focus = get_theme_stylebox("focus")) focus->draw(*this, area);
}

}  // namespace qrv
