#pragma once
// A toggle with a tick box before its caption (`check_size`, `box_color`, `box_border_color`,
// `check_color`).
#include <string>

#include "engine/ui/button.h"

namespace qrv {

class CheckBox : public Button {
  public:
    explicit CheckBox(std::string text = {});
    std::string_view get_class() const override { return "CheckBox"; }
    std::span<const std::string_view> get_theme_type_chain() const override;
    Vector2 get_minimum_size() const override;

  protected:
    void _draw() override;
    float extra_left() const override;
};

}  // namespace qrv
