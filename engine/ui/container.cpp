#include "engine/ui/container.h"

#include <cmath>

#include "engine/ui/gui.h"

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"Container", "Control"};
}

Container::Container() : Container(std::string()) {}

Container::Container(std::string name) : Control(std::move(name)) {
    set_mouse_filter(MouseFilter::PASS);
    child_order_changed.connect([this] { _child_layout_changed(); });
}

Container::~Container() = default;

std::span<const std::string_view> Container::get_theme_type_chain() const {
    return TYPES;
}

void Container::queue_sort() {
    // Outside a tree nothing is placed; entering one asks again.
    if (Gui* gui = get_gui()) gui->queue_sort(this);
}

void Container::sort_now() {
    pre_sort_children.emit();
    _sort_children();
    sort_children.emit();
}

void Container::_child_layout_changed() {
    update_minimum_size();
    queue_sort();
}

void Container::_notification(int what) {
    Control::_notification(what);
    switch (what) {
        case NOTIFICATION_RESIZED:
        case NOTIFICATION_THEME_CHANGED:
            queue_sort();
            break;
        case NOTIFICATION_ENTER_TREE:
            queue_sort();
            break;
        default:
            break;
    }
}

std::vector<Control*> Container::get_sortable_children() const {
    std::vector<Control*> out;
    for (int i = 0; i < get_child_count(); ++i) {
        auto* c = dynamic_cast<Control*>(get_child(i));
        if (c && c->is_visible() && !c->is_internal()) out.push_back(c);
    }
    return out;
}

void Container::fit_child_in_rect(Control* child, const Rect2& rect) {
    if (!child || child->get_parent() != this || !rect.is_finite()) return;
    const Vector2 min = child->get_combined_minimum_size();
    Rect2 r = rect;
    const uint32_t h = child->get_h_size_flags(), v = child->get_v_size_flags();
    if (!(h & SIZE_FILL)) {
        r.size.x = min.x;
        if (h & SIZE_SHRINK_END)
            r.position.x += rect.size.x - min.x;
        else if (h & SIZE_SHRINK_CENTER)
            r.position.x += std::floor((rect.size.x - min.x) / 2.0f);
    }
    if (!(v & SIZE_FILL)) {
        r.size.y = min.y;
        if (v & SIZE_SHRINK_END)
            r.position.y += rect.size.y - min.y;
        else if (v & SIZE_SHRINK_CENTER)
            r.position.y += std::floor((rect.size.y - min.y) / 2.0f);
    }
    child->set_rect_by_container(r);
}

}  // namespace qrv
