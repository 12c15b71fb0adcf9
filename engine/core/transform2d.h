/*
 * Builds, composes, applies and inverts 2D affine transforms. Points go through xform, which adds
 * the origin, while directions go through basis_xform, which leaves it out. The inverse mappings
 * compute affine_inverse anew on each call, so code that maps many points back should keep the
 * inverse and reuse it.
 */
#pragma once
#include <cmath>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv {

// 2D affine transform stored as three columns: the images of the x and y axes and the origin.
struct Transform2D {
    Vector2 x{1.0f, 0.0f};
    Vector2 y{0.0f, 1.0f};
    Vector2 origin;

    constexpr Transform2D() = default;
    constexpr Transform2D(Vector2 x_, Vector2 y_, Vector2 o) : x(x_), y(y_), origin(o) {}
    Transform2D(float rotation, Vector2 position) {
        float c = std::cos(rotation), s = std::sin(rotation);
        x = {c, s};
        y = {-s, c};
        origin = position;
    }
    Transform2D(float rotation, Vector2 scale, float skew, Vector2 position) {
        float c = std::cos(rotation), s = std::sin(rotation);
        x = Vector2{c, s} * scale.x;
        // Skew turns the y axis alone; at 0 the two axes are perpendicular.
        y = Vector2{-std::sin(rotation + skew), std::cos(rotation + skew)} * scale.y;
        origin = position;
    }
    static constexpr Transform2D translation(Vector2 p) { return {{1, 0}, {0, 1}, p}; }
    static constexpr Transform2D scaling(Vector2 s) { return {{s.x, 0}, {0, s.y}, {}}; }

    constexpr bool operator==(const Transform2D&) const = default;

    constexpr Vector2 basis_xform(Vector2 v) const { return x * v.x + y * v.y; }
    constexpr Vector2 xform(Vector2 v) const { return basis_xform(v) + origin; }
    constexpr float determinant() const { return x.x * y.y - x.y * y.x; }
    Vector2 basis_xform_inv(Vector2 v) const { return affine_inverse().basis_xform(v); }
    Vector2 xform_inv(Vector2 v) const { return affine_inverse().xform(v); }
    // Gives the axis-aligned box around the four mapped corners, so a unit square turned by 45
    // degrees comes back about 1.41 on a side.
    Rect2 xform(const Rect2& r) const {
        Vector2 a = xform(r.position);
        Rect2 out{a, {}};
        out = out.expand(xform(r.position + Vector2{r.size.x, 0}));
        out = out.expand(xform(r.position + Vector2{0, r.size.y}));
        return out.expand(xform(r.end()));
    }

    // The right operand acts first: (a * b).xform(v) matches a.xform(b.xform(v)) up to rounding.
    constexpr Transform2D operator*(const Transform2D& o) const {
        return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)};
    }
    constexpr Transform2D& operator*=(const Transform2D& o) { return *this = *this * o; }

    Transform2D affine_inverse() const {
        float det = determinant();
        // A singular basis, such as one with a zero scale, gives the identity, and xform_inv then
        // returns its input unchanged.
        if (det == 0.0f) return {};
        float idet = 1.0f / det;
        Vector2 ix{y.y * idet, -x.y * idet};
        Vector2 iy{-y.x * idet, x.x * idet};
        Transform2D inv{ix, iy, {}};
        // The columns have to be set first, because the origin is taken through them. With scale 2
        // and origin (4, 0) the inverse has scale 0.5 and origin (-2, 0), which sends (4, 0) back
        // to 0.
        inv.origin = -inv.basis_xform(origin);
        return inv;
    }
    float get_rotation() const { return std::atan2(x.y, x.x); }
    Vector2 get_scale() const {
        // Lengths lose the sign, so a mirror is reported on y: scaling by (-1, 1) reads back as
        // scale (1, -1) with a rotation of π.
        float sign = determinant() < 0.0f ? -1.0f : 1.0f;
        return {x.length(), sign * y.length()};
    }
    constexpr Vector2 get_origin() const { return origin; }
    // Applied after this transform (in parent space).
    Transform2D translated(Vector2 offset) const { return {x, y, origin + offset}; }
    Transform2D scaled(Vector2 s) const { return {x * s, y * s, origin * s}; }
    Transform2D rotated(float a) const { return Transform2D(a, Vector2{}) * *this; }
    // Applied before this transform (in local space).
    Transform2D translated_local(Vector2 offset) const { return {x, y, xform(offset)}; }
    Transform2D scaled_local(Vector2 s) const { return {x * s.x, y * s.y, origin}; }
    bool is_finite() const { return x.is_finite() && y.is_finite() && origin.is_finite(); }
};

}  // namespace qrv
