/*
 * Fills the control's whole local rectangle with the `panel` style box, and draws nothing when
 * there is no such style.
 */
#include "engine/ui/panel.h"

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"Panel", "Control"};
}

Panel::Panel(std::string name) : Control(std::move(name)) {}

std::span<const std::string_view> Panel::get_theme_type_chain() const {
    return TYPES;
}

void Panel::_draw() {
    if (StyleBoxRef style = get_theme_stylebox("panel")) style->draw(*this, Rect2({}, get_size()));
}

}  // namespace qrv
