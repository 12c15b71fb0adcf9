#pragma once

#include <cstdint>
#include <vector>

#include "game/rts/trench/direction.h"

namespace qrv::rts::trench {

// The path finder's answer to a soldier: what to do and, for FOLLOW, the steps to walk.
struct [[nodiscard]] RequestResult {
    enum class Code : std::int8_t {
        STRAIGHT = -1,  // walk straight to the goal point
        NO_WAY = 0,
        FOLLOW = 1,
        DEFERRED = 2,  // the real answer comes through apply_request later
    };

    Code code = Code::NO_WAY;
    Path dirs;
};

}  // namespace qrv::rts::trench
