#pragma once
// Draws its `panel` style box and fits its children in the style's content area.
#include <string>

#include "engine/ui/container.h"

namespace qrv {

class PanelContainer : public Container {
  public:
    explicit PanelContainer(std::string name = {});
    std::string_view get_class() const override { return "PanelContainer"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    Vector2 get_minimum_size() const override;

  protected:
    void _sort_children() override;
    void _draw() override;
};

}  // namespace qrv
