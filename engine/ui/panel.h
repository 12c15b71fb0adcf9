#pragma once
// A plain panel: draws its `panel` style box over its rectangle and takes the pointer.
#include <string>

#include "engine/ui/control.h"

namespace qrv {

class Panel : public Control {
  public:
    explicit Panel(std::string name = {});
    std::string_view get_class() const override { return "Panel"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

  protected:
    void _draw() override;
};

}  // namespace qrv
