/*
 * Gives each child its combined minimum size around one shared point, so several children overlap,
 * and the container needs the largest width and height among them, not a sum.
 */
#include "engine/ui/center_container.h"

#include <algorithm>
#include <cmath>

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"CenterContainer", "Container", "Control"};
}

CenterContainer::CenterContainer(std::string name) : Container(std::move(name)) {}

std::span<const std::string_view> CenterContainer::get_theme_type_chain() const {
    return TYPES;
}

void CenterContainer::set_use_top_left(bool top_left) {
    if (use_top_left_ == top_left) return;
    use_top_left_ = top_left;
    update_minimum_size();
    queue_sort();
}

Vector2 CenterContainer::get_minimum_size() const {
    // Children centred on the corner reach outside the container, so they claim no room in it.
    if (use_top_left_) return {};
    Vector2 max;
    for (Control* c : get_sortable_children()) {
        const Vector2 m = c->get_combined_minimum_size();
        max = {std::max(max.x, m.x), std::max(max.y, m.y)};
    }
    return max;
}

void CenterContainer::_sort_children() {
    const Vector2 size = get_size();
    for (Control* c : get_sortable_children()) {
        const Vector2 m = c->get_combined_minimum_size();
        // A 31x20 child in 100x40 lands at (34, 10), or at (-16, -10) in top-left mode.
        const Vector2 at = use_top_left_ ? (-m * 0.5f).floor() : ((size - m) * 0.5f).floor();
        fit_child_in_rect(c, {at, m});
    }
}

}  // namespace qrv
