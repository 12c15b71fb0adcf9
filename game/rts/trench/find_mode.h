#pragma once
// How the path finder answered its last request, for tests and the developer overlay.
#include <cstdint>

namespace qrv::rts::trench {

enum class FindMode : std::uint8_t {
    NONE,
    BLOCKED,        // goal outside the interior or on a blocked cell
    UNREACHABLE,    // the goal's field has no way from the start
    DEFERRED,       // over this tick's budget: answered later
    NEAR_DIRECT,    // close and clear: walk straight
    PATH_CACHE,     // a stored route
    LEE_LOCAL,      // a wave between neighbouring cells
    LEE_WAVE,       // a short wave search
    GROUP_WAVE,     // one wave for a whole group
    FIELD_CACHE,    // a stored distance field
    FIELD_BUILD,    // a new distance field
    FIELD_REBUILD,  // a distance field made again from scratch
    FIELD_REPAIR,   // a distance field brought up to date
};

}  // namespace qrv::rts::trench
