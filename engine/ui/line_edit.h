#pragma once
// A one-line text field: typing inserts at the caret, Backspace / Delete remove, arrows, Home and
// End move (with Shift: select), Ctrl+A selects all, Enter submits. The text scrolls so the caret
// stays in view. Theme: `normal`, `read_only`, `focus`, `font_color`, `font_placeholder_color`,
// `font_uneditable_color`, `caret_color`, `selection_color`, `minimum_character_width`.
#include <cstdint>
#include <string>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace qrv {

class LineEdit : public Control {
  public:
    explicit LineEdit(std::string text = {});
    std::string_view get_class() const override { return "LineEdit"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    // Sets the text without emitting text_changed (longer text is cut to max_length).
    void set_text(std::string text);
    const std::string& get_text() const { return text_; }
    void set_placeholder(std::string text);
    const std::string& get_placeholder() const { return placeholder_; }
    // In characters; 0 means no limit.
    void set_max_length(int32_t chars);
    int32_t get_max_length() const { return max_length_; }
    void set_editable(bool editable);
    bool is_editable() const { return editable_; }
    // Shows every character as the secret character.
    void set_secret(bool secret);
    void set_alignment(HorizontalAlignment a);
    void set_select_all_on_focus(bool on) { select_all_on_focus_ = on; }
    // The caret, in characters from the start.
    void set_caret_column(int32_t column);
    int32_t get_caret_column() const { return caret_; }
    void select_all();
    void deselect();
    bool has_selection() const { return sel_from_ != sel_to_; }
    std::string get_selected_text() const;
    // Inserts at the caret (replacing the selection), as typing would; emits text_changed.
    void insert_text_at_caret(std::string_view text);

    Vector2 get_minimum_size() const override;

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

  protected:
    void _gui_input(InputEvent& event) override;
    void _draw() override;
    void _notification(int what) override;

  private:
    int32_t char_count() const;
    size_t byte_at(int32_t column) const;
    void erase_range(int32_t from, int32_t to);
    void move_caret(int32_t column, bool select);
    std::string display_text() const;
    float x_of(int32_t column) const;  // caret position in the shown text, before scrolling
    int32_t column_at(float x) const;
    void keep_caret_visible();
    Rect2 content_rect() const;

    std::string text_;
    std::string placeholder_;
    int32_t max_length_ = 0;
    int32_t caret_ = 0;
    int32_t sel_from_ = 0, sel_to_ = 0;
    int32_t sel_anchor_ = 0;
    float scroll_ = 0.0f;
    HorizontalAlignment align_ = HorizontalAlignment::LEFT;
    bool editable_ = true;
    bool secret_ = false;
    bool select_all_on_focus_ = false;
    bool mouse_selecting_ = false;
};

}  // namespace qrv
