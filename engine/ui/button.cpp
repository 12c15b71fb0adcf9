/*
 * Measures and paints a caption with an optional icon on top of the press handling it inherits.
 * Setters store the value and ask for a redraw, and also for a new minimum size when the value
 * feeds into it. Measuring and drawing share split_lines, icon_size and the extra_left and
 * extra_right hooks, so a subclass that overrides a hook gets its room in both. Painting runs from
 * state style to content to focus style, each over the one before.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/gui.h"
#include "engine/ui/text_painter.h"

namespace qrv {

namespace {

constexpr std::string_view TYPES[] = {"Button", "BaseButton", "Control"};

// Yields at least one entry, even for an empty string, and keeps empty lines: "a\n" gives "a" and
// "", so a trailing break still adds a line of height.
std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    size_t from = 0;
    while (true) {
        const size_t nl = s.find('\n', from);
        out.push_back(s.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    return out;
}

}  // namespace

Button::Button(std::string text) : BaseButton(std::string()), text_(std::move(text)) {}

std::span<const std::string_view> Button::get_theme_type_chain() const {
    return TYPES;
}

void Button::set_text(std::string text) {
    if (text_ == text) return;
    text_ = std::move(text);
    queue_redraw();
    update_minimum_size();
}

void Button::set_icon(TextureRef icon) {
    if (icon_ == icon) return;
    icon_ = std::move(icon);
    queue_redraw();
    update_minimum_size();
}

// No new minimum size is needed, because measuring uses the normal style whether or not the button
// is flat.
void Button::set_flat(bool flat) {
    flat_ = flat;
    queue_redraw();
}

void Button::set_text_alignment(HorizontalAlignment a) {
    align_ = a;
    queue_redraw();
}

void Button::set_icon_alignment(IconAlignment a) {
    icon_align_ = a;
    queue_redraw();
    update_minimum_size();
}

void Button::set_expand_icon(bool expand) {
    expand_icon_ = expand;
    queue_redraw();
    update_minimum_size();
}

void Button::set_clip_text(bool clip) {
    clip_text_ = clip;
    queue_redraw();
    update_minimum_size();
}

void Button::set_text_overrun_behavior(TextOverrunBehavior b) {
    overrun_ = b;
    queue_redraw();
    update_minimum_size();
}

// The widest line sets the width and the line count sets the height. The width is rounded up so
// that a button at its minimum is not a fraction of a pixel too narrow. An empty caption takes no
// height at all.
Vector2 Button::text_size() const {
    FontRef font = get_theme_font("font");
    if (!font || text_.empty()) return {};
    const int32_t size = get_theme_font_size("font_size");
    float w = 0.0f;
    const std::vector<std::string> lines = split_lines(text_);
    for (const std::string& l : lines)
        w = std::max(w, TextLayout::width(*font, l, size));
    return {std::ceil(w), font->get_height(size) * float(lines.size())};
}

Vector2 Button::icon_size() const {
    if (!icon_) return {};
    Vector2 is = icon_->get_sizev();
    const float max_w = float(get_theme_constant("icon_max_width"));
    // Only the width is limited and the height follows: a 64x32 icon with a limit of 16 becomes
    // 16x8.
    if (max_w > 0.0f && is.x > max_w && is.x > 0.0f) is = (is * (max_w / is.x)).round();
    return is;
}

Vector2 Button::get_minimum_size() const {
    Vector2 t = text_size();
    // A caption that may be cut claims no width but still claims its height.
    if (clip_text_ || overrun_ != TextOverrunBehavior::TRIM_NONE) t.x = 0.0f;
    Vector2 m = t;
    // An expanding icon is left out, since its size is worked out from the height the button ends
    // up with.
    if (icon_ && !expand_icon_) {
        const Vector2 is = icon_size();
        // The test on text_ keeps the gap when clipping has zeroed t.x: an icon 16 wide with a
        // separation of 4 then needs 20.
        m.x += is.x + (t.x > 0.0f || !text_.empty() ? float(get_theme_constant("h_separation")) : 0.0f);
        m.y = std::max(m.y, is.y);
    }
    m.x += extra_left() + extra_right();
    if (StyleBoxRef s = get_theme_stylebox("normal")) m += s->get_minimum_size();
    return m;
}

StyleBoxRef Button::state_style() const {
    switch (get_draw_mode()) {
        case DrawMode::HOVER:
            return get_theme_stylebox("hover");
        case DrawMode::PRESSED:
            return get_theme_stylebox("pressed");
        case DrawMode::HOVER_PRESSED:
            // A theme without a hover_pressed style falls back to the pressed one.
            if (StyleBoxRef s = get_theme_stylebox("hover_pressed")) return s;
            return get_theme_stylebox("pressed");
        case DrawMode::DISABLED:
            return get_theme_stylebox("disabled");
        case DrawMode::NORMAL:
        default:
            return get_theme_stylebox("normal");
    }
}

Color Button::state_font_color() const {
    switch (get_draw_mode()) {
        case DrawMode::HOVER:
            return get_theme_color("font_hover_color");
        case DrawMode::PRESSED:
            return get_theme_color("font_pressed_color");
        case DrawMode::HOVER_PRESSED:
            return get_theme_color("font_hover_pressed_color");
        case DrawMode::DISABLED:
            return get_theme_color("font_disabled_color");
        case DrawMode::NORMAL:
        default:
            // Focus changes the colour in the normal state only; hover, pressed and disabled take
            // precedence.
            return has_focus() ? get_theme_color("font_focus_color") : get_theme_color("font_color");
    }
}

Color Button::state_icon_color() const {
    switch (get_draw_mode()) {
        case DrawMode::HOVER:
            return get_theme_color("icon_hover_color");
        case DrawMode::PRESSED:
            return get_theme_color("icon_pressed_color");
        case DrawMode::HOVER_PRESSED:
            return get_theme_color("icon_hover_pressed_color");
        case DrawMode::DISABLED:
            return get_theme_color("icon_disabled_color");
        case DrawMode::NORMAL:
        default:
            return has_focus() ? get_theme_color("icon_focus_color") : get_theme_color("icon_normal_color");
    }
}

void Button::_draw() {
    const Rect2 box({}, get_size());
    StyleBoxRef style = state_style();
    if (!flat_ && style) style->draw(*this, box);
    // The content area follows the normal style, so the caption does not jump between states.
    StyleBoxRef normal = get_theme_stylebox("normal");
    Rect2 content = normal ? normal->get_content_rect(box) : box;
    draw_content(content);
    // Drawn last so the content cannot cover it, and only while the GUI reports that focus should
    // be shown.
    if (has_focus() && get_gui() && get_gui()->is_focus_visible())
        if (StyleBoxRef focus = get_theme_stylebox("focus")) focus->draw(*this, box);
}

void Button::draw_content(const Rect2& content_in) {
    Rect2 content = content_in;
    content.position.x += extra_left();
    content.size.x = std::max(0.0f, content.size.x - extra_left() - extra_right());
    const float sep = float(get_theme_constant("h_separation"));
    if (icon_) {
        Vector2 is = icon_size();
        // Scales by height from the size icon_size already limited: 16x8 in a content area 24 high
        // becomes 48x24. The height test avoids a division by zero.
        if (expand_icon_ && is.y > 0.0f) is = is * (content.size.y / is.y);
        Vector2 at{content.position.x, content.position.y + std::floor((content.size.y - is.y) / 2.0f)};
        // With no caption to sit beside, the icon is centred whatever its alignment.
        if (text_.empty() || icon_align_ == IconAlignment::CENTER)
            at.x = content.position.x + std::floor((content.size.x - is.x) / 2.0f);
        else if (icon_align_ == IconAlignment::RIGHT)
            at.x = content.end().x - is.x;
        draw_texture_rect(icon_, {at.floor(), is}, false, state_icon_color());
        // An icon at the side takes its width and the gap from the caption's area. With content
        // 100 wide from x 0, an icon of 16 and a gap of 4, 80 remain, starting at 20 for LEFT and
        // at 0 for RIGHT. A centred icon takes nothing, so the caption is drawn over it.
        if (!text_.empty() && icon_align_ != IconAlignment::CENTER) {
            content.size.x = std::max(0.0f, content.size.x - is.x - sep);
            if (icon_align_ == IconAlignment::LEFT) content.position.x += is.x + sep;
        }
    }
    FontRef font = get_theme_font("font");
    if (!font || text_.empty()) return;
    const int32_t size = get_theme_font_size("font_size");
    const std::vector<std::string> lines = split_lines(text_);
    const float line_h = font->get_height(size);
    // Centres the lines as one block: two lines of 15 in a height of 40 start 5 down. A block
    // taller than the content gets a negative offset and sticks out above and below.
    float y = content.position.y + std::floor((content.size.y - line_h * float(lines.size())) / 2.0f);
    const Color color = state_font_color();
    const int32_t outline = get_theme_constant("outline_size");
    const Color outline_color = get_theme_color("font_outline_color");
    const bool cut = clip_text_ || overrun_ != TextOverrunBehavior::TRIM_NONE;
    for (const std::string& raw : lines) {
        const std::string line = overrun_ != TextOverrunBehavior::TRIM_NONE
                                     ? TextLayout::trim(*font, raw, content.size.x, size, overrun_)
                                     : raw;
        // Measured after trimming, so alignment uses the width that is really drawn.
        const float w = TextLayout::width(*font, line, size);
        float x = content.position.x;
        if (align_ == HorizontalAlignment::CENTER)
            x += std::floor((content.size.x - w) / 2.0f);
        else if (align_ == HorizontalAlignment::RIGHT)
            x += content.size.x - w;
        // A line of 120 centred in 100 would start at -10; a cut caption is held at the left edge
        // so that it loses its end, not its beginning.
        if (cut) x = std::max(x, content.position.x);
        // y is the top of the line, so the ascent is added to reach the baseline, and the point is
        // rounded to whole pixels.
        TextPainter::draw_line(*this, *font, Vector2{x, y + font->get_ascent(size)}.round(), line, size,
                               color, outline, outline_color, cut ? &content : nullptr);
        y += line_h;
    }
}

}  // namespace qrv
