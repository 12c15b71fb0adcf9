/*
 * Paints a tick box at the left edge of the content and leaves the caption and icon to Button. The
 * two meet in extra_left, which Button adds to the minimum width and skips when it places the
 * content, so the box is not drawn over.
 */
#include "engine/ui/check_box.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/gui.h"

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"CheckBox", "Button", "BaseButton", "Control"};
}

CheckBox::CheckBox(std::string text) : Button(std::move(text)) {
    set_toggle_mode(true);
    set_text_alignment(HorizontalAlignment::LEFT);
}

std::span<const std::string_view> CheckBox::get_theme_type_chain() const {
    return TYPES;
}

float CheckBox::extra_left() const {
    // The gap is reserved only when a caption follows: a box of 16 with a separation of 4 takes
    // 20, or 16 alone.
    return float(get_theme_constant("check_size") +
                 (get_text().empty() ? 0 : get_theme_constant("h_separation")));
}

Vector2 CheckBox::get_minimum_size() const {
    Vector2 m = Button::get_minimum_size();
    float box = float(get_theme_constant("check_size"));
    // Button's height does not know about the box, so the box plus the style's vertical margins is
    // compared with it.
    if (StyleBoxRef s = get_theme_stylebox("normal")) box += s->get_minimum_size().y;
    return {m.x, std::max(m.y, box)};
}

void CheckBox::_draw() {
    const Rect2 area({}, get_size());
    if (StyleBoxRef style = state_style()) style->draw(*this, area);
    StyleBoxRef normal = get_theme_stylebox("normal");
    const Rect2 content = normal ? normal->get_content_rect(area) : area;
    const float size = float(get_theme_constant("check_size"));
    const float alpha = is_disabled() ? 0.4f : 1.0f;
    const Rect2 box{{content.position.x, std::floor(content.position.y + (content.size.y - size) / 2.0f)},
                    {size, size}};
    StyleBoxFlat frame(get_theme_color("box_color"), get_theme_color("box_border_color"), 1, 3);
    frame.set_bg_color(frame.get_bg_color().with_alpha(frame.get_bg_color().a * alpha));
    frame.set_border_color(frame.get_border_color().with_alpha(frame.get_border_color().a * alpha));
    // Comes after the fade and skips disabled boxes, since it replaces the border with a colour at
    // full strength.
    if (is_hovered() && !is_disabled()) frame.set_border_color(get_theme_color("check_color"));
    frame.draw(*this, box);
    if (is_pressed()) {
        const Color c = get_theme_color("check_color");
        StyleBoxFlat mark(c.with_alpha(c.a * alpha), Color(0, 0, 0, 0), 0, 2);
        // Inset by 4 on each side, so a box of 16 shows a mark of 8.
        mark.draw(*this, box.grow(-4.0f));
    }
    draw_content(content);
    if (has_focus() && get_gui() && get_gui()->is_focus_visible())
        if (StyleBoxRef focus = get_theme_stylebox("focus")) focus->draw(*this, area);
}

}  // namespace qrv
