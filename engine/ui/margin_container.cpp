/*
 * Stacks all sortable children in one inner rectangle, the container's own less four theme
 * margins. The minimum size and the layout read the same four constants, so a change to one needs
 * the same change in the other.
 */
#include "engine/ui/margin_container.h"

#include <algorithm>

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"MarginContainer", "Container", "Control"};
}

MarginContainer::MarginContainer(std::string name) : Container(std::move(name)) {}

std::span<const std::string_view> MarginContainer::get_theme_type_chain() const {
    return TYPES;
}

void MarginContainer::set_margin_all(int32_t margin) {
    for (const char* side : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        add_theme_constant_override(side, margin);
}

Vector2 MarginContainer::get_minimum_size() const {
    Vector2 max;
    for (Control* c : get_sortable_children()) {
        const Vector2 m = c->get_combined_minimum_size();
        // Children overlap, so each axis takes its own maximum: 100 by 20 and 30 by 50 give 100 by
        // 50.
        max = {std::max(max.x, m.x), std::max(max.y, m.y)};
    }
    return max + Vector2{float(get_theme_constant("margin_left") + get_theme_constant("margin_right")),
                         float(get_theme_constant("margin_top") + get_theme_constant("margin_bottom"))};
}

void MarginContainer::_sort_children() {
    const float l = float(get_theme_constant("margin_left")), t = float(get_theme_constant("margin_top"));
    const float r = float(get_theme_constant("margin_right")), b = float(get_theme_constant("margin_bottom"));
    const Vector2 size = get_size();
    // Margins wider than the container give an empty area, not a negative one: width 10 with
    // margins 8 and 8 gives 0.
    const Rect2 inner{l, t, std::max(0.0f, size.x - l - r), std::max(0.0f, size.y - t - b)};
    for (Control* c : get_sortable_children())
        fit_child_in_rect(c, inner);
}

}  // namespace qrv
