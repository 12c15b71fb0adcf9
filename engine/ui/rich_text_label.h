#pragma once
// Text with simple markup, wrapped to the label's width: [b]bold[/b], [color=#rrggbb]…[/color]
// (or a colour name), [font_size=N]…[/font_size], [center]/[right]…, and tables:
// [table=N][cell]…[/cell]…[/table] fill N columns row by row; [cell expand=R] gives a column a
// share R of the free width (when every column has one, the widths follow the shares alone).
// [lb] and [rb] write "[" and "]"; a tag it does not know is shown as text. Content taller than
// the label scrolls (wheel, bar) unless fit_content makes the label as tall as its content.
// Theme: `default_color`, `normal_font`, `bold_font`, `normal_font_size`, `line_separation`,
// `table_h_separation`, `table_v_separation`, `normal` style.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/font.h"
#include "engine/ui/control.h"

namespace qrv {

class ScrollBar;

class RichTextLabel : public Control {
  public:
    // One piece of laid-out text: where its baseline starts, in content space (before scrolling).
    struct Piece {
        std::string text;
        Vector2 position;
        float width = 0.0f;
        int32_t size = 0;
        Color color;
        bool bold = false;
    };

    explicit RichTextLabel(std::string text = {});
    ~RichTextLabel() override;
    std::string_view get_class() const override { return "RichTextLabel"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    void set_text(std::string bbcode);
    const std::string& get_text() const { return text_; }
    void append_text(std::string_view bbcode);
    void clear();
    // The text without markup (cells separated by tabs, rows and paragraphs by line breaks).
    std::string get_parsed_text() const;
    void set_fit_content(bool fit);
    bool is_fit_content_enabled() const { return fit_content_; }
    void set_scroll_active(bool active);
    float get_content_height() const;
    int32_t get_line_count() const;
    const std::vector<Piece>& get_pieces() const;
    ScrollBar* get_v_scroll_bar() const { return bar_; }

    Vector2 get_minimum_size() const override;

  protected:
    void _draw() override;
    void _gui_input(InputEvent& event) override;
    void _notification(int what) override;
    std::string accessible_text() const override { return get_parsed_text(); }

  private:
    struct Style {
        bool bold = false;
        bool has_color = false;
        Color color;
        int32_t size = 0;  // 0: the theme's
    };
    struct Run {
        std::string text;
        Style style;
    };
    struct Paragraph {
        std::vector<Run> runs;
        HorizontalAlignment align = HorizontalAlignment::LEFT;
    };
    struct Cell {
        std::vector<Paragraph> paragraphs;
        float expand = 0.0f;
    };
    struct Table {
        int32_t columns = 1;
        std::vector<Cell> cells;
    };
    struct Block {
        bool is_table = false;
        Paragraph paragraph;
        Table table;
    };

    void parse();
    void layout() const;
    float layout_paragraph(const Paragraph& p, float x, float y, float width, std::vector<Piece>* out,
                           int32_t* lines) const;
    float natural_width(const Paragraph& p) const;
    float longest_word(const Paragraph& p) const;
    const Font* font_for(const Style& s) const;
    int32_t size_for(const Style& s) const;
    Rect2 content_rect() const;
    void update_bar();

    std::string text_;
    std::vector<Block> blocks_;
    ScrollBar* bar_ = nullptr;
    bool fit_content_ = false;
    bool scroll_active_ = true;

    mutable bool dirty_ = true;
    mutable float laid_width_ = -1.0f;
    mutable std::vector<Piece> pieces_;
    mutable float height_ = 0.0f;
    mutable int32_t lines_ = 0;
};

}  // namespace qrv
