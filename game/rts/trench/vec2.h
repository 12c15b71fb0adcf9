#pragma once

#include <cmath>

namespace qrv::rts::trench {

// A world point or vector of the movement library. Components are 32-bit floats and every operator
// works in 32-bit arithmetic, so positions advance identically on every machine.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float k) const { return {x * k, y * k}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;

    bool finite() const { return std::isfinite(x) && std::isfinite(y); }
    // Length in double precision: distances decide arrivals and must not lose the last float bits.
    double length() const {
        const double dx = x;
        const double dy = y;
        return std::sqrt(dx * dx + dy * dy);
    }
    double distance_to(Vec2 o) const { return (o - *this).length(); }
};

}  // namespace qrv::rts::trench
