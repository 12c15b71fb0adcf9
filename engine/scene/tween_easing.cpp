/*
 * Turns linear progress into a blend weight with pure functions that keep no state. ease first
 * settles the two ends and NaN, then builds the four ease types from one "in" formula per
 * transition by mirroring, halving and joining it. ease_curve is a separate path that takes its
 * shape from a single signed number.
 */
#include "engine/scene/tween_easing.h"

#include <algorithm>
#include <cmath>

namespace qrv {

namespace {

constexpr double PI = 3.14159265358979323846;

// Each curve as "in" on 0..1; out and the mixes are built from it.
double ease_in(TransitionType trans, double t) {
    switch (trans) {
        case TransitionType::LINEAR:
            return t;
        case TransitionType::SINE:
            return 1.0 - std::cos(t * PI / 2.0);
        case TransitionType::QUAD:
            return t * t;
        case TransitionType::CUBIC:
            return t * t * t;
        case TransitionType::QUART:
            return t * t * t * t;
        case TransitionType::QUINT:
            return t * t * t * t * t;
        case TransitionType::EXPO:
            // The power alone gives about 0.001 at t = 0, so zero is pinned; OUT_IN reaches it at
            // its midpoint.
            return t == 0.0 ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0));
        case TransitionType::CIRC:
            return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
        case TransitionType::BACK: {
            const double s = 1.70158;
            // Negative early on: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088.
            return t * t * ((s + 1.0) * t - s);
        }
        case TransitionType::ELASTIC: {
            if (t == 0.0 || t == 1.0) return t;
            const double p = 0.3, s = p / 4.0;
            double u = t - 1.0;
            return -(std::pow(2.0, 10.0 * u) * std::sin((u - s) * (2.0 * PI) / p));
        }
        case TransitionType::BOUNCE: {
            // in = 1 - out(1 - t)
            double u = 1.0 - t, out;
            // Four parabolas that meet at height 1. For t = 0.5, u = 0.5 takes the second: out =
            // 0.765625, so the result is 0.234375.
            if (u < 1.0 / 2.75) {
                out = 7.5625 * u * u;
            } else if (u < 2.0 / 2.75) {
                u -= 1.5 / 2.75;
                out = 7.5625 * u * u + 0.75;
            } else if (u < 2.5 / 2.75) {
                u -= 2.25 / 2.75;
                out = 7.5625 * u * u + 0.9375;
            } else {
                u -= 2.625 / 2.75;
                out = 7.5625 * u * u + 0.984375;
            }
            return 1.0 - out;
        }
    }
    return t;
}

double ease_out(TransitionType trans, double t) {
    // The "in" curve turned by half a circle: QUAD at 0.25 gives 1 - 0.75 * 0.75 = 0.4375.
    return 1.0 - ease_in(trans, 1.0 - t);
}

}  // namespace

double ease(TransitionType trans, EaseType ease_type, double t) {
    if (!(t > 0.0)) return 0.0;  // also NaN
    if (t >= 1.0) return 1.0;
    switch (ease_type) {
        case EaseType::IN:
            return ease_in(trans, t);
        case EaseType::OUT:
            return ease_out(trans, t);
        case EaseType::IN_OUT:
            // Each half runs a full curve at double speed and half height. QUAD gives 0.125 at
            // 0.25 and 0.875 at 0.75.
            return t < 0.5 ? ease_in(trans, 2.0 * t) / 2.0 : 0.5 + ease_out(trans, 2.0 * t - 1.0) / 2.0;
        case EaseType::OUT_IN:
            return t < 0.5 ? ease_out(trans, 2.0 * t) / 2.0 : 0.5 + ease_in(trans, 2.0 * t - 1.0) / 2.0;
    }
    return t;
}

double ease_curve(double t, double curve) {
    if (!(t > 0.0)) t = 0.0;
    if (t > 1.0) t = 1.0;
    if (!std::isfinite(curve)) return t;
    // At t = 0.5 a curve of 2 gives 0.25, and 0.5 gives 1 - 0.5^2 = 0.75.
    if (curve > 0.0) return curve < 1.0 ? 1.0 - std::pow(1.0 - t, 1.0 / curve) : std::pow(t, curve);
    if (curve < 0.0) {
        if (t < 0.5) return std::pow(t * 2.0, -curve) * 0.5;
        return (1.0 - std::pow(1.0 - (t - 0.5) * 2.0, -curve)) * 0.5 + 0.5;
    }
    // Only a curve of 0 gets here, and it stays at 0 even for t = 1.
    return 0.0;
}

}  // namespace qrv
