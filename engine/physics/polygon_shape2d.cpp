/*
 * Keeps an outline beside the convex pieces decomposed from it, so build_pieces just transforms
 * stored points. Each new outline is decomposed again before emit_changed runs.
 */
#include "engine/physics/polygon_shape2d.h"

#include "engine/physics/polygon_decomposition.h"

namespace qrv {

PolygonShape2D::PolygonShape2D(std::vector<Vector2> outline) {
    outline_ = std::move(outline);
    pieces_ = physics_geometry::decompose_polygon(outline_);
}

bool PolygonShape2D::set_outline(std::vector<Vector2> outline) {
    outline_ = std::move(outline);
    pieces_ = physics_geometry::decompose_polygon(outline_);
    emit_changed();
    // An outline that yields no pieces is still stored, so get_rect goes on reporting its bounds.
    return !pieces_.empty();
}

void PolygonShape2D::build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const {
    std::vector<Vector2> placed;
    for (const auto& piece : pieces_) {
        placed.clear();
        for (const Vector2& p : piece)
            placed.push_back(xform.xform(p));
        ShapePiece::append_convex(out, placed);
    }
}

Rect2 PolygonShape2D::get_rect() const {
    if (outline_.empty()) return {};
    // Starts from the first point, since a zero rect would pull the origin into the bounds.
    Rect2 r{outline_[0], {}};
    for (const Vector2& p : outline_)
        r = r.expand(p);
    return r;
}

}  // namespace qrv
