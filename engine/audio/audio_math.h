#pragma once
// Level arithmetic shared by the players and the mixer: decibels and the 2D distance fall-off.
namespace qrv {

// 20·log10(linear). 0 (or anything below) is −∞ dB; NaN stays NaN.
float linear_to_db(float linear);
// 10^(db / 20). −∞ gives 0; NaN gives 0 so a bad level silences a sound instead of poisoning the mix.
float db_to_linear(float db);
// Gain of a sound `distance` away from the listener: (1 − distance / max_distance)^attenuation inside the
// range, 0 at and beyond it. max_distance below 1 (or NaN) counts as 1; a negative exponent as 0, NaN as 1.
float attenuation_2d(float distance, float max_distance, float attenuation);

}  // namespace qrv
