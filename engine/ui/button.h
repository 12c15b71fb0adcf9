#pragma once
// A push or toggle button with a caption (one line per '\n') and/or an icon, drawn with the style
// of its state: `normal`, `hover`, `pressed`, `hover_pressed`, `disabled`, and `focus` over them
// while it has the keyboard focus. A flat button draws no state style. The theme constant
// `icon_max_width` (0: none) scales larger icons down, keeping their shape.
#include <string>

#include "engine/render/texture2d.h"
#include "engine/ui/base_button.h"
#include "engine/ui/text_layout.h"

namespace qrv {

class Button : public BaseButton {
  public:
    enum class IconAlignment : uint8_t { LEFT, CENTER, RIGHT };

    explicit Button(std::string text = {});
    std::string_view get_class() const override { return "Button"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    void set_text(std::string text);
    const std::string& get_text() const { return text_; }
    void set_icon(TextureRef icon);
    const TextureRef& get_icon() const { return icon_; }
    void set_flat(bool flat);
    bool is_flat() const { return flat_; }
    void set_text_alignment(HorizontalAlignment a);
    HorizontalAlignment get_text_alignment() const { return align_; }
    void set_icon_alignment(IconAlignment a);
    // The icon scales to the button's height (keeping its shape) instead of keeping its pixels.
    void set_expand_icon(bool expand);
    // The caption does not widen the button; it is cut at the edge.
    void set_clip_text(bool clip);
    bool get_clip_text() const { return clip_text_; }
    void set_text_overrun_behavior(TextOverrunBehavior b);

    Vector2 get_minimum_size() const override;

  protected:
    void _draw() override;
    std::string accessible_text() const override { return text_; }
    // The state's style and font colour names ("hover", "font_hover_color"...).
    StyleBoxRef state_style() const;
    Color state_font_color() const;
    Color state_icon_color() const;
    // Room the subclass needs at the left and right of the content (check boxes, arrows).
    virtual float extra_left() const { return 0.0f; }
    virtual float extra_right() const { return 0.0f; }
    // Draws the caption and icon inside `content`.
    void draw_content(const Rect2& content);

  private:
    Vector2 text_size() const;
    Vector2 icon_size() const;

    std::string text_;
    TextureRef icon_;
    HorizontalAlignment align_ = HorizontalAlignment::CENTER;
    IconAlignment icon_align_ = IconAlignment::LEFT;
    TextOverrunBehavior overrun_ = TextOverrunBehavior::TRIM_NONE;
    bool flat_ = false;
    bool expand_icon_ = false;
    bool clip_text_ = false;
};

}  // namespace qrv
