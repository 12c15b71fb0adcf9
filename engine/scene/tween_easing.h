#pragma once
// Transition curves in the usual easing-equation family. ease(t) maps progress 0..1 to a blend
// weight; BACK and ELASTIC overshoot outside 0..1 on the way.
namespace qrv {

enum class TransitionType { LINEAR, SINE, QUINT, QUART, QUAD, EXPO, ELASTIC, CUBIC, CIRC, BOUNCE, BACK };
enum class EaseType { IN, OUT, IN_OUT, OUT_IN };

// Weight for progress `t` (clamped to 0..1); ease(x, y, 0) = 0 and ease(x, y, 1) = 1 for every curve.
double ease(TransitionType trans, EaseType ease_type, double t);

// The single-number easing of keyframe transitions: 1 linear, above 1 ease in, 0..1 ease out,
// below 0 ease in and out (the magnitude is the strength), 0 holds at the start.
double ease_curve(double t, double curve);

}  // namespace qrv
