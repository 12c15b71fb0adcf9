/*
 * Stateless functions that convert levels between decibels and linear gain and work out distance
 * fall-off, settling NaN and out-of-range input before the arithmetic.
 */
#include "engine/audio/audio_math.h"

#include <cmath>
#include <limits>

namespace qrv {

float linear_to_db(float linear) {
    if (std::isnan(linear)) return linear;
    if (linear <= 0.0f) return -std::numeric_limits<float>::infinity();
    return 20.0f * std::log10(linear);
}

float db_to_linear(float db) {
    if (std::isnan(db)) return 0.0f;
    return std::pow(10.0f, db / 20.0f);
}

float attenuation_2d(float distance, float max_distance, float attenuation) {
    // The negated test also catches NaN, which counts as infinitely far and so silent; a negative
    // distance counts as 0.
    if (!(distance >= 0.0f)) distance = std::isnan(distance) ? std::numeric_limits<float>::infinity() : 0.0f;
    if (!(max_distance >= 1.0f)) max_distance = 1.0f;
    if (std::isnan(attenuation)) attenuation = 1.0f;
    if (attenuation < 0.0f) attenuation = 0.0f;
    if (distance >= max_distance) return 0.0f;
    return std::pow(1.0f - distance / max_distance, attenuation);
}

}  // namespace qrv
