/*
 * Walks a scene subtree and raises the minimum sizes and fonts of its controls to finger size, and
 * answers hit tests that respect visibility and clipping. Nothing is kept between calls, so
 * controls added after a walk need another one.
 */
#include "game/shell/screens/touch_gui.h"

#include <algorithm>

#include "engine/render/viewport.h"
#include "engine/ui/base_button.h"
#include "engine/ui/control.h"
#include "engine/ui/menu_button.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/slider.h"

namespace qrv::shell {

namespace {

void enlarge_list(PopupMenu* list) {
    if (!list) return;
    list->add_theme_font_size_override("font_size", TouchGui::LIST_FONT_SIZE);
    list->add_theme_constant_override("v_separation", TouchGui::LIST_SEPARATION);
}

// A null view takes in the controls of every viewport. A control that draws elsewhere is left as
// it is, but the walk still goes on into its children.
void prepare(Node& node, const Viewport* view) {
    if (auto* control = dynamic_cast<Control*>(&node);
        control && (!view || control->get_viewport() == view)) {
        if (auto* button = dynamic_cast<BaseButton*>(control)) {
            const Vector2 min = button->get_custom_minimum_size();
            // Each axis is raised on its own: a minimum of 200 × 40 becomes 200 × 64, and a second
            // walk changes nothing.
            button->set_custom_minimum_size(
                {std::max(min.x, TouchGui::MIN_BUTTON.x), std::max(min.y, TouchGui::MIN_BUTTON.y)});
            if (button->get_theme_font_size("font_size") < TouchGui::MIN_FONT_SIZE)
                button->add_theme_font_size_override("font_size", TouchGui::MIN_FONT_SIZE);
            if (auto* picker = dynamic_cast<OptionButton*>(button)) enlarge_list(picker->get_popup());
            if (auto* menu = dynamic_cast<MenuButton*>(button)) enlarge_list(menu->get_popup());
        } else if (auto* slider = dynamic_cast<Slider*>(control); slider && !slider->is_vertical()) {
            const Vector2 min = slider->get_custom_minimum_size();
            slider->set_custom_minimum_size({min.x, std::max(min.y, TouchGui::MIN_SLIDER_HEIGHT)});
        }
    }
    for (int i = 0; i < node.get_child_count(); ++i)
        prepare(*node.get_child(i), view);
}

}  // namespace

void TouchGui::prepare_branch(Node& branch, const Viewport* view) {
    prepare(branch, view);
}

bool TouchGui::contains(const Control& control, Vector2 point) {
    if (!control.is_visible_in_tree() || !control.get_global_rect().has_point(point)) return false;
    // Only ancestors that clip matter here: a child may stick out of a parent that does not clip
    // and still be hit there.
    for (Control* up = control.get_parent_control(); up; up = up->get_parent_control())
        if (up->is_clipping_contents() && !up->get_global_rect().has_point(point)) return false;
    return true;
}

}  // namespace qrv::shell
