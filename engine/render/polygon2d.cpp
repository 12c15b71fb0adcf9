/*
 * Turns points, optional texture coordinates and optional vertex colours into one filled polygon.
 * Setters only store a value and ask for a redraw; list lengths are compared in _draw, so points,
 * coordinates and colours can be set in any order.
 */
#include "engine/render/polygon2d.h"

#include <cmath>

namespace qrv {

Polygon2D::Polygon2D() = default;
Polygon2D::Polygon2D(std::string name) : Node2D(std::move(name)) {}

void Polygon2D::set_polygon(std::vector<Vector2> points) {
    polygon_ = std::move(points);
    queue_redraw();
}

void Polygon2D::set_uv(std::vector<Vector2> uv) {
    uv_ = std::move(uv);
    queue_redraw();
}

void Polygon2D::set_vertex_colors(std::vector<Color> colors) {
    vertex_colors_ = std::move(colors);
    queue_redraw();
}

void Polygon2D::set_color(const Color& c) {
    color_ = c;
    queue_redraw();
}

void Polygon2D::set_texture(TextureRef texture) {
    texture_ = std::move(texture);
    queue_redraw();
}

void Polygon2D::set_offset(Vector2 v) {
    // A non-finite value is dropped and the old one kept, since it would spread into every point.
    if (!v.is_finite()) return;
    offset_ = v;
    queue_redraw();
}

void Polygon2D::set_texture_offset(Vector2 v) {
    if (!v.is_finite()) return;
    texture_offset_ = v;
    queue_redraw();
}

void Polygon2D::set_texture_scale(Vector2 v) {
    if (!v.is_finite()) return;
    texture_scale_ = v;
    queue_redraw();
}

void Polygon2D::set_texture_rotation(float radians) {
    if (!std::isfinite(radians)) return;
    texture_rotation_ = radians;
    queue_redraw();
}

void Polygon2D::set_antialiased(bool on) {
    antialiased_ = on;
    queue_redraw();
}

Rect2 Polygon2D::get_polygon_rect() const {
    if (polygon_.empty()) return {};
    // Starts from the first point, as an empty rectangle at the origin would pull the origin into
    // the box.
    Rect2 r{polygon_[0] + offset_, {}};
    for (const Vector2& p : polygon_)
        r = r.expand(p + offset_);
    return r;
}

void Polygon2D::_draw() {
    if (polygon_.size() < 3) return;
    std::vector<Vector2> points(polygon_.size());
    for (size_t i = 0; i < polygon_.size(); ++i)
        points[i] = polygon_[i] + offset_;
    std::vector<Vector2> uvs;
    if (texture_) {
        const Vector2 ts = texture_->get_sizev();
        // Guards the divisions below; otherwise uvs stays empty.
        if (ts.x > 0 && ts.y > 0) {
            uvs.resize(points.size());
            // A list of any other length is ignored whole. Pixels become fractions: x 16 on a 64
            // wide texture gives 0.25.
            if (uv_.size() == points.size()) {
                for (size_t i = 0; i < points.size(); ++i)
                    uvs[i] = uv_[i] / ts;
            } else {
                // Texture space: the point, scaled, rotated and moved by the texture's own transform.
                const Transform2D tex = Transform2D(texture_rotation_, texture_scale_, 0.0f, {}) *
                                        Transform2D::translation(texture_offset_);
                // Uses polygon_ without offset_, so the picture travels with the shape. With
                // texture offset (8, 0), scale 2 and no rotation, point (0, 0) samples pixel 16.
                for (size_t i = 0; i < points.size(); ++i)
                    uvs[i] = tex.xform(polygon_[i]) / ts;
            }
        }
    }
    std::vector<Color> colors;
    if (vertex_colors_.size() == points.size()) {
        colors.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            colors[i] = vertex_colors_[i] * color_;
    } else {
        // Keeps colors non-empty, which colors.front() below relies on.
        colors.push_back(color_);
    }
    draw_polygon(points, colors, uvs, texture_);
    if (antialiased_) {
        std::vector<Vector2> ring = points;
        // Repeats the first point to close the outline.
        ring.push_back(points.front());
        draw_polyline(ring, colors.front(), 1.0f, true);
    }
}

}  // namespace qrv
