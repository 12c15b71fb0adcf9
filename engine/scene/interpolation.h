#pragma once
// Linear blends of the value kinds that tweens and animation tracks move. Weights outside 0..1
// extrapolate (the overshooting transitions rely on that).
#include <cmath>
#include <cstdint>

#include "engine/core/color.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"

namespace qrv {

inline double lerp_value(double a, double b, double w) {
    return a + (b - a) * w;
}
inline float lerp_value(float a, float b, double w) {
    return a + (b - a) * float(w);
}
inline int64_t lerp_value(int64_t a, int64_t b, double w) {
    double v = double(a) + (double(b) - double(a)) * w;
    if (!(v > -9.2e18 && v < 9.2e18)) return w < 0.5 ? a : b;
    return int64_t(std::llround(v));
}
inline int lerp_value(int a, int b, double w) {
    double v = double(a) + (double(b) - double(a)) * w;
    if (!(v > -2.1e9 && v < 2.1e9)) return w < 0.5 ? a : b;
    return int(std::lround(v));
}
inline Vector2 lerp_value(Vector2 a, Vector2 b, double w) {
    return a.lerp(b, float(w));
}
inline Vector3 lerp_value(Vector3 a, Vector3 b, double w) {
    return a.lerp(b, float(w));
}
inline Color lerp_value(const Color& a, const Color& b, double w) {
    return a.lerp(b, float(w));
}
// Numbers (an int meeting a real blends as reals), vectors, colours and rectangles blend; other kinds
// hold `a` until the weight reaches 1.
Variant lerp_value(const Variant& a, const Variant& b, double w);
// Any other type with + - and * by a scalar.
template <class T>
T lerp_value(const T& a, const T& b, double w) {
    return a + (b - a) * w;
}

inline double add_value(double a, double b) {
    return a + b;
}
inline float add_value(float a, float b) {
    return a + b;
}
inline Color add_value(const Color& a, const Color& b) {
    return a + b;
}
// Numbers, vectors and colours add; for other kinds the result is `b`.
Variant add_value(const Variant& a, const Variant& b);
template <class T>
T add_value(const T& a, const T& b) {
    return a + b;
}

}  // namespace qrv
