/*
 * Stores a box's size and hands out its four corners as one convex piece.
 */
#include "engine/physics/rectangle_shape2d.h"

namespace qrv {

void RectangleShape2D::set_size(Vector2 size) {
    size_ = size;
    emit_changed();
}

void RectangleShape2D::build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const {
    // abs() keeps the corner order when a size component is negative.
    Vector2 h = size_.abs() * 0.5f;
    ShapePiece::append_convex(out, {xform.xform({-h.x, -h.y}), xform.xform({h.x, -h.y}),
                                    xform.xform({h.x, h.y}), xform.xform({-h.x, h.y})});
}

}  // namespace qrv
