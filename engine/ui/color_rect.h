#pragma once
// A rectangle of one colour (a background, a shade that takes the pointer).
#include <string>

#include "engine/core/color.h"
#include "engine/ui/control.h"

namespace qrv {

class ColorRect : public Control {
  public:
    explicit ColorRect(const Color& color = {1, 1, 1, 1}, std::string name = {});
    std::string_view get_class() const override { return "ColorRect"; }
    void set_color(const Color& color);
    const Color& get_color() const { return color_; }

  protected:
    void _draw() override;

  private:
    Color color_;
};

}  // namespace qrv
