/*
 * Advances the run-cycle phase with distance, counts down a trip, and clears both on reset.
 */
#include "game/combat/fighter_movement.h"

#include <algorithm>
#include <cmath>

namespace qrv::combat {

void FighterMovement::advance_stride(float distance, float rate) {
    const float next = std::fmod(stride + distance * rate, STRIDE_CYCLE);
    // A step back below 0 or a non-finite result restarts the phase at 0.
    stride = std::isfinite(next) && next >= 0.0f ? next : 0.0f;
}

bool FighterMovement::stumble(float delta) {
    // The negated test also treats NaN as no trip.
    if (!(stumble_left > 0.0f)) return false;
    stumble_left = std::max(0.0f, stumble_left - delta);
    return true;
}

void FighterMovement::reset(float side) {
    face(side);
    stride = 0.0f;
    stumble_left = 0.0f;
}

}  // namespace qrv::combat
