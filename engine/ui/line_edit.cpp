/*
 * Edits one line of UTF-8 text through a caret and a selection that are counted in characters, not
 * bytes. Keys and mouse events arrive in _gui_input(), which works through move_caret(),
 * erase_range() and insert_text_at_caret(); byte_at() turns columns into byte offsets where the
 * string is cut or changed. The selection runs from sel_from_ to sel_to_ and is empty when they
 * are equal, sel_anchor_ is the end that stays put while selecting, and scroll_ is how far the
 * text is shifted left. Signals are emitted after the field's own state is settled, since a
 * handler may free the field.
 */
#include "engine/ui/line_edit.h"

#include <algorithm>
#include <cmath>

#include "engine/core/utf8.h"
#include "engine/scene/input_event.h"
#include "engine/ui/gui.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/text_painter.h"

namespace qrv {

namespace {

// Needs static lifetime, as get_theme_type_chain() returns a span over it.
constexpr std::string_view TYPES[] = {"LineEdit", "Control"};
constexpr std::string_view SECRET = "\xE2\x80\xA2";  // "•"

// Control characters (and lone surrogates) are never typed into a field.
bool printable(uint32_t c) {
    // Besides the range below the space, this drops DEL and 0x80 to 0x9F. A key that carries no
    // character (0) fails here too, so _gui_input() can test any key with it.
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF) &&
           c <= 0x10FFFF;
}

}  // namespace

LineEdit::LineEdit(std::string text) : Control(std::string()) {
    set_focus_mode(FocusMode::ALL);
    set_default_cursor_shape(CursorShape::IBEAM);
    set_text(std::move(text));
}

std::span<const std::string_view> LineEdit::get_theme_type_chain() const {
    return TYPES;
}

int32_t LineEdit::char_count() const {
    // char_starts() gives one entry more than there are characters, the last being the end of the
    // text; hence the minus one.
    return int32_t(TextLayout::char_starts(text_).size()) - 1;
}

// Columns outside the text are clamped, and the column after the last character gives the text's
// length in bytes, so the result can be used for both ends of a range.
size_t LineEdit::byte_at(int32_t column) const {
    const std::vector<size_t> starts = TextLayout::char_starts(text_);
    return starts[size_t(std::clamp(column, 0, int32_t(starts.size()) - 1))];
}

void LineEdit::set_text(std::string text) {
    // Line breaks and other control characters have no place in one line.
    std::string clean;
    for (uint32_t c : utf8::decode(text))
        if (printable(c)) utf8::append(clean, c);
    // The limit counts characters, so the cut is made at a character's first byte: a limit of 2 on
    // "при" has starts 0, 2, 4, 6 and cuts at byte 4, never inside a letter.
    if (max_length_ > 0) {
        const std::vector<size_t> starts = TextLayout::char_starts(clean);
        if (int32_t(starts.size()) - 1 > max_length_) clean.resize(starts[size_t(max_length_)]);
    }
    text_ = std::move(clean);
    // The caret must be brought inside the new text before deselect(), which copies it into the
    // selection fields. A caret at 8 with the new text "abc" goes to 3, and the old selection goes
    // with it.
    caret_ = std::min(caret_, char_count());
    deselect();
    keep_caret_visible();
    queue_redraw();
}

void LineEdit::set_placeholder(std::string text) {
    placeholder_ = std::move(text);
    queue_redraw();
}

void LineEdit::set_max_length(int32_t chars) {
    max_length_ = std::max(0, chars);
    // Text already over the new limit goes through set_text() again, which cuts it and emits
    // nothing.
    if (max_length_ > 0 && char_count() > max_length_) set_text(text_);
}

void LineEdit::set_editable(bool editable) {
    editable_ = editable;
    queue_redraw();
}

void LineEdit::set_secret(bool secret) {
    secret_ = secret;
    queue_redraw();
}

void LineEdit::set_alignment(HorizontalAlignment a) {
    align_ = a;
    queue_redraw();
}

void LineEdit::set_caret_column(int32_t column) {
    move_caret(column, false);
}

