/*
 * Builds a circle as one piece at the transform's origin, with its radius scaled by that
 * transform.
 */
#include "engine/physics/circle_shape2d.h"

namespace qrv {

void CircleShape2D::set_radius(float radius) {
    radius_ = radius;
    emit_changed();
}

void CircleShape2D::build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const {
    ShapePiece::append_circle(out, xform.origin, ShapePiece::scaled_radius(xform, radius_));
}

}  // namespace qrv
