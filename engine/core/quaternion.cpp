/*
 * Builds, reads and blends rotations held as quaternions. Euler angles go through Basis in both
 * directions, while axis-angle input is converted directly. xform(), get_axis(), get_angle(),
 * angle_to() and slerp() assume unit length and do not check it, so scaled or summed quaternions
 * need normalized() first. A quaternion and its negation are the same rotation, which angle_to()
 * and slerp() allow for.
 */
#include "engine/core/quaternion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/basis.h"

namespace qrv {

namespace {

Vector3 cross(Vector3 a, Vector3 b) {
    return a.cross(b);
}

}  // namespace

// Returning early leaves the member defaults, which are the identity. Dividing the sine by len
// normalises the axis in the same step.
Quaternion::Quaternion(Vector3 axis, float angle) {
    float len = axis.length();
    if (len == 0.0f || !std::isfinite(len)) return;
    float s = std::sin(angle * 0.5f) / len;
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(angle * 0.5f);
}

// Negating all three axes flips the sign of the determinant, which leaves a proper rotation. Each
// branch then solves first for a component that is not small, so s stays well away from 0 as a
// divisor. A half turn about x has diagonal (1, -1, -1) and trace -1, so the second branch gives s
// = 4, x = 1 and w = 0.
Quaternion::Quaternion(const Basis& basis) {
    Basis b = basis.orthonormalized();
    if (b.determinant() < 0.0f) b = b * Basis::from_scale({-1, -1, -1});
    const Vector3* m = b.rows;
    float trace = m[0].x + m[1].y + m[2].z;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        w = 0.25f * s;
        x = (m[2].y - m[1].z) / s;
        y = (m[0].z - m[2].x) / s;
        z = (m[1].x - m[0].y) / s;
    } else if (m[0].x > m[1].y && m[0].x > m[2].z) {
        float s = std::sqrt(1.0f + m[0].x - m[1].y - m[2].z) * 2.0f;
        w = (m[2].y - m[1].z) / s;
        x = 0.25f * s;
        y = (m[0].y + m[1].x) / s;
        z = (m[0].z + m[2].x) / s;
    } else if (m[1].y > m[2].z) {
        float s = std::sqrt(1.0f + m[1].y - m[0].x - m[2].z) * 2.0f;
        w = (m[0].z - m[2].x) / s;
        x = (m[0].y + m[1].x) / s;
        y = 0.25f * s;
        z = (m[1].z + m[2].y) / s;
    } else {
        float s = std::sqrt(1.0f + m[2].z - m[0].x - m[1].y) * 2.0f;
        w = (m[1].x - m[0].y) / s;
        x = (m[0].z + m[2].x) / s;
        y = (m[1].z + m[2].y) / s;
        z = 0.25f * s;
    }
    *this = normalized();
}

Quaternion Quaternion::from_euler(Vector3 euler, EulerOrder order) {
    return Quaternion(Basis::from_euler(euler, order));
}

Quaternion Quaternion::from_euler(Vector3 euler) {
    return from_euler(euler, EulerOrder::YXZ);
}

float Quaternion::length() const {
    return std::sqrt(length_squared());
}

Quaternion Quaternion::normalized() const {
    float l = length();
    if (l == 0.0f || !std::isfinite(l)) return {};
    return *this * (1.0f / l);
}

bool Quaternion::is_normalized() const {
    return std::fabs(length_squared() - 1.0f) < 1e-4f;
}

// Equals q * v * conjugate(q) with two cross products. A quarter turn about z takes (1, 0, 0) to
// (0, 1, 0): t is (0, 1.414, 0), t * w adds (0, 1, 0) and the last term adds (-1, 0, 0).
Vector3 Quaternion::xform(Vector3 v) const {
    Vector3 u{x, y, z};
    Vector3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

Vector3 Quaternion::get_euler(EulerOrder order) const {
    return Basis(*this).get_euler(order);
}

Vector3 Quaternion::get_euler() const {
    return get_euler(EulerOrder::YXZ);
}

Vector3 Quaternion::get_axis() const {
    float s2 = 1.0f - w * w;
    // Near the identity the sine is almost 0 and the axis undefined, so the tiny raw vector comes
    // back without unit length.
    if (s2 <= 1e-12f) return {x, y, z};
    float r = 1.0f / std::sqrt(s2);
    return {x * r, y * r, z * r};
}

// Ranges from 0 to 2π: w = -0.5 gives 240 degrees, not the shorter 120. The clamp stops rounding
// from making acos return NaN.
float Quaternion::get_angle() const {
    return 2.0f * std::acos(std::clamp(w, -1.0f, 1.0f));
}

// Squaring the dot product drops its sign, so the result lies in 0 to π; a dot of 0.7071 gives 90
// degrees.
float Quaternion::angle_to(const Quaternion& to) const {
    float d = dot(to);
    return std::acos(std::clamp(d * d * 2.0f - 1.0f, -1.0f, 1.0f));
}

Quaternion Quaternion::slerp(const Quaternion& to, float weight) const {
    Quaternion target = to;
    float c = dot(to);
    // Negating the target keeps its rotation but picks the shorter arc.
    if (c < 0.0f) {
        c = -c;
        target = -to;
    }
    // Here sin(theta) is too close to 0 to divide by.
    if (c > 0.9995f) return (*this + (target - *this) * weight).normalized();
    float theta = std::acos(std::clamp(c, -1.0f, 1.0f));
    float s = std::sin(theta);
    float a = std::sin((1.0f - weight) * theta) / s;
    float b = std::sin(weight * theta) / s;
    return (*this * a + target * b).normalized();
}

// Compares components, so a quaternion and its negation count as different.
bool Quaternion::is_equal_approx(const Quaternion& q, float eps) const {
    return std::fabs(x - q.x) <= eps && std::fabs(y - q.y) <= eps && std::fabs(z - q.z) <= eps &&
           std::fabs(w - q.w) <= eps;
}

bool Quaternion::is_finite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

}  // namespace qrv
