/*
 * Holds a segment's two end points, tells the shape's users when either moves, and builds a single
 * edge piece from them.
 */
#include "engine/physics/segment_shape2d.h"

namespace qrv {

void SegmentShape2D::set_a(Vector2 a) {
    a_ = a;
    emit_changed();
}

void SegmentShape2D::set_b(Vector2 b) {
    b_ = b;
    emit_changed();
}

void SegmentShape2D::build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const {
    ShapePiece::append_edge(out, xform.xform(a_), xform.xform(b_));
}

}  // namespace qrv
