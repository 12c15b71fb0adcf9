#pragma once
// Transition curves in the usual easing-equation family. ease(t) maps progress 0..1 to a blend
// weight; BACK and ELASTIC overshoot outside 0..1 on the way.
namespace qrv {

enum class TransitionType { LINEAR, SINE, QUINT, QUART, QUAD, EXPO, ELASTIC, CUBIC, CIRC, BOUNCE, BACK };
enum class EaseType { IN, OUT, IN_OUT, OUT_IN };

// Weight for progress `t` (clamped to 0..1); ease(x, y, 0) = 0 and ease(x, y, 1) = 1 for every curve.
double ease(TransitionType trans, EaseType ease_type, double t);

}  // namespace qrv
