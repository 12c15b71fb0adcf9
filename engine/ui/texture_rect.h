#pragma once
// A picture in a rectangle: its size can set the control's minimum (expand mode) and it can be
// scaled, tiled, kept at its pixels, or fitted keeping its shape (stretch mode). Pixel art stays
// sharp: the canvas samples nearest unless the item asks for linear filtering.
#include <string>

#include "engine/render/texture2d.h"
#include "engine/ui/control.h"

namespace qrv {

class TextureRect : public Control {
  public:
    enum class ExpandMode : uint8_t {
        KEEP_SIZE,               // minimum = the picture's size
        IGNORE_SIZE,             // no minimum from the picture
        FIT_WIDTH,               // minimum width from the height, keeping the shape
        FIT_WIDTH_PROPORTIONAL,  // the same, as a proportion
        FIT_HEIGHT,
        FIT_HEIGHT_PROPORTIONAL,
    };
    enum class StretchMode : uint8_t {
        SCALE,
        TILE,
        KEEP,
        KEEP_CENTERED,
        KEEP_ASPECT,
        KEEP_ASPECT_CENTERED,
        KEEP_ASPECT_COVERED,
    };

    explicit TextureRect(std::string name = {});
    std::string_view get_class() const override { return "TextureRect"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    void set_texture(TextureRef texture);
    const TextureRef& get_texture() const { return texture_; }
    void set_expand_mode(ExpandMode mode);
    ExpandMode get_expand_mode() const { return expand_; }
    void set_stretch_mode(StretchMode mode);
    StretchMode get_stretch_mode() const { return stretch_; }
    void set_flip_h(bool flip);
    void set_flip_v(bool flip);
    // Where the picture lands (local) and which part of it shows (texture pixels).
    void get_draw_rects(Rect2& dest, Rect2& source) const;

    Vector2 get_minimum_size() const override;

  protected:
    void _draw() override;

  private:
    TextureRef texture_;
    Vector2i drawn_size_;
    ExpandMode expand_ = ExpandMode::KEEP_SIZE;
    StretchMode stretch_ = StretchMode::SCALE;
    bool flip_h_ = false;
    bool flip_v_ = false;
};

}  // namespace qrv
