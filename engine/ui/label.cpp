/*
 * Turns a string into lines and paints them inside the label's `normal` style. The lines are a
 * cache: layout() rebuilds them only when dirty_ is set or the content width differs from the last
 * one, and measuring and drawing call it before they use the lines. Setters that can change the
 * lines or the minimum size go through changed(), while the alignment setters only ask for a
 * redraw.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/utf8.h"
#include "engine/ui/text_painter.h"

namespace qrv {

namespace {

// Needs static lifetime, as get_theme_type_chain() hands out a span over this array.
constexpr std::string_view TYPES[] = {"Label", "Control"};

// Upper case for ASCII and Cyrillic (the game's two alphabets); other characters stay.
std::string to_upper(std::string_view s) {
    std::vector<uint32_t> cps = utf8::decode(s);
    std::string out;
    for (uint32_t c : cps) {
        // The distance between cases differs by block: а (0x430) less 32 is А (0x410), but ё
        // (0x451) less 80 is Ё (0x401).
        if (c >= 'a' && c <= 'z')
            c -= 32;
        else if (c >= 0x430 && c <= 0x44F)
            c -= 32;  // а..я
        else if (c >= 0x450 && c <= 0x45F)
            c -= 80;  // ѐ..џ
        utf8::append(out, c);
    }
    return out;
}

}  // namespace

Label::Label(std::string text) : Control(std::string()), text_(std::move(text)) {
    set_mouse_filter(MouseFilter::IGNORE);
}

std::span<const std::string_view> Label::get_theme_type_chain() const {
    return TYPES;
}

void Label::changed() {
    // Set before update_minimum_size(), so a measurement made from there lays out the new text
    // rather than reusing the old lines.
    dirty_ = true;
    queue_redraw();
    update_minimum_size();
}

void Label::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed();
}

void Label::set_horizontal_alignment(HorizontalAlignment a) {
    h_align_ = a;
    queue_redraw();
}

void Label::set_vertical_alignment(VerticalAlignment a) {
    v_align_ = a;
    queue_redraw();
}

void Label::set_autowrap_mode(AutowrapMode mode) {
    if (autowrap_ == mode) return;
    autowrap_ = mode;
    changed();
}

void Label::set_text_overrun_behavior(TextOverrunBehavior b) {
    if (overrun_ == b) return;
    overrun_ = b;
    changed();
}

void Label::set_clip_text(bool clip) {
    if (clip_text_ == clip) return;
    clip_text_ = clip;
    changed();
}

void Label::set_uppercase(bool upper) {
    if (uppercase_ == upper) return;
    uppercase_ = upper;
    changed();
}

void Label::set_max_lines_visible(int32_t lines) {
    // Every negative value becomes -1, the one value that stands for no limit.
    lines = std::max(-1, lines);
    if (max_lines_ == lines) return;
    max_lines_ = lines;
    changed();
}

void Label::_notification(int what) {
    // Before the base measures the label again: the lines were laid out in the old theme's font.
    if (what == NOTIFICATION_THEME_CHANGED) dirty_ = true;
    Control::_notification(what);
    if (what == NOTIFICATION_RESIZED) {
        // The lines depend on the width when they wrap or are cut.
        const bool width_matters =
            autowrap_ != AutowrapMode::OFF || overrun_ != TextOverrunBehavior::TRIM_NONE;
        // A change of height alone keeps the cached lines. Only wrapping asks for a new minimum
        // size: without it the line count does not depend on the width, and a trimmed label's
        // minimum width is just its style's.
        if (width_matters && content_rect().size.x != laid_width_) {
            dirty_ = true;
            if (autowrap_ != AutowrapMode::OFF) update_minimum_size();
        }
    }
}

Rect2 Label::content_rect() const {
    Rect2 r({}, get_size());
    if (StyleBoxRef style = get_theme_stylebox("normal")) r = style->get_content_rect(r);
    return r;
}

float Label::get_line_height() const {
    FontRef font = get_theme_font("font");
    return font ? font->get_height(get_theme_font_size("font_size")) : 0.0f;
}

// Const because the getters call it; it writes only the mutable cache fields. Without a font the
// lists stay empty and the cache still counts as current, until a theme change, a setter or a new
// width.
void Label::layout() const {
    const float width = content_rect().size.x;
    if (!dirty_ && width == laid_width_) return;
    dirty_ = false;
    laid_width_ = width;
    all_lines_.clear();
    shown_.clear();
    widest_ = 0.0f;
    FontRef font = get_theme_font("font");
    if (!font) return;
    const int32_t size = get_theme_font_size("font_size");
    const std::string text = uppercase_ ? to_upper(text_) : text_;
    all_lines_ = TextLayout::wrap(*font, text, width, size, autowrap_);
    for (const std::string& l : all_lines_)
        widest_ = std::max(widest_, TextLayout::width(*font, l, size));
    shown_ = all_lines_;
    // Kept from before the resize, because afterwards nothing tells that lines were dropped. With
    // five lines and a limit of 2, the trim of line index 1 gets true and marks the cut even if
    // that line fits.
    const bool cut_lines = max_lines_ >= 0 && int32_t(shown_.size()) > max_lines_;
    if (cut_lines) shown_.resize(size_t(max_lines_));
    if (overrun_ != TextOverrunBehavior::TRIM_NONE && width > 0.0f) {
        for (size_t i = 0; i < shown_.size(); ++i)
            shown_[i] = TextLayout::trim(*font, shown_[i], width, size, overrun_,
                                         cut_lines && i + 1 == shown_.size());
    }
}

// The reference points into the cache, so a later layout may change its contents.
const std::vector<std::string>& Label::get_shown_lines() const {
    layout();
    return shown_;
}

// Counts the lines before the limit of max_lines_ is applied.
int32_t Label::get_line_count() const {
    layout();
    return int32_t(all_lines_.size());
}

Vector2 Label::get_minimum_size() const {
    layout();
    Vector2 style_min;
    if (StyleBoxRef style = get_theme_stylebox("normal")) style_min = style->get_minimum_size();
    const float line_h = get_line_height();
    const float spacing = float(get_theme_constant("line_spacing"));
    const int32_t lines = max_lines_ >= 0 ? std::min<int32_t>(max_lines_, int32_t(all_lines_.size()))
                                          : int32_t(all_lines_.size());
    // Spacing goes between lines only: three lines of 20 with a spacing of 4 need 68. Zero lines
    // are split off so the height cannot become minus one spacing.
    const float text_h = lines > 0 ? float(lines) * line_h + float(lines - 1) * spacing : 0.0f;
    const bool may_cut = clip_text_ || overrun_ != TextOverrunBehavior::TRIM_NONE;
    // A wrapped label asks for a width of 1 so that its parent can narrow it; its height follows
    // from the current width. If it may also be cut, one line of height is enough.
    if (autowrap_ != AutowrapMode::OFF)
        return Vector2{1.0f, may_cut ? std::min(text_h, line_h) : text_h} + style_min;
    return Vector2{may_cut ? 0.0f : std::ceil(widest_), text_h} + style_min;
}

void Label::_draw() {
    const Rect2 box({}, get_size());
    if (StyleBoxRef style = get_theme_stylebox("normal")) style->draw(*this, box);
    layout();
    FontRef font = get_theme_font("font");
    // The empty case must leave here, as shown_.size() - 1 below is unsigned and would wrap
    // around.
    if (!font || shown_.empty()) return;
    const int32_t size = get_theme_font_size("font_size");
    const Rect2 content = content_rect();
    const float line_h = font->get_height(size);
    const float spacing = float(get_theme_constant("line_spacing"));
    const float total = float(shown_.size()) * line_h + float(shown_.size() - 1) * spacing;
    float y = content.position.y;
    // Text taller than the box gets a negative offset: with a height of 100, a total of 68 starts
    // 16 down, and a total of 130 starts 15 above the top.
    if (v_align_ == VerticalAlignment::CENTER)
        y += std::floor((content.size.y - total) / 2.0f);
    else if (v_align_ == VerticalAlignment::BOTTOM)
        y += content.size.y - total;
    const Color color = get_theme_color("font_color");
    const Color outline_color = get_theme_color("font_outline_color");
    const int32_t outline = get_theme_constant("outline_size");
    const float ascent = font->get_ascent(size);
    for (const std::string& line : shown_) {
        const float w = TextLayout::width(*font, line, size);
        float x = content.position.x;
        if (h_align_ == HorizontalAlignment::CENTER)
            x += std::floor((content.size.x - w) / 2.0f);
        else if (h_align_ == HorizontalAlignment::RIGHT)
            x += content.size.x - w;
        // y is the top of the line and the painter is given the baseline, hence the ascent.
        // Rounding puts each line on whole pixels.
        TextPainter::draw_line(*this, *font, Vector2{x, y + ascent}.round(), line, size, color, outline,
                               outline_color, clip_text_ ? &content : nullptr);
        y += line_h + spacing;
    }
}

}  // namespace qrv
