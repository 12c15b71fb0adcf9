/*
 * Turns a capsule into a box between two circles, or one circle when its straight part vanishes,
 * and computes its local bounds.
 */
#include "engine/physics/capsule_shape2d.h"

#include <algorithm>

namespace qrv {

void CapsuleShape2D::set_radius(float radius) {
    radius_ = radius;
    emit_changed();
}

void CapsuleShape2D::set_height(float height) {
    height_ = height;
    emit_changed();
}

void CapsuleShape2D::build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const {
    float r = ShapePiece::scaled_radius(xform, radius_);
    // A capsule shorter than its two caps is a circle.
    float half_spine = std::max(0.0f, height_ * 0.5f - radius_);
    // Half the distance between the cap centres: radius 10 and height 30 give 5, so the centres
    // lie at -5 and 5 and the ends at -15 and 15.
    Vector2 top = xform.xform({0.0f, -half_spine});
    Vector2 bottom = xform.xform({0.0f, half_spine});
    // Coinciding centres would leave the box without a usable direction or length.
    if (top.distance_to(bottom) < ShapePiece::MIN_FEATURE_PX) {
        ShapePiece::append_circle(out, xform.origin, r);
        return;
    }
    Vector2 across = (bottom - top).normalized().orthogonal() * r;
    ShapePiece::append_convex(out, {top - across, top + across, bottom + across, bottom - across});
    ShapePiece::append_circle(out, top, r);
    ShapePiece::append_circle(out, bottom, r);
}

Rect2 CapsuleShape2D::get_rect() const {
    // Matches build_pieces: a height below two radii counts as a full circle.
    float h = std::max(height_, radius_ * 2.0f);
    return {{-radius_, -h * 0.5f}, {radius_ * 2.0f, h}};
}

}  // namespace qrv
