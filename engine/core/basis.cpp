/*
 * Builds 3×3 rotation and scale matrices and takes them apart again. Rotations enter as
 * quaternions, as Euler angles or as a direction to look along; the other methods mostly work on
 * the columns. from_euler and get_euler both go through axes_of, so angles are read back in the
 * order in which they were combined. A zero quaternion, a look direction parallel to up or a
 * singular matrix gives the identity.
 */
#include "engine/core/basis.h"

#include <algorithm>
#include <cmath>

namespace qrv {

namespace {

// Row 0 keeps its identity value from the default constructor. A positive angle turns y toward z.
Basis rotation_x(float a) {
    float c = std::cos(a), s = std::sin(a);
    Basis b;
    b.rows[1] = {0, c, -s};
    b.rows[2] = {0, s, c};
    return b;
}

// A positive angle turns z toward x, which is why the minus sign sits in the lower row here.
Basis rotation_y(float a) {
    float c = std::cos(a), s = std::sin(a);
    Basis b;
    b.rows[0] = {c, 0, s};
    b.rows[2] = {-s, 0, c};
    return b;
}

Basis rotation_z(float a) {
    float c = std::cos(a), s = std::sin(a);
    Basis b;
    b.rows[0] = {c, -s, 0};
    b.rows[1] = {s, c, 0};
    return b;
}

// Axis numbers (0 = x, 1 = y, 2 = z) of the left, middle and right factor of the product.
struct Axes {
    int i, j, k;
    float parity;  // +1 for the cyclic orders XYZ, YZX, ZXY
};

Axes axes_of(EulerOrder order) {
    switch (order) {
        case EulerOrder::XYZ:
            return {0, 1, 2, 1.0f};
        case EulerOrder::XZY:
            return {0, 2, 1, -1.0f};
        case EulerOrder::YXZ:
            return {1, 0, 2, -1.0f};
        case EulerOrder::YZX:
            return {1, 2, 0, 1.0f};
        case EulerOrder::ZXY:
            return {2, 0, 1, 1.0f};
        case EulerOrder::ZYX:
            return {2, 1, 0, -1.0f};
    }
    // Reached only by a value outside the enum, which is treated as YXZ.
    return {1, 0, 2, -1.0f};
}

}  // namespace

Basis::Basis(Vector3 axis, float angle) : Basis(Quaternion(axis, angle)) {}

Basis::Basis(const Quaternion& q) {
    float d = q.length_squared();
    if (d == 0.0f || !std::isfinite(d)) return;
    // Dividing by the squared length lets a quaternion of any length give a pure rotation: x 0, y
    // 0, z 2, w 2 has d = 8 and s = 0.25, so zz = wz = 1, a quarter turn about z.
    float s = 2.0f / d;
    float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    rows[0] = {1.0f - (yy + zz), xy - wz, xz + wy};
    rows[1] = {xy + wz, 1.0f - (xx + zz), yz - wx};
    rows[2] = {xz - wy, yz + wx, 1.0f - (xx + yy)};
}

Basis Basis::from_euler(Vector3 euler, EulerOrder order) {
    Basis r[3] = {rotation_x(euler.x), rotation_y(euler.y), rotation_z(euler.z)};
    Axes a = axes_of(order);
    // Angles are picked by axis, not by position, so euler.x is the turn about x in every order.
    return r[a.i] * (r[a.j] * r[a.k]);
}

Basis Basis::looking_at(Vector3 target, Vector3 up, bool use_model_front) {
    Vector3 v_z = target.normalized();
    if (v_z == Vector3{} || !v_z.is_finite()) return {};
    if (!use_model_front) v_z = -v_z;
    Vector3 v_x = up.normalized().cross(v_z);
    // The cross product of two unit vectors is as long as the sine of their angle, so this catches
    // directions within about a millionth of a radian of up or its opposite.
    if (v_x.length_squared() < 1e-12f) return {};
    v_x = v_x.normalized();
    Vector3 v_y = v_z.cross(v_x);
    return Basis(v_x, v_y, v_z);
}

Basis Basis::inverse() const {
    const Vector3* m = rows;
    // The cofactors of the first row serve twice: they give the determinant and form the first
    // column of the inverse.
    float c00 = m[1].y * m[2].z - m[1].z * m[2].y;
    float c01 = m[1].z * m[2].x - m[1].x * m[2].z;
    float c02 = m[1].x * m[2].y - m[1].y * m[2].x;
    float det = m[0].x * c00 + m[0].y * c01 + m[0].z * c02;
    if (det == 0.0f || !std::isfinite(det)) return {};
    float s = 1.0f / det;
    Basis inv;
    inv.rows[0] = Vector3{c00, m[0].z * m[2].y - m[0].y * m[2].z, m[0].y * m[1].z - m[0].z * m[1].y} * s;
    inv.rows[1] = Vector3{c01, m[0].x * m[2].z - m[0].z * m[2].x, m[0].z * m[1].x - m[0].x * m[1].z} * s;
    inv.rows[2] = Vector3{c02, m[0].y * m[2].x - m[0].x * m[2].y, m[0].x * m[1].y - m[0].y * m[1].x} * s;
    return inv;
}

// x keeps its direction, y loses its part along x, and z its parts along both. A mirrored basis
// stays mirrored.
Basis Basis::orthonormalized() const {
    Vector3 x = get_column(0), y = get_column(1), z = get_column(2);
    x = x.normalized();
    y = (y - x * x.dot(y)).normalized();
    z = (z - x * x.dot(z) - y * y.dot(z)).normalized();
    return Basis(x, y, z);
}

bool Basis::is_orthonormal(float eps) const {
    Vector3 x = get_column(0), y = get_column(1), z = get_column(2);
    return std::fabs(x.length_squared() - 1.0f) <= eps && std::fabs(y.length_squared() - 1.0f) <= eps &&
           std::fabs(z.length_squared() - 1.0f) <= eps && std::fabs(x.dot(y)) <= eps &&
           std::fabs(x.dot(z)) <= eps && std::fabs(y.dot(z)) <= eps;
}

// The sign cannot tell which axis was flipped: a scale of (-1, 1, 1) reads back as (-1, -1, -1).
Vector3 Basis::get_scale() const {
    float sign = determinant() < 0.0f ? -1.0f : 1.0f;
    return Vector3{get_column(0).length(), get_column(1).length(), get_column(2).length()} * sign;
}

Vector3 Basis::get_euler(EulerOrder order) const {
    Basis b = orthonormalized();
    Axes a = axes_of(order);
    auto m = [&](int r, int c) { return b.rows[r][c]; };
    // In the product, entry (i, k) is the sine of the middle angle times parity; for YXZ, row 1,
    // column 2 holds -sin(x). Rounding can push it just past 1, where asin would give NaN, hence
    // the clamp.
    float sin_middle = std::clamp(a.parity * m(a.i, a.k), -1.0f, 1.0f);
    float angles[3];
    angles[a.j] = std::asin(sin_middle);
    // Within about 0.03 degrees of a quarter turn both atan2 arguments fade to nearly zero and
    // their ratio is mostly rounding noise.
    if (std::fabs(sin_middle) < 0.9999999f) {
        angles[a.i] = std::atan2(-a.parity * m(a.j, a.k), m(a.k, a.k));
        angles[a.k] = std::atan2(-a.parity * m(a.i, a.j), m(a.i, a.i));
    } else {
        // Gimbal lock: the first and last turns share an axis; put it all in the first.
        angles[a.i] = std::atan2(a.parity * m(a.k, a.j), m(a.j, a.j));
        angles[a.k] = 0.0f;
    }
    return {angles[0], angles[1], angles[2]};
}

Basis Basis::slerp(const Basis& to, float weight) const {
    Quaternion from_q(*this), to_q(to);
    Basis out(from_q.slerp(to_q, weight));
    Vector3 s0{get_column(0).length(), get_column(1).length(), get_column(2).length()};
    Vector3 s1{to.get_column(0).length(), to.get_column(1).length(), to.get_column(2).length()};
    // Scales the columns of the turned basis, along its own axes: lengths 1 and 3 at weight 0.5
    // give 2.
    return out.scaled_local(s0.lerp(s1, weight));
}

// eps is an absolute bound on each entry, so a basis with large scale needs a larger one.
bool Basis::is_equal_approx(const Basis& o, float eps) const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(rows[r][c] - o.rows[r][c]) > eps) return false;
    return true;
}

}  // namespace qrv
