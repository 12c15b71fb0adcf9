#pragma once
// A thin line between groups (HSeparator across, VSeparator upright), `separation` thick in all
// and `separator_color`.
#include <string>

#include "engine/ui/control.h"

namespace qrv {

class Separator : public Control {
  public:
    explicit Separator(bool vertical = false, std::string name = {});
    std::string_view get_class() const override { return vertical_ ? "VSeparator" : "HSeparator"; }
    std::span<const std::string_view> get_theme_type_chain() const override;
    Vector2 get_minimum_size() const override;

  protected:
    void _draw() override;

  private:
    bool vertical_;
};

}  // namespace qrv
