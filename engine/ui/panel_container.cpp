/*
 * Uses one `panel` style box for measuring, layout and drawing, so the children sit inside the
 * frame that is painted. Without that style they get the whole rectangle and nothing is drawn.
 */
#include "engine/ui/panel_container.h"

#include <algorithm>

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"PanelContainer", "Container", "Control"};
}

PanelContainer::PanelContainer(std::string name) : Container(std::move(name)) {
    set_mouse_filter(MouseFilter::STOP);
}

std::span<const std::string_view> PanelContainer::get_theme_type_chain() const {
    return TYPES;
}

Vector2 PanelContainer::get_minimum_size() const {
    Vector2 max;
    for (Control* c : get_sortable_children()) {
        const Vector2 m = c->get_combined_minimum_size();
        // Children share one area, so the widest and the tallest may be different children.
        max = {std::max(max.x, m.x), std::max(max.y, m.y)};
    }
    // The style's own room is added once, around the largest child.
    if (StyleBoxRef style = get_theme_stylebox("panel")) max += style->get_minimum_size();
    return max;
}

void PanelContainer::_sort_children() {
    Rect2 inner({}, get_size());
    if (StyleBoxRef style = get_theme_stylebox("panel")) inner = style->get_content_rect(inner);
    for (Control* c : get_sortable_children())
        fit_child_in_rect(c, inner);
}

void PanelContainer::_draw() {
    if (StyleBoxRef style = get_theme_stylebox("panel")) style->draw(*this, Rect2({}, get_size()));
}

}  // namespace qrv