void LineEdit::select_all() {
    sel_from_ = 0;
    sel_to_ = char_count();
    // The anchor is put at the start and the caret at the end, so a following Shift+Left shortens
    // the selection from its end.
    sel_anchor_ = 0;
    caret_ = sel_to_;
    queue_redraw();
}

void LineEdit::deselect() {
    sel_from_ = sel_to_ = sel_anchor_ = caret_;
    queue_redraw();
}

std::string LineEdit::get_selected_text() const {
    if (!has_selection()) return {};
    return text_.substr(byte_at(sel_from_), byte_at(sel_to_) - byte_at(sel_from_));
}

// Takes a half-open range of columns and leaves the caret at its start with no selection.
// Scrolling, redrawing and emitting are left to the caller.
void LineEdit::erase_range(int32_t from, int32_t to) {
    if (from >= to) return;
    // Both offsets are taken before the erase, while the columns still refer to the old text.
    const size_t a = byte_at(from), b = byte_at(to);
    text_.erase(a, b - a);
    caret_ = from;
    sel_from_ = sel_to_ = sel_anchor_ = caret_;
}

void LineEdit::insert_text_at_caret(std::string_view text) {
    if (!editable_) return;
    std::string clean;
    for (uint32_t c : utf8::decode(text))
        if (printable(c)) utf8::append(clean, c);
    if (has_selection()) erase_range(sel_from_, sel_to_);
    if (max_length_ > 0) {
        // Measured after the selection is gone, so replaced characters make room: with a limit of
        // 5, "hello" and two letters selected, two new ones fit. Input that is too long is cut,
        // not refused.
        const int32_t room = max_length_ - char_count();
        if (room <= 0) return;
        const std::vector<size_t> starts = TextLayout::char_starts(clean);
        if (int32_t(starts.size()) - 1 > room) clean.resize(starts[size_t(room)]);
    }
    if (clean.empty()) return;
    text_.insert(byte_at(caret_), clean);
    // Moves by characters, not bytes: inserting "да" adds 2, though it takes 4 bytes.
    caret_ += int32_t(TextLayout::char_starts(clean).size()) - 1;
    sel_from_ = sel_to_ = sel_anchor_ = caret_;
    keep_caret_visible();
    queue_redraw();
    text_changed.emit(text_);
}

// Takes any column and clamps it, so callers may pass caret_ - 1 at the start or caret_ + 1 at the
// end.
void LineEdit::move_caret(int32_t column, bool select) {
    column = std::clamp(column, 0, char_count());
    if (select) {
        // The anchor is set only when a selection begins. From column 5, two Shift+Left steps keep
        // the anchor at 5 and move the caret to 3, which selects 3 to 5; going right past 5 then
        // swaps the ends through min and max.
        if (!has_selection()) sel_anchor_ = caret_;
        caret_ = column;
        sel_from_ = std::min(sel_anchor_, caret_);
        sel_to_ = std::max(sel_anchor_, caret_);
    } else {
        caret_ = column;
        sel_from_ = sel_to_ = sel_anchor_ = caret_;
    }
    keep_caret_visible();
    queue_redraw();
}

// Gives one bullet for each character, so a column means the same place in the shown text as in
// text_.
std::string LineEdit::display_text() const {
    if (!secret_) return text_;
    std::string s;
    for (int32_t i = 0; i < char_count(); ++i)
        s += SECRET;
    return s;
}

