/*
 * Provides a float 3D vector whose operations work component by component and return new values,
 * apart from compound assignment and the writable index.
 */
#pragma once
#include <cmath>

namespace qrv {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(Vector3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
    // Indices 0 and 1 select x and y; anything else selects z, without a range check.
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float dot(Vector3 o) const { return x * o.x + y * o.y + z * o.z; }
    // Order matters, as swapping the operands negates the result: (1, 0, 0) cross (0, 1, 0) is (0,
    // 0, 1). Parallel vectors give zero.
    constexpr Vector3 cross(Vector3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    constexpr float length_squared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(length_squared()); }
    float distance_to(Vector3 o) const { return (o - *this).length(); }
    Vector3 normalized() const {
        // A zero length returns the zero vector, because dividing by it would produce NaN
        // components.
        float l = length();
        return l == 0.0f ? Vector3{} : Vector3{x / l, y / l, z / l};
    }
    // The weight is not clamped: 0.5 gives the midpoint, and 2 goes as far beyond the target
    // again.
    constexpr Vector3 lerp(Vector3 to, float w) const {
        return {x + (to.x - x) * w, y + (to.y - y) * w, z + (to.z - z) * w};
    }
    // A single NaN or infinite component is enough to fail.
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

}  // namespace qrv
