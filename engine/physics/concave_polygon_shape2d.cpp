/*
 * Stores end points in pairs, places each pair as an edge piece and bounds the points with a box;
 * set_segments signals the change to whoever uses the shape.
 */
#include "engine/physics/concave_polygon_shape2d.h"

namespace qrv {

void ConcavePolygonShape2D::set_segments(std::vector<Vector2> segments) {
    segments_ = std::move(segments);
    emit_changed();
}

void ConcavePolygonShape2D::build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const {
    // The i + 1 bound drops an odd last point: five points give two edges.
    for (size_t i = 0; i + 1 < segments_.size(); i += 2)
        ShapePiece::append_edge(out, xform.xform(segments_[i]), xform.xform(segments_[i + 1]));
}

Rect2 ConcavePolygonShape2D::get_rect() const {
    if (segments_.empty()) return {};
    Rect2 r{segments_[0], {}};
    for (const Vector2& p : segments_)
        r = r.expand(p);
    return r;
}

}  // namespace qrv
