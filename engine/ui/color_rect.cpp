#include "engine/ui/color_rect.h"

namespace qrv {

ColorRect::ColorRect(const Color& color, std::string name) : Control(std::move(name)), color_(color) {}

void ColorRect::set_color(const Color& color) {
    if (color_ == color) return;
    color_ = color;
    queue_redraw();
}

void ColorRect::_draw() {
    draw_rect(Rect2({}, get_size()), color_);
}

}  // namespace qrv
