#pragma once
// A flat box: a filled rounded rectangle with per-side borders, an optional soft shadow and the
// content margins that keep a control's content off the frame. It turns into one untextured
// triangle mesh, so every box of a screen batches with the others. Straight edges stay sharp
// (pixel-art UI); only the rounded corners get a one-pixel soft edge.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv {

class CanvasItem;

enum Side : uint8_t { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };
enum Corner : uint8_t {
    CORNER_TOP_LEFT = 0,
    CORNER_TOP_RIGHT = 1,
    CORNER_BOTTOM_RIGHT = 2,
    CORNER_BOTTOM_LEFT = 3
};

class StyleBoxFlat {
  public:
    struct Mesh {
        std::vector<Vector2> points;
        std::vector<Color> colors;
        std::vector<int32_t> indices;
        bool empty() const { return indices.empty(); }
    };

    static constexpr int32_t MAX_BORDER = 1024;
    static constexpr int32_t MAX_RADIUS = 1024;
    static constexpr int32_t MAX_CORNER_DETAIL = 20;

    StyleBoxFlat() = default;
    // A fill with a uniform border and corner radius; the content margins follow the border.
    StyleBoxFlat(const Color& bg, const Color& border = {0, 0, 0, 0}, int32_t border_width = 0,
                 int32_t corner_radius = 0);

    void set_bg_color(const Color& c) { bg_color_ = c; }
    const Color& get_bg_color() const { return bg_color_; }
    void set_draw_center(bool draw) { draw_center_ = draw; }
    bool is_draw_center_enabled() const { return draw_center_; }

    // Widths are whole pixels, clamped to 0..MAX_BORDER.
    void set_border_width(Side side, int32_t width);
    void set_border_width_all(int32_t width);
    int32_t get_border_width(Side side) const { return border_[side]; }
    void set_border_color(const Color& c) { border_color_ = c; }
    const Color& get_border_color() const { return border_color_; }

    void set_corner_radius(Corner corner, int32_t radius);
    void set_corner_radius_all(int32_t radius);
    int32_t get_corner_radius(Corner corner) const { return radius_[corner]; }
    // Segments per rounded corner (1..MAX_CORNER_DETAIL).
    void set_corner_detail(int32_t detail);
    int32_t get_corner_detail() const { return corner_detail_; }
    // Soft edge on the rounded corners.
    void set_anti_aliased(bool aa) { anti_aliased_ = aa; }
    bool is_anti_aliased() const { return anti_aliased_; }

    // Grows the drawn box past the control's rectangle (not the content area). Non-finite is 0.
    void set_expand_margin(Side side, float margin);
    void set_expand_margin_all(float margin);
    float get_expand_margin(Side side) const { return expand_[side]; }

    // A negative content margin means "the border width of that side".
    void set_content_margin(Side side, float margin);
    void set_content_margin_all(float margin);
    float get_content_margin(Side side) const { return content_[side]; }
    // The margin actually used on a side.
    float get_margin(Side side) const;
    // The space the margins take: (left + right, top + bottom).
    Vector2 get_minimum_size() const;
    Rect2 get_content_rect(const Rect2& rect) const;

    void set_shadow_color(const Color& c) { shadow_color_ = c; }
    const Color& get_shadow_color() const { return shadow_color_; }
    void set_shadow_size(int32_t size);
    int32_t get_shadow_size() const { return shadow_size_; }
    void set_shadow_offset(Vector2 offset) { shadow_offset_ = offset.is_finite() ? offset : Vector2{}; }
    Vector2 get_shadow_offset() const { return shadow_offset_; }

    // The triangles of the box drawn over `rect` (shadow, then fill, then border). Empty for a
    // rectangle that is not finite or has no area.
    Mesh build_mesh(const Rect2& rect) const;
    // Records the box into the item (only while it draws).
    void draw(CanvasItem& item, const Rect2& rect) const;

    std::shared_ptr<StyleBoxFlat> duplicate() const { return std::make_shared<StyleBoxFlat>(*this); }

  private:
    Color bg_color_{0.6f, 0.6f, 0.6f, 1.0f};
    Color border_color_{0.8f, 0.8f, 0.8f, 1.0f};
    Color shadow_color_{0, 0, 0, 0.6f};
    std::array<int32_t, 4> border_{0, 0, 0, 0};
    std::array<int32_t, 4> radius_{0, 0, 0, 0};
    std::array<float, 4> expand_{0, 0, 0, 0};
    std::array<float, 4> content_{-1, -1, -1, -1};
    Vector2 shadow_offset_;
    int32_t shadow_size_ = 0;
    int32_t corner_detail_ = 8;
    bool draw_center_ = true;
    bool anti_aliased_ = true;
};

using StyleBoxRef = std::shared_ptr<StyleBoxFlat>;

}  // namespace qrv
