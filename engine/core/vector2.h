/*
 * Supplies small 2D value types: a float vector with the geometry that movement code needs, an
 * int32 vector for whole-number coordinates, and a hash so the latter can key unordered
 * containers. Operations return new values; only compound assignment and the writable index change
 * the object in place. Conversion from integer to float must be spelled out, and no conversion
 * back is offered.
 */
#pragma once
// Float32 2D vector. Peers compute positions with it, so every operation is plain float arithmetic:
// no doubles in between, no fused multiply-add (the build forbids contraction).
#include <cmath>
#include <cstdint>

namespace qrv {

// Declared early because the converting constructor takes it by reference; that constructor's body
// has to wait until Vector2i is complete.
struct Vector2i;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    explicit Vector2(const Vector2i& v);

    // Only declared here, since the type is still incomplete inside its own body; the values
    // follow the struct.
    static const Vector2 ZERO;
    static const Vector2 ONE;
    static const Vector2 LEFT, RIGHT, UP, DOWN;

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(Vector2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vector2 operator/(Vector2 o) const { return {x / o.x, y / o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vector2& operator*=(Vector2 o) { x *= o.x; y *= o.y; return *this; }
    constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
    constexpr bool operator==(const Vector2&) const = default;
    // Index 0 selects x and any other index selects y, without a range check.
    constexpr float operator[](int i) const { return i == 0 ? x : y; }
    constexpr float& operator[](int i) { return i == 0 ? x : y; }

    constexpr float dot(Vector2 o) const { return x * o.x + y * o.y; }
    // Positive when o lies clockwise on screen from this vector: RIGHT.cross(DOWN) is 1 * 1 - 0 *
    // 0 = 1.
    constexpr float cross(Vector2 o) const { return x * o.y - y * o.x; }
    constexpr float length_squared() const { return x * x + y * y; }
    float length() const { return std::sqrt(x * x + y * y); }
    float distance_to(Vector2 o) const { return (o - *this).length(); }
    constexpr float distance_squared_to(Vector2 o) const { return (o - *this).length_squared(); }
    // Angle from +x, clockwise on screen because y points down.
    float angle() const { return std::atan2(y, x); }
    // Signed turn from this vector to o. Neither needs unit length, because cross and dot scale by
    // the same factor; RIGHT to DOWN gives atan2(1, 0), a quarter turn.
    float angle_to(Vector2 o) const { return std::atan2(cross(o), dot(o)); }
    float angle_to_point(Vector2 p) const { return (p - *this).angle(); }
    static Vector2 from_angle(float a) { return {std::cos(a), std::sin(a)}; }

    Vector2 normalized() const {
        float l = length_squared();
        // Avoids 0 / 0, so a zero vector stays zero instead of turning into NaN.
        if (l == 0.0f) return {};
        l = std::sqrt(l);
        return {x / l, y / l};
    }
    // Tests the squared length to save a root, so the length itself may be off by only about 5e-5.
    bool is_normalized() const { return std::fabs(length_squared() - 1.0f) < 1e-4f; }
    Vector2 direction_to(Vector2 o) const { return (o - *this).normalized(); }
    Vector2 rotated(float a) const {
        float s = std::sin(a), c = std::cos(a);
        return {x * c - y * s, x * s + y * c};
    }
    // Quarter turn counterclockwise on screen: RIGHT (1, 0) becomes (0, -1), which is UP.
    constexpr Vector2 orthogonal() const { return {y, -x}; }
    // The weight is not clamped, so values outside 0 to 1 extrapolate.
    constexpr Vector2 lerp(Vector2 to, float w) const { return {x + (to.x - x) * w, y + (to.y - y) * w}; }
    Vector2 move_toward(Vector2 to, float delta) const {
        Vector2 d = to - *this;
        float l = d.length();
        // Returning the target itself prevents overshoot and makes arrival exact: with delta 3,
        // (0, 0) moves to (3, 0) on its way to (10, 0), while (8, 0) lands on (10, 0). The 1e-6
        // test keeps the division away from a zero length.
        return (l <= delta || l < 1e-6f) ? to : *this + d / l * delta;
    }
    Vector2 limit_length(float max_len = 1.0f) const {
        float l = length();
        // Only ever shortens for a non-negative limit: (3, 4) limited to 2.5 becomes (1.5, 2).
        return (l > 0.0f && max_len < l) ? *this / l * max_len : *this;
    }
    Vector2 abs() const { return {std::fabs(x), std::fabs(y)}; }
    Vector2 floor() const { return {std::floor(x), std::floor(y)}; }
    Vector2 ceil() const { return {std::ceil(x), std::ceil(y)}; }
    Vector2 round() const { return {std::round(x), std::round(y)}; }
    Vector2 sign() const { return {x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f), y > 0 ? 1.0f : (y < 0 ? -1.0f : 0.0f)}; }
    Vector2 clamp(Vector2 lo, Vector2 hi) const {
        return {x < lo.x ? lo.x : (x > hi.x ? hi.x : x), y < lo.y ? lo.y : (y > hi.y ? hi.y : y)};
    }
    // The target direction need not be unit length, but it must not be zero.
    Vector2 project(Vector2 on) const { return on * (dot(on) / on.length_squared()); }
    // Removes the component along the unit normal n.
    constexpr Vector2 slide(Vector2 n) const { return *this - n * dot(n); }
    // Keeps the part along n and flips the rest, so n must be unit length. bounce negates this:
    // (1, 1) against n = (0, -1) reflects to (-1, 1) and bounces to (1, -1).
    constexpr Vector2 reflect(Vector2 n) const { return n * (2.0f * dot(n)) - *this; }
    constexpr Vector2 bounce(Vector2 n) const { return -reflect(n); }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
    bool is_equal_approx(Vector2 o, float eps = 1e-5f) const {
        // The tolerance is absolute up to magnitude 1 and relative beyond it: at x = 1000 it is
        // 0.01.
        return std::fabs(x - o.x) <= eps * std::fmax(1.0f, std::fabs(x)) &&
               std::fabs(y - o.y) <= eps * std::fmax(1.0f, std::fabs(y));
    }
    bool is_zero_approx() const { return std::fabs(x) < 1e-5f && std::fabs(y) < 1e-5f; }
};

inline constexpr Vector2 operator*(float s, Vector2 v) { return {v.x * s, v.y * s}; }

inline const Vector2 Vector2::ZERO{0.0f, 0.0f};
inline const Vector2 Vector2::ONE{1.0f, 1.0f};
inline const Vector2 Vector2::LEFT{-1.0f, 0.0f};
inline const Vector2 Vector2::RIGHT{1.0f, 0.0f};
inline const Vector2 Vector2::UP{0.0f, -1.0f};
inline const Vector2 Vector2::DOWN{0.0f, 1.0f};

struct Vector2i {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Vector2i() = default;
    constexpr Vector2i(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    constexpr Vector2i operator+(Vector2i o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2i operator-(Vector2i o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2i operator*(int32_t s) const { return {x * s, y * s}; }
    constexpr Vector2i operator-() const { return {-x, -y}; }
    constexpr Vector2i& operator+=(Vector2i o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2i& operator-=(Vector2i o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vector2i&) const = default;
    constexpr auto operator<=>(const Vector2i&) const = default;
    // Widened before multiplying, since 50000 squared already exceeds int32.
    constexpr int64_t length_squared() const { return int64_t(x) * x + int64_t(y) * y; }
};

inline Vector2::Vector2(const Vector2i& v) : x(float(v.x)), y(float(v.y)) {}

struct Vector2iHash {
    size_t operator()(Vector2i v) const noexcept {
        // Casting through uint32_t stops a negative y from sign-extending over the x half: (0, -1)
        // packs to 0x00000000FFFFFFFF.
        uint64_t k = (uint64_t(uint32_t(v.x)) << 32) | uint32_t(v.y);
        // The shifts fold high bits into the low ones that hash tables use. Each step is
        // reversible, so distinct vectors keep distinct 64-bit values.
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return size_t(k);
    }
};

}  // namespace qrv
