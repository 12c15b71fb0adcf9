/*
 * Reports whether a hand sample's time, offsets and angles are all finite numbers.
 */
#include "game/rig/hand_sample.h"

#include <cmath>

namespace qrv::rig {

bool HandSample::is_finite() const {
    return std::isfinite(time) && near_hand.is_finite() && std::isfinite(item_angle) &&
           forearms.is_finite() && far_hand.is_finite();
}

}  // namespace qrv::rig
