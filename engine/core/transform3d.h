#pragma once
// 3D affine transform: a basis and an origin.
#include "engine/core/basis.h"
#include "engine/core/vector3.h"

namespace qrv {

struct Transform3D {
    Basis basis;
    Vector3 origin;

    constexpr Transform3D() = default;
    constexpr Transform3D(const Basis& b, Vector3 o) : basis(b), origin(o) {}
    constexpr bool operator==(const Transform3D& o) const { return basis == o.basis && origin == o.origin; }

    constexpr Vector3 xform(Vector3 v) const { return basis.xform(v) + origin; }
    // Exact inverse only for an orthonormal basis (see affine_inverse otherwise).
    constexpr Vector3 xform_inv(Vector3 v) const { return basis.xform_inv(v - origin); }
    constexpr Transform3D operator*(const Transform3D& o) const { return {basis * o.basis, xform(o.origin)}; }
    constexpr Transform3D& operator*=(const Transform3D& o) { return *this = *this * o; }

    // For rotation and translation only (the basis transposed).
    Transform3D inverse() const;
    // For any invertible basis; the identity when it is singular.
    Transform3D affine_inverse() const;
    Transform3D orthonormalized() const { return {basis.orthonormalized(), origin}; }
    // Keeps the origin and turns −z (or +z with use_model_front) toward `target`, a point in the parent's
    // frame; the transform is returned unchanged when the target is the origin or lies straight along `up`.
    Transform3D looking_at(Vector3 target, Vector3 up = {0, 1, 0}, bool use_model_front = false) const;
    // Applied after this transform (in the parent's frame).
    Transform3D translated(Vector3 offset) const { return {basis, origin + offset}; }
    Transform3D rotated(Vector3 axis, float angle) const;
    Transform3D scaled(Vector3 s) const;
    // Applied before this transform (in its own frame).
    Transform3D translated_local(Vector3 offset) const { return {basis, origin + basis.xform(offset)}; }
    Transform3D rotated_local(Vector3 axis, float angle) const {
        return {basis.rotated_local(axis, angle), origin};
    }
    Transform3D scaled_local(Vector3 s) const { return {basis.scaled_local(s), origin}; }
    // Rotation along the shorter arc, scale and origin linearly.
    Transform3D interpolate_with(const Transform3D& to, float weight) const;
    bool is_equal_approx(const Transform3D& o, float eps = 1e-5f) const;
    bool is_finite() const { return basis.is_finite() && origin.is_finite(); }
};

}  // namespace qrv
