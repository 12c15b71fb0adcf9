/*
 * Turns the ratio kept by Range into a filled rectangle and, when asked, a centred percentage.
 * Drawing goes background, fill, then text, so the text stays readable on top. The minimum size is
 * the largest of both styles and the text, which is why showing or hiding the percentage also
 * updates the layout.
 */
#include "engine/ui/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/text_layout.h"
#include "engine/ui/text_painter.h"

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"ProgressBar", "Range", "Control"};
}

ProgressBar::ProgressBar(std::string name) : Range(std::move(name)) {
    // A step of zero turns off snapping in Range, so the bar can stop at any fraction.
    set_step(0.0);
    set_max(100.0);
}

std::span<const std::string_view> ProgressBar::get_theme_type_chain() const {
    return TYPES;
}

void ProgressBar::set_show_percentage(bool show) {
    show_percentage_ = show;
    queue_redraw();
    update_minimum_size();
}

void ProgressBar::set_fill_mode(FillMode mode) {
    fill_mode_ = mode;
    queue_redraw();
}

Vector2 ProgressBar::get_minimum_size() const {
    Vector2 m;
    if (StyleBoxRef s = get_theme_stylebox("background")) m = s->get_minimum_size();
    if (StyleBoxRef s = get_theme_stylebox("fill"))
        m = {std::max(m.x, s->get_minimum_size().x), std::max(m.y, s->get_minimum_size().y)};
    if (show_percentage_) {
        if (FontRef font = get_theme_font("font")) {
            const int32_t size = get_theme_font_size("font_size");
            m.y = std::max(m.y, font->get_height(size));
            // Measures the text of a full bar instead of the current one, so the minimum width
            // doesn't change as the value moves.
            m.x = std::max(m.x, std::ceil(TextLayout::width(*font, "100%", size)));
        }
    }
    return m;
}

Rect2 ProgressBar::get_fill_rect() const {
    const Vector2 size = get_size();
    const float r = float(get_as_ratio());
    switch (fill_mode_) {
        case FillMode::END_TO_BEGIN:
            // The fill keeps its far edge fixed: at width 200 and ratio 0.25 it starts at 150 and
            // is 50 wide.
            return {size.x * (1.0f - r), 0, size.x * r, size.y};
        case FillMode::TOP_TO_BOTTOM:
            return {0, 0, size.x, size.y * r};
        case FillMode::BOTTOM_TO_TOP:
            return {0, size.y * (1.0f - r), size.x, size.y * r};
        case FillMode::BEGIN_TO_END:
        default:
            return {0, 0, size.x * r, size.y};
    }
}

void ProgressBar::_draw() {
    const Rect2 box({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("background")) s->draw(*this, box);
    const Rect2 fill = get_fill_rect();
    // At ratio zero the fill has no area, so its style isn't drawn at all.
    if (fill.has_area())
        if (StyleBoxRef s = get_theme_stylebox("fill")) s->draw(*this, fill);
    if (!show_percentage_) return;
    FontRef font = get_theme_font("font");
    if (!font) return;
    const int32_t size = get_theme_font_size("font_size");
    const std::string text = std::to_string(int(std::round(get_as_ratio() * 100.0))) + "%";
    const float w = TextLayout::width(*font, text, size);
    // Centres the line box, then adds the ascent to get from its top to the text's baseline.
    const Vector2 at{std::floor((box.size.x - w) / 2.0f),
                     std::floor((box.size.y - font->get_height(size)) / 2.0f) + font->get_ascent(size)};
    TextPainter::draw_line(*this, *font, at.round(), text, size, get_theme_color("font_color"), 2,
                           get_theme_color("font_outline_color"));
}

}  // namespace qrv
