#pragma once
// One row of the hand-authored reload, throw and prone machine-gun tables: where the hands and the
// held item are at one time while the body keeps its stance. Frame space of the sheets (x right,
// y down, the soldier facing right); absolute angles in degrees, clockwise on screen.
#include <cstdint>

#include "engine/core/vector2.h"

namespace qrv::rig {

struct HandSample {
    // What the far hand's offset is measured from.
    enum class FarFrom : uint8_t {
        ITEM,      // from the near hand, in the item's frame (turned by the item angle)
        SHOULDER,  // from the stance's far shoulder point, unturned
    };

    double time = 0.0;
    Vector2 near_hand;  // offset from the stance's near shoulder point
    float item_angle = 0;
    Vector2 forearms;  // absolute angles: x the near forearm, y the far one
    Vector2 far_hand;
    FarFrom far_from = FarFrom::ITEM;

    bool is_finite() const;
};

}  // namespace qrv::rig
