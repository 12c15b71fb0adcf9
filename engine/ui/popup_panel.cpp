/*
 * Sizes a pop-up to its largest visible child plus the panel style's own minimum, and lays the
 * children over one another in the style's content rectangle. A change among the children, whether
 * it comes by signal or through the layout hook, measures again before placing. A resize or a
 * theme change only places them again.
 */
#include "engine/ui/popup_panel.h"

#include <algorithm>

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"PopupPanel", "Popup", "Control"};
}

PopupPanel::PopupPanel(std::string name) : Popup(std::move(name)) {
    child_order_changed.connect([this] { _child_layout_changed(); });
}

std::span<const std::string_view> PopupPanel::get_theme_type_chain() const {
    return TYPES;
}

Vector2 PopupPanel::get_minimum_size() const {
    // Children overlap, so each axis takes the largest need, not the sum: 80x20 and 50x60 give
    // 80x60.
    Vector2 m;
    for (int i = 0; i < get_child_count(); ++i)
        if (auto* c = dynamic_cast<Control*>(get_child(i)); c && c->is_visible() && !c->is_internal()) {
            const Vector2 s = c->get_combined_minimum_size();
            m = {std::max(m.x, s.x), std::max(m.y, s.y)};
        }
    if (StyleBoxRef s = get_theme_stylebox("panel")) m += s->get_minimum_size();
    return m;
}

void PopupPanel::place_children() {
    Rect2 inner({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("panel")) inner = s->get_content_rect(inner);
    for (int i = 0; i < get_child_count(); ++i)
        if (auto* c = dynamic_cast<Control*>(get_child(i)); c && !c->is_internal()) {
            c->set_anchors_preset(PRESET_TOP_LEFT);
            c->set_position(inner.position);
            c->set_size(inner.size);
        }
}

void PopupPanel::_child_layout_changed() {
    update_minimum_size();
    // An open pop-up is resized first because place_children() reads get_size(); the other order
    // would fit the children to the old size.
    if (is_open()) reset_size();
    place_children();
}

void PopupPanel::_notification(int what) {
    Popup::_notification(what);
    if (what == NOTIFICATION_RESIZED || what == NOTIFICATION_THEME_CHANGED) place_children();
}

void PopupPanel::_draw() {
    if (StyleBoxRef s = get_theme_stylebox("panel")) s->draw(*this, Rect2({}, get_size()));
}

}  // namespace qrv
