/*
 * Builds a modal dialog from ordinary controls: a panel holding a column of label, content box and
 * button row. The child tree owns these controls, and the dialog keeps plain pointers to the ones
 * it needs later. Button presses come in through their pressed signals and leave as confirmed or
 * custom_action, while a cancel request leaves as canceled. The panel's minimum size is passed on
 * as the dialog's own, so the dialog grows with its content.
 */
#include "engine/ui/accept_dialog.h"

#include "engine/ui/button.h"
#include "engine/ui/hbox_container.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/vbox_container.h"

namespace qrv {

namespace {
// Static storage, because get_theme_type_chain returns a span over it.
constexpr std::string_view TYPES[] = {"AcceptDialog", "Popup", "Control"};
}

AcceptDialog::AcceptDialog(std::string name) : Popup(std::move(name)) {
    set_exclusive(true);
    auto panel = std::make_unique<PanelContainer>("Panel");
    panel->set_theme_type_variation("AcceptDialog");
    panel->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    panel_ = add_internal_child(std::move(panel));
    auto* column = panel_->add_child(std::make_unique<VBoxContainer>("Column"));
    column->add_theme_constant_override("separation", 14);
    label_ = column->add_child(std::make_unique<Label>());
    label_->set_horizontal_alignment(HorizontalAlignment::CENTER);
    content_ = column->add_child(std::make_unique<VBoxContainer>("Content"));
    buttons_ = column->add_child(std::make_unique<HBoxContainer>("Buttons"));
    buttons_->set_alignment(BoxContainer::AlignmentMode::CENTER);
    buttons_->add_theme_constant_override("separation", 10);
    ok_ = buttons_->add_child(std::make_unique<Button>("OK"));
    ok_->set_custom_minimum_size({BUTTON_MIN_WIDTH, 0.0f});
    ok_->pressed.connect([this] {
        // Hidden first: a handler of confirmed may free the dialog.
        if (hide_on_ok_) hide();
        // Emitted even when hide_on_ok_ is off and the dialog stays open. Nothing may touch the
        // dialog after this line.
        confirmed.emit();
    });
}

std::span<const std::string_view> AcceptDialog::get_theme_type_chain() const {
    return TYPES;
}

void AcceptDialog::set_text(std::string text) {
    label_->set_text(std::move(text));
}

const std::string& AcceptDialog::get_text() const {
    return label_->get_text();
}

void AcceptDialog::set_autowrap(bool wrap) {
    label_->set_autowrap_mode(wrap ? AutowrapMode::WORD : AutowrapMode::OFF);
    // Wrapping sets a minimum width of 380; turning it off puts the minimum back to 0.
    label_->set_custom_minimum_size({wrap ? WRAP_WIDTH : 0.0f, 0.0f});
}

void AcceptDialog::set_ok_button_text(std::string text) {
    ok_->set_text(std::move(text));
}

Button* AcceptDialog::add_button(std::string text, std::string action) {
    auto* b = buttons_->add_child(std::make_unique<Button>(std::move(text)));
    b->set_custom_minimum_size({BUTTON_MIN_WIDTH, 0.0f});
    // The lambda keeps its own copy of the action. Unlike OK, this does not hide the dialog, so a
    // handler that wants it closed must do that.
    b->pressed.connect([this, action] { custom_action.emit(action); });
    return b;
}

// Hides regardless of hide_on_ok_, which applies to the OK button alone.
void AcceptDialog::cancel_requested() {
    hide();
    canceled.emit();
}

Vector2 AcceptDialog::get_minimum_size() const {
    return panel_->get_combined_minimum_size();
}

void AcceptDialog::_child_layout_changed() {
    update_minimum_size();
}

void AcceptDialog::_popped_up() {
    ok_->grab_focus();
}

}  // namespace qrv