Rect2 LineEdit::content_rect() const {
    Rect2 r({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox("normal")) r = s->get_content_rect(r);
    return r;
}

float LineEdit::x_of(int32_t column) const {
    FontRef font = get_theme_font("font");
    if (!font) return 0.0f;
    const std::string shown = display_text();
    // Byte offsets come from the shown text, not from byte_at(): in a secret field each bullet
    // takes 3 bytes, whatever the real character takes.
    const std::vector<size_t> starts = TextLayout::char_starts(shown);
    const size_t at = starts[size_t(std::clamp(column, 0, int32_t(starts.size()) - 1))];
    return TextLayout::width(*font, std::string_view(shown).substr(0, at), get_theme_font_size("font_size"));
}

int32_t LineEdit::column_at(float x) const {
    // Nearest gap between characters.
    const int32_t n = char_count();
    int32_t best = 0;
    float best_d = 1e30f;
    for (int32_t c = 0; c <= n; ++c) {
        const float d = std::fabs(x_of(c) - x);
        // The strict comparison keeps the lower column when x lies exactly between two gaps. An x
        // beyond either end gives the first or last column.
        if (d < best_d) {
            best_d = d;
            best = c;
        }
    }
    return best;
}

void LineEdit::keep_caret_visible() {
    const float w = content_rect().size.x;
    // Before the field has a size there is no view to scroll, so the text starts at its beginning;
    // the resize notification calls this again.
    if (w <= 0.0f) {
        scroll_ = 0.0f;
        return;
    }
    const float cx = x_of(caret_);
    // One pixel is kept free for the caret at the right edge. With a width of 100 and the caret at
    // 150, the scroll becomes 51 and the caret shows at 99.
    if (cx - scroll_ > w - 1.0f) scroll_ = cx - w + 1.0f;
    if (cx - scroll_ < 0.0f) scroll_ = cx;
    const float total = x_of(char_count());
    // Pulls the text back after it gets shorter, so no empty space is left on the right: at a
    // total of 80 in a width of 100 the scroll returns to 0.
    scroll_ = std::clamp(scroll_, 0.0f, std::max(0.0f, total - w + 1.0f));
}

Vector2 LineEdit::get_minimum_size() const {
    Vector2 m;
    if (FontRef font = get_theme_font("font")) {
        const int32_t size = get_theme_font_size("font_size");
        // The width is that of "M", rounded up, times the theme's count: 9.3 pixels and a count of
        // 4 give 40. A negative count is taken as 0.
        m = {std::ceil(TextLayout::width(*font, "M", size)) *
                 float(std::max(0, get_theme_constant("minimum_character_width"))),
             font->get_height(size)};
    }
    if (StyleBoxRef s = get_theme_stylebox("normal")) m += s->get_minimum_size();
    return m;
}

void LineEdit::_notification(int what) {
    Control::_notification(what);
    if (what == NOTIFICATION_FOCUS_ENTER && select_all_on_focus_) select_all();
    if (what == NOTIFICATION_FOCUS_EXIT) deselect();
    if (what == NOTIFICATION_RESIZED) keep_caret_visible();
}

void LineEdit::_gui_input(InputEvent& event) {
    if (auto* mb = event.as<InputEventMouseButton>()) {
        if (mb->button_index != MouseButton::LEFT) return;
        // A cancelled press takes the other branch, as a release does, and so ends a drag.
        if (mb->pressed && !mb->canceled) {
            const float x = mb->position.x - content_rect().position.x + scroll_;
            move_caret(column_at(x), mb->shift_pressed);
            if (mb->double_click) select_all();
            mouse_selecting_ = true;
        } else {
            mouse_selecting_ = false;
        }
        accept_event();
        return;
    }
    if (auto* mm = event.as<InputEventMouseMotion>()) {
        if (mouse_selecting_) {
            move_caret(column_at(mm->position.x - content_rect().position.x + scroll_), true);
            accept_event();
        }
        return;
    }
    auto* k = event.as<InputEventKey>();
    if (!k || !k->pressed) return;
    const bool shift = k->shift_pressed;
    // Meta counts as Ctrl, so Meta+A selects all as well.
    const bool ctrl = k->ctrl_pressed || k->meta_pressed;
    switch (k->keycode) {
        case Key::LEFT:
            // Without Shift, an arrow on a selection only collapses it to the end on that side.
            // With Shift, or with nothing selected, the caret moves by one.
            move_caret(has_selection() && !shift ? sel_from_ : caret_ - 1, shift);
            accept_event();
            return;
        case Key::RIGHT:
            move_caret(has_selection() && !shift ? sel_to_ : caret_ + 1, shift);
            accept_event();
            return;
        case Key::HOME:
            move_caret(0, shift);
            accept_event();
            return;
        case Key::END:
            move_caret(char_count(), shift);
            accept_event();
            return;
        case Key::BACKSPACE:
        case Key::DEL:
            if (editable_) {
                if (has_selection())
                    erase_range(sel_from_, sel_to_);
                else if (k->keycode == Key::BACKSPACE && caret_ > 0)
                    erase_range(caret_ - 1, caret_);
                else if (k->keycode == Key::DEL && caret_ < char_count())
                    erase_range(caret_, caret_ + 1);
                else {
                    // Nothing to remove, at either end of the text: the key is still taken, but
                    // text_changed is not emitted.
                    accept_event();
                    return;
                }
                keep_caret_visible();
                queue_redraw();
                accept_event();
                text_changed.emit(text_);  // last: a handler may free the field
                return;
            }
            // A field that cannot be edited takes the key too and leaves its text alone.
            accept_event();
            return;
        case Key::ENTER:
        case Key::KP_ENTER:
            accept_event();
            text_submitted.emit(text_);  // last: a form may close on it
            return;
        default:
            break;
    }
    if (ctrl && k->keycode == Key::A) {
        select_all();
        accept_event();
        return;
    }
    if (!ctrl && !k->alt_pressed && printable(k->unicode)) {
        // Accepted before the insertion, because that emits text_changed and the field may be gone
        // when it returns.
        accept_event();
        if (editable_) {
            std::string typed;
            utf8::append(typed, k->unicode);
            insert_text_at_caret(typed);
        }
    }
}

void LineEdit::_draw() {
    const Rect2 box({}, get_size());
    if (StyleBoxRef s = get_theme_stylebox(editable_ ? "normal" : "read_only")) s->draw(*this, box);
    const Rect2 content = content_rect();
    FontRef font = get_theme_font("font");
    if (font) {
        const int32_t size = get_theme_font_size("font_size");
        const bool empty = text_.empty();
        const std::string shown = empty ? placeholder_ : display_text();
        const float w = TextLayout::width(*font, shown, size);
        // The placeholder is not scrolled, as scroll_ belongs to the real text.
        float x = content.position.x - (empty ? 0.0f : scroll_);
        // Alignment applies only while the text is narrower than the field; wider text is placed
        // by the scroll alone.
        if (w < content.size.x) {
            if (align_ == HorizontalAlignment::CENTER)
                x = content.position.x + std::floor((content.size.x - w) / 2.0f);
            if (align_ == HorizontalAlignment::RIGHT) x = content.end().x - w;
        }
        const float line_h = font->get_height(size);
        const float top = content.position.y + std::floor((content.size.y - line_h) / 2.0f);
        if (has_selection() && !empty) {
            const float a = x + x_of(sel_from_), b = x + x_of(sel_to_);
            // Parts of the selection may be scrolled out of view, so its box is cut to the content
            // and skipped if nothing is left.
            const Rect2 sel = Rect2(a, top, b - a, line_h).intersection(content);
            if (sel.has_area()) draw_rect(sel, get_theme_color("selection_color"));
        }
        const Color color = empty       ? get_theme_color("font_placeholder_color")
                            : editable_ ? get_theme_color("font_color")
                                        : get_theme_color("font_uneditable_color");
        TextPainter::draw_line(*this, *font, Vector2{x, top + font->get_ascent(size)}.round(), shown, size,
                               color, 0, {0, 0, 0, 1}, &content);
        if (has_focus() && editable_) {
            // In an empty field the caret stands where the placeholder starts, which depends on
            // the alignment.
            const float cx = std::round(empty ? x : x + x_of(caret_));
            const float cw = float(std::max(1, get_theme_constant("caret_width")));
            // The extra pixel keeps a caret whose rounding took it just over the edge: with
            // content from 4.4 it rounds to 4 and would otherwise lose part of its width.
            const Rect2 caret = Rect2(cx, top, cw, line_h).intersection(content.grow(1.0f));
            if (caret.has_area()) draw_rect(caret, get_theme_color("caret_color"));
        }
    }
    // Drawn last, so the focus style lies over the text and the caret.
    if (has_focus())
        if (StyleBoxRef f = get_theme_stylebox("focus")) f->draw(*this, box);
}

}  // namespace qrv
