#pragma once
// Rotation quaternion (x, y, z imaginary, w real). For drawing and 3D posing; the trigonometry comes
// from the C library, so values are not meant to be compared bit for bit between machines.
#include "engine/core/vector3.h"

namespace qrv {

struct Basis;
enum class EulerOrder;

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // A turn of `angle` radians about `axis` (normalised here; a zero axis gives the identity).
    Quaternion(Vector3 axis, float angle);
    // The rotation part of a basis (its scale removed; a mirroring basis is read without its mirror).
    explicit Quaternion(const Basis& basis);
    static Quaternion from_euler(Vector3 euler, EulerOrder order);
    static Quaternion from_euler(Vector3 euler);  // YXZ, as the engine's nodes use

    constexpr bool operator==(const Quaternion&) const = default;
    constexpr Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    constexpr Quaternion operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Quaternion operator+(const Quaternion& q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
    constexpr Quaternion operator-(const Quaternion& q) const { return {x - q.x, y - q.y, z - q.z, w - q.w}; }
    constexpr Quaternion operator-() const { return {-x, -y, -z, -w}; }

    constexpr float dot(const Quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    constexpr float length_squared() const { return dot(*this); }
    float length() const;
    Quaternion normalized() const;
    bool is_normalized() const;
    // The conjugate, which undoes a unit quaternion's rotation.
    constexpr Quaternion inverse() const { return {-x, -y, -z, w}; }
    Vector3 xform(Vector3 v) const;
    Vector3 get_euler(EulerOrder order) const;
    Vector3 get_euler() const;  // YXZ
    Vector3 get_axis() const;
    float get_angle() const;
    // The angle of the rotation that takes this one to `to`.
    float angle_to(const Quaternion& to) const;
    // Along the shorter arc, at constant speed; nearly equal rotations are blended linearly.
    Quaternion slerp(const Quaternion& to, float weight) const;
    bool is_equal_approx(const Quaternion& q, float eps = 1e-5f) const;
    bool is_finite() const;
};

}  // namespace qrv
