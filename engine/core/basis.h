#pragma once
// 3×3 matrix for 3D rotation and scale, stored as rows; its columns are the images of the x, y and z
// axes. Conventions follow the engine's: right-handed, y up, a camera or a node looks along −z.
#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"

namespace qrv {

// The letters read left to right as the product: YXZ means Ry · Rx · Rz (roll, then pitch, then yaw
// when applied to a vector).
enum class EulerOrder { XYZ, XZY, YXZ, YZX, ZXY, ZYX };

struct Basis {
    Vector3 rows[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    constexpr Basis() = default;
    // From the three columns (axes).
    constexpr Basis(Vector3 x_axis, Vector3 y_axis, Vector3 z_axis)
        : rows{{x_axis.x, y_axis.x, z_axis.x},
               {x_axis.y, y_axis.y, z_axis.y},
               {x_axis.z, y_axis.z, z_axis.z}} {}
    // A turn of `angle` radians about `axis` (normalised here; a zero axis gives the identity).
    Basis(Vector3 axis, float angle);
    explicit Basis(const Quaternion& q);
    static Basis from_euler(Vector3 euler, EulerOrder order = EulerOrder::YXZ);
    static constexpr Basis from_scale(Vector3 s) { return Basis({s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}); }
    // Axes that look along `target` (−z toward it, or +z with use_model_front) with y as near `up` as
    // possible. A zero target, or one parallel to `up`, gives the identity.
    static Basis looking_at(Vector3 target, Vector3 up = {0, 1, 0}, bool use_model_front = false);

    constexpr bool operator==(const Basis& o) const {
        return rows[0] == o.rows[0] && rows[1] == o.rows[1] && rows[2] == o.rows[2];
    }
    constexpr Vector3 get_column(int i) const { return {rows[0][i], rows[1][i], rows[2][i]}; }
    constexpr void set_column(int i, Vector3 v) {
        rows[0][i] = v.x;
        rows[1][i] = v.y;
        rows[2][i] = v.z;
    }

    constexpr Vector3 xform(Vector3 v) const { return {rows[0].dot(v), rows[1].dot(v), rows[2].dot(v)}; }
    // The transpose applied: the inverse for an orthonormal basis.
    constexpr Vector3 xform_inv(Vector3 v) const {
        return {get_column(0).dot(v), get_column(1).dot(v), get_column(2).dot(v)};
    }
    constexpr Basis operator*(const Basis& o) const {
        return Basis(xform(o.get_column(0)), xform(o.get_column(1)), xform(o.get_column(2)));
    }
    constexpr Basis& operator*=(const Basis& o) { return *this = *this * o; }

    constexpr float determinant() const {
        return rows[0].x * (rows[1].y * rows[2].z - rows[2].y * rows[1].z) -
               rows[1].x * (rows[0].y * rows[2].z - rows[2].y * rows[0].z) +
               rows[2].x * (rows[0].y * rows[1].z - rows[1].y * rows[0].z);
    }
    constexpr Basis transposed() const { return Basis(rows[0], rows[1], rows[2]); }
    // The identity when the basis is singular.
    Basis inverse() const;
    // Gram–Schmidt on the columns, x first.
    Basis orthonormalized() const;
    bool is_orthonormal(float eps = 1e-4f) const;
    // Column lengths, all negated when the basis mirrors (negative determinant).
    Vector3 get_scale() const;
    Quaternion get_rotation_quaternion() const { return Quaternion(*this); }
    Vector3 get_euler(EulerOrder order = EulerOrder::YXZ) const;
    // Applied after this basis (in the parent's frame).
    Basis rotated(Vector3 axis, float angle) const { return Basis(axis, angle) * *this; }
    Basis scaled(Vector3 s) const { return from_scale(s) * *this; }
    // Applied before this basis (in its own frame).
    Basis rotated_local(Vector3 axis, float angle) const { return *this * Basis(axis, angle); }
    Basis scaled_local(Vector3 s) const { return *this * from_scale(s); }
    // Rotation along the shorter arc, scale linearly.
    Basis slerp(const Basis& to, float weight) const;
    bool is_equal_approx(const Basis& o, float eps = 1e-5f) const;
    bool is_finite() const { return rows[0].is_finite() && rows[1].is_finite() && rows[2].is_finite(); }
};

}  // namespace qrv
