#pragma once
// A filled polygon (simple, concave allowed), plain or textured. Texture coordinates are in
// texture pixels; without them, a point p samples the texture at
// rotate(texture_rotation) * scale(texture_scale) * (p + texture_offset).
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/node2d.h"

namespace qrv {

class Polygon2D : public Node2D {
  public:
    Polygon2D();
    explicit Polygon2D(std::string name);
    std::string_view get_class() const override { return "Polygon2D"; }

    void set_polygon(std::vector<Vector2> points);
    const std::vector<Vector2>& get_polygon() const { return polygon_; }
    // One per point (in texture pixels), or empty.
    void set_uv(std::vector<Vector2> uv);
    const std::vector<Vector2>& get_uv() const { return uv_; }
    // One per point, or empty for the plain colour.
    void set_vertex_colors(std::vector<Color> colors);
    const std::vector<Color>& get_vertex_colors() const { return vertex_colors_; }
    void set_color(const Color& c);
    const Color& get_color() const { return color_; }
    void set_texture(TextureRef texture);
    const TextureRef& get_texture() const { return texture_; }
    // Moves every point (the outline stays where it is relative to the texture).
    void set_offset(Vector2 offset);
    Vector2 get_offset() const { return offset_; }
    void set_texture_offset(Vector2 v);
    Vector2 get_texture_offset() const { return texture_offset_; }
    void set_texture_scale(Vector2 v);
    Vector2 get_texture_scale() const { return texture_scale_; }
    void set_texture_rotation(float radians);
    float get_texture_rotation() const { return texture_rotation_; }
    void set_antialiased(bool on);
    bool is_antialiased() const { return antialiased_; }

    // Bounding box of the points (offset included), in the node's space.
    Rect2 get_polygon_rect() const;

  protected:
    void _draw() override;

  private:
    std::vector<Vector2> polygon_;
    std::vector<Vector2> uv_;
    std::vector<Color> vertex_colors_;
    Color color_;
    TextureRef texture_;
    Vector2 offset_;
    Vector2 texture_offset_;
    Vector2 texture_scale_{1, 1};
    float texture_rotation_ = 0.0f;
    bool antialiased_ = false;
};

}  // namespace qrv
