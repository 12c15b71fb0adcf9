/*
 * Stores the points as given and makes convex pieces of them only in build_pieces, which moves
 * each point by the transform before append_convex sees it. set_point_cloud reduces its input to a
 * hull and then goes through set_points, so both setters signal the change.
 */
#include "engine/physics/convex_polygon_shape2d.h"

#include "engine/core/geometry2d.h"

namespace qrv {

ConvexPolygonShape2D::ConvexPolygonShape2D(std::vector<Vector2> points) : points_(std::move(points)) {}

void ConvexPolygonShape2D::set_points(std::vector<Vector2> points) {
    points_ = std::move(points);
    emit_changed();
}

void ConvexPolygonShape2D::set_point_cloud(const std::vector<Vector2>& cloud) {
    set_points(Geometry2D::convex_hull(cloud));
}

void ConvexPolygonShape2D::build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const {
    std::vector<Vector2> placed;
    placed.reserve(points_.size());
    for (const Vector2& p : points_)
        placed.push_back(xform.xform(p));
    ShapePiece::append_convex(out, placed);
}

Rect2 ConvexPolygonShape2D::get_rect() const {
    if (points_.empty()) return {};
    // Seeded with the first point so that the origin is not drawn in: points at x 5 and 9 span 5
    // to 9.
    Rect2 r{points_[0], {}};
    for (const Vector2& p : points_)
        r = r.expand(p);
    return r;
}

}  // namespace qrv
