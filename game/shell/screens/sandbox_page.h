#pragma once
// The developer page's stand-in: its title and the way back to the menu.
#include "engine/ui/control.h"

namespace qrv::shell {

class SandboxPage : public Control {
  public:
    SandboxPage() : Control("Sandbox") {}
    std::string_view get_class() const override { return "SandboxPage"; }

  protected:
    void _ready() override;

  private:
    bool built_ = false;
};

}  // namespace qrv::shell
