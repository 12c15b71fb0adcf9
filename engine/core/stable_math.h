#pragma once
// Transcendental functions built only from IEEE-754 +, -, *, / and the exact frexp/floor, so they give
// the same bits on every platform and C library (std::log and std::cos may differ in the last bit
// between libms, which is enough to split two peers' worlds). Accuracy is within a few units in the
// last place; speed is secondary. The build forbids FMA contraction, which these rely on.
namespace qrv {

// Natural logarithm: NaN below 0 (and for NaN), -inf at 0, +inf at +inf.
double stable_log(double x);

// e^x: NaN for NaN, +inf above about 709.78, 0 far below -745, the subnormals between rounded once.
double stable_exp(double x);

// sin(2π·t) and cos(2π·t) of an angle in turns; exact at multiples of a quarter turn.
double stable_sin_turns(double t);
double stable_cos_turns(double t);

// The same for radians (the angle is first turned into turns, which rounds once).
double stable_sin(double radians);
double stable_cos(double radians);

inline constexpr double STABLE_PI = 3.141592653589793238462643383279502884;
inline constexpr double STABLE_TAU = 6.283185307179586476925286766559005768;

}  // namespace qrv
