/*
 * Implements the inverses, aiming, parent-frame rotation and scaling, blending and tolerant
 * comparison of Transform3D, leaving matrix work to Basis and handling the origin beside it.
 */
#include "engine/core/transform3d.h"

#include <cmath>

namespace qrv {

Transform3D Transform3D::inverse() const {
    Basis t = basis.transposed();
    // Undoing B·v + o means B⁻¹·(v − o), hence the negated origin taken through the inverted
    // basis.
    return {t, t.xform(-origin)};
}

Transform3D Transform3D::affine_inverse() const {
    if (basis.determinant() == 0.0f) return {};
    Basis inv = basis.inverse();
    return {inv, inv.xform(-origin)};
}

Transform3D Transform3D::looking_at(Vector3 target, Vector3 up, bool use_model_front) const {
    Vector3 dir = target - origin;
    // The squared cross product is sin² of the angle between the directions, so 1e-12 refuses
    // angles within about 1e-6 radians of parallel or opposite.
    if (dir.length_squared() == 0.0f || up.normalized().cross(dir.normalized()).length_squared() < 1e-12f)
        return *this;
    return {Basis::looking_at(dir, up, use_model_front), origin};
}

Transform3D Transform3D::rotated(Vector3 axis, float angle) const {
    Basis r(axis, angle);
    return {r * basis, r.xform(origin)};
}

Transform3D Transform3D::scaled(Vector3 s) const {
    return {Basis::from_scale(s) * basis, origin * s};
}

Transform3D Transform3D::interpolate_with(const Transform3D& to, float weight) const {
    return {basis.slerp(to.basis, weight), origin.lerp(to.origin, weight)};
}

bool Transform3D::is_equal_approx(const Transform3D& o, float eps) const {
    return basis.is_equal_approx(o.basis, eps) && std::fabs(origin.x - o.origin.x) <= eps &&
           std::fabs(origin.y - o.origin.y) <= eps && std::fabs(origin.z - o.origin.z) <= eps;
}

}  // namespace qrv
