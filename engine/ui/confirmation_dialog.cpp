#include "engine/ui/confirmation_dialog.h"

#include "engine/ui/button.h"
#include "engine/ui/hbox_container.h"

namespace qrv {

ConfirmationDialog::ConfirmationDialog(std::string name) : AcceptDialog(std::move(name)) {
    cancel_ = get_button_box()->add_child(std::make_unique<Button>("Cancel"));
    cancel_->set_custom_minimum_size({BUTTON_MIN_WIDTH, 0.0f});
    cancel_->pressed.connect([this] { cancel_requested(); });
}

void ConfirmationDialog::set_cancel_button_text(std::string text) {
    cancel_->set_text(std::move(text));
}

}  // namespace qrv
