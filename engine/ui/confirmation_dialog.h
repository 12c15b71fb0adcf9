#pragma once
// An AcceptDialog with a Cancel button too, which cancels it.
#include <string>

#include "engine/ui/accept_dialog.h"

namespace qrv {

class ConfirmationDialog : public AcceptDialog {
  public:
    explicit ConfirmationDialog(std::string name = {});
    std::string_view get_class() const override { return "ConfirmationDialog"; }
    Button* get_cancel_button() const { return cancel_; }
    void set_cancel_button_text(std::string text);

  private:
    Button* cancel_ = nullptr;
};

}  // namespace qrv
