/*
 * Ties a button to a PopupMenu in an overlay layer: a press opens the menu at the button's bottom
 * edge, or closes it when it is open.
 */
#include "engine/ui/menu_button.h"

#include "engine/ui/popup_menu.h"

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"MenuButton", "Button", "BaseButton", "Control"};
}

MenuButton::MenuButton(std::string text) : Button(std::move(text)) {
    set_action_mode(ActionMode::BUTTON_PRESS);
    popup_ = add_overlay_child(std::make_unique<PopupMenu>("Popup"));
    visibility_changed.connect([this] {
        if (!is_visible() && popup_->is_open()) popup_->hide();
    });
}

std::span<const std::string_view> MenuButton::get_theme_type_chain() const {
    return TYPES;
}

void MenuButton::show_popup() {
    if (!is_inside_tree() || popup_->get_item_count() == 0) return;
    // Emitted after the empty check, so a menu without items sends no signal.
    about_to_popup.emit();
    const Rect2 r = get_screen_rect();
    // Popup::popup() raises the zero height to the menu's minimum.
    popup_->popup({{r.position.x, r.end().y}, {r.size.x, 0.0f}});
}

void MenuButton::_pressed() {
    if (popup_->is_open())
        popup_->hide();
    else
        show_popup();
}

}  // namespace qrv
