#pragma once
// A pop-up that draws its `panel` style and fits its children in the style's content area.
#include <string>

#include "engine/ui/popup.h"

namespace qrv {

class PopupPanel : public Popup {
  public:
    explicit PopupPanel(std::string name = {});
    std::string_view get_class() const override { return "PopupPanel"; }
    std::span<const std::string_view> get_theme_type_chain() const override;
    Vector2 get_minimum_size() const override;

  protected:
    void _draw() override;
    void _notification(int what) override;
    void _child_layout_changed() override;

  private:
    void place_children();
};

}  // namespace qrv
