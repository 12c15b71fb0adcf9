/*
 * Range-checks an id before indexing the constant tables with it, and derives unlock time and the
 * missing prerequisite from a weapon's place in PROGRESSION.
 */
#include "game/models/gear.h"

#include <algorithm>

namespace qrv::models {

int64_t Gear::order_position(int64_t id) {
    for (size_t i = 0; i < PROGRESSION.size(); ++i) {
        if (Gear::id(PROGRESSION[i]) == id) return static_cast<int64_t>(i);
    }
    return -1;
}

std::string_view Gear::clip_family(int64_t id) {
    if (!is_weapon(id)) return {};
    return CLIPS[static_cast<size_t>(GRIPS[static_cast<size_t>(id)])];
}

std::string_view Gear::build_scene(int64_t id) {
    if (!is_building(id)) return {};
    return BUILD_SCENES[static_cast<size_t>(id - Gear::id(BAGS))];
}

int64_t Gear::unlock_time(int64_t id) {
    const int64_t position = order_position(id);
    if (position < 0) return 0;
    // Places 0 and 1 both open at 0; ENFIELD at place 2 opens at 30 and VICKERS at place 8 at 210.
    return std::max<int64_t>(0, position - 1) * UNLOCK_INTERVAL;
}

int64_t Gear::missing_previous(int64_t id, int64_t owned_mask) {
    const int64_t position = order_position(id);
    // Catches both an id outside the order and SPADE, which has no predecessor.
    if (position <= 0) return -1;
    const Weapon previous = PROGRESSION[static_cast<size_t>(position - 1)];
    return (owned_mask & bit(previous)) != 0 ? -1 : Gear::id(previous);
}

}  // namespace qrv::models
