/*
 * Validates and stores triangle arrays, then emits changed so that listeners see the finished
 * mesh.
 */
#include "engine/render/mesh2d.h"

namespace qrv {

bool Mesh2D::set_arrays(std::vector<Vector2> points, std::vector<Vector2> uvs, std::vector<Color> colors,
                        std::vector<int32_t> indices) {
    if (!uvs.empty() && uvs.size() != points.size()) return false;
    if (!colors.empty() && colors.size() != points.size()) return false;
    // Without indices 6 points pass and 7 fail; with indices only their count matters, so 4 points
    // and 6 indices make a quad.
    if (indices.empty() ? points.size() % 3 != 0 : indices.size() % 3 != 0) return false;
    for (const Vector2& p : points)
        if (!p.is_finite()) return false;
    for (const Vector2& p : uvs)
        if (!p.is_finite()) return false;
    for (const Color& c : colors)
        if (!c.is_finite()) return false;
    for (int32_t i : indices)
        if (i < 0 || size_t(i) >= points.size()) return false;
    // Storing starts only after every check has passed, so a refusal leaves the old arrays whole.
    points_ = std::move(points);
    uvs_ = std::move(uvs);
    colors_ = std::move(colors);
    indices_ = std::move(indices);
    changed.emit();
    return true;
}

void Mesh2D::clear() {
    points_.clear();
    uvs_.clear();
    colors_.clear();
    indices_.clear();
    changed.emit();
}

Rect2 Mesh2D::get_aabb() const {
    if (points_.empty()) return {};
    // Starting from the first point keeps the origin out of the box.
    Rect2 r{points_[0], {}};
    for (const Vector2& p : points_)
        r = r.expand(p);
    return r;
}

}  // namespace qrv
