/*
 * Draws a line one pixel thick through the middle of a control whose minimum thickness comes from
 * the theme.
 */
#include "engine/ui/separator.h"

#include <cmath>

namespace qrv {

namespace {
constexpr std::string_view H_TYPES[] = {"HSeparator", "Separator", "Control"};
constexpr std::string_view V_TYPES[] = {"VSeparator", "Separator", "Control"};
}  // namespace

Separator::Separator(bool vertical, std::string name) : Control(std::move(name)), vertical_(vertical) {
    // A separator takes no input, so the mouse ignores it.
    set_mouse_filter(MouseFilter::IGNORE);
}

std::span<const std::string_view> Separator::get_theme_type_chain() const {
    return vertical_ ? std::span<const std::string_view>(V_TYPES)
                     : std::span<const std::string_view>(H_TYPES);
}

// Only the thickness is fixed; the length is left to the parent's layout.
Vector2 Separator::get_minimum_size() const {
    const float s = float(get_theme_constant("separation"));
    return vertical_ ? Vector2{s, 0.0f} : Vector2{0.0f, s};
}

// Rounding down keeps the line on whole pixels: a width of 9 puts it at x = 4.
void Separator::_draw() {
    const Vector2 size = get_size();
    const Color c = get_theme_color("separator_color");
    if (vertical_)
        draw_rect({std::floor(size.x / 2.0f), 0, 1, size.y}, c);
    else
        draw_rect({0, std::floor(size.y / 2.0f), size.x, 1}, c);
}

}  // namespace qrv
