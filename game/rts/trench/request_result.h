#pragma once

#include <cstdint>
#include <vector>

namespace qrv::rts::trench {

// The path finder's answer to a soldier: what to do and, for FOLLOW, the direction codes to walk.
struct [[nodiscard]] RequestResult {
    static constexpr int STRAIGHT = -1;  // walk straight to the goal point
    static constexpr int NO_WAY = 0;
    static constexpr int FOLLOW = 1;
    static constexpr int DEFERRED = 2;  // the real answer comes through apply_request later

    int code = NO_WAY;
    std::vector<std::uint8_t> dirs;
};

}  // namespace qrv::rts::trench
