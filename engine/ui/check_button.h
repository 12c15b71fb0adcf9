#pragma once
// A toggle drawn as a switch after its caption (`switch_width`, `switch_height`,
// `switch_off_color`, `switch_on_color`, `knob_color`).
#include <string>

#include "engine/ui/button.h"

namespace qrv {

class CheckButton : public Button {
  public:
    explicit CheckButton(std::string text = {});
    std::string_view get_class() const override { return "CheckButton"; }
    std::span<const std::string_view> get_theme_type_chain() const override;
    Vector2 get_minimum_size() const override;

  protected:
    void _draw() override;
    float extra_right() const override;
};

}  // namespace qrv
