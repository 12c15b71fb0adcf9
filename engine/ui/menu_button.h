#pragma once
// A button that opens a PopupMenu below itself when pressed (its items act on their own).
#include <string>

#include "engine/ui/button.h"

namespace qrv {

class PopupMenu;

class MenuButton : public Button {
  public:
    explicit MenuButton(std::string text = {});
    std::string_view get_class() const override { return "MenuButton"; }
    std::span<const std::string_view> get_theme_type_chain() const override;
    PopupMenu* get_popup() const { return popup_; }
    void show_popup();

    Signal<> about_to_popup;

  protected:
    void _pressed() override;

  private:
    PopupMenu* popup_ = nullptr;
};

}  // namespace qrv
