/*
 * Notifies the colliders in users_ when a shape's geometry changes, and tests two placed shapes
 * against each other by comparing their convex pieces pair by pair.
 */
#include "engine/physics/shape2d.h"

#include <cmath>

#include "engine/physics/collision_geometry.h"
#include "engine/physics/collision_object2d.h"
#include "engine/physics/physics_units.h"

namespace qrv {

Shape2D::~Shape2D() = default;

void Shape2D::emit_changed() {
    // Copy: a user may drop the shape while rebuilding.
    std::vector<CollisionObject2D*> users = users_;
    for (CollisionObject2D* user : users)
        user->on_shape_changed(this);
}

bool Shape2D::collide(const Transform2D& xform, const Shape2D& other, const Transform2D& other_xform,
                      float margin) const {
    // NaN compares false with everything, so `margin < 0.0f` alone would let it through.
    if (!xform.is_finite() || !other_xform.is_finite() || !std::isfinite(margin) || margin < 0.0f)
        return false;
    std::vector<ShapePiece> mine, theirs;
    build_pieces(xform, mine);
    other.build_pieces(other_xform, theirs);
    // The pieces are already placed: both sit in one frame.
    const b2Transform identity{b2Vec2{0.0f, 0.0f}, b2Rot{0.0f}};
    // The first pair that meets settles the answer. The pieces are in metres, so the pixel margin
    // is converted to match.
    for (const ShapePiece& a : mine)
        for (const ShapePiece& b : theirs)
            if (collision_geometry::overlap(a.shape(), identity, b.shape(), identity, px_to_m(margin)))
                return true;
    return false;
}

}  // namespace qrv
