#pragma once
// Its children fill it, kept `margin_left`, `margin_top`, `margin_right` and `margin_bottom`
// (theme constants) inside its edges.
#include <string>

#include "engine/ui/container.h"

namespace qrv {

class MarginContainer : public Container {
  public:
    explicit MarginContainer(std::string name = {});
    std::string_view get_class() const override { return "MarginContainer"; }
    std::span<const std::string_view> get_theme_type_chain() const override;
    // Sets all four margin overrides.
    void set_margin_all(int32_t margin);

    Vector2 get_minimum_size() const override;

  protected:
    void _sort_children() override;
};

}  // namespace qrv
