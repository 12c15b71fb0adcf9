#pragma once
// Text: one or more lines, wrapped or not, aligned in the label's rectangle, cut with an ellipsis
// when asked, with an outline. Theme: `font`, `font_size`, `font_color`, `font_outline_color`,
// `outline_size`, `line_spacing` and the `normal` style. Takes no pointer input by default.
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/ui/control.h"
#include "engine/ui/text_layout.h"

namespace qrv {

enum class VerticalAlignment : uint8_t { TOP, CENTER, BOTTOM };

class Label : public Control {
  public:
    explicit Label(std::string text = {});
    std::string_view get_class() const override { return "Label"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    void set_text(std::string text);
    const std::string& get_text() const { return text_; }
    void set_horizontal_alignment(HorizontalAlignment a);
    HorizontalAlignment get_horizontal_alignment() const { return h_align_; }
    void set_vertical_alignment(VerticalAlignment a);
    VerticalAlignment get_vertical_alignment() const { return v_align_; }
    // With wrapping on, the label's minimum width is 1 and its minimum height the wrapped lines'.
    void set_autowrap_mode(AutowrapMode mode);
    AutowrapMode get_autowrap_mode() const { return autowrap_; }
    // With trimming (or clipping) on, the label may be narrower than its text.
    void set_text_overrun_behavior(TextOverrunBehavior b);
    TextOverrunBehavior get_text_overrun_behavior() const { return overrun_; }
    // Text outside the label's rectangle is not drawn (and the label may be narrower than it).
    void set_clip_text(bool clip);
    bool is_clipping_text() const { return clip_text_; }
    void set_uppercase(bool upper);
    // At most this many lines show (-1: all); with trimming on, the last shown line ends in "…"
    // when lines are left out.
    void set_max_lines_visible(int32_t lines);
    int32_t get_max_lines_visible() const { return max_lines_; }

    // The lines as they show at the current size.
    const std::vector<std::string>& get_shown_lines() const;
    int32_t get_line_count() const;
    float get_line_height() const;

    Vector2 get_minimum_size() const override;

  protected:
    void _draw() override;
    void _notification(int what) override;
    std::string accessible_text() const override { return text_; }

  private:
    void changed();
    void layout() const;
    Rect2 content_rect() const;

    std::string text_;
    HorizontalAlignment h_align_ = HorizontalAlignment::LEFT;
    VerticalAlignment v_align_ = VerticalAlignment::TOP;
    AutowrapMode autowrap_ = AutowrapMode::OFF;
    TextOverrunBehavior overrun_ = TextOverrunBehavior::TRIM_NONE;
    bool clip_text_ = false;
    bool uppercase_ = false;
    int32_t max_lines_ = -1;

    mutable bool dirty_ = true;
    mutable float laid_width_ = -1.0f;
    mutable std::vector<std::string> all_lines_;  // before trimming and the line limit
    mutable std::vector<std::string> shown_;
    mutable float widest_ = 0.0f;
};

}  // namespace qrv
