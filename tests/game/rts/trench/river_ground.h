#pragma once
// The march's ground: a river across the whole ground at u 2 to 5, crossed by one footbridge two
// cells wide at v -20, with a gentle hill on the far bank so that the march also climbs. Shared by
// the march test and the march benchmark.
#include <cmath>

#include "stub_terrain.h"

namespace qrv::rts::trench::testing {

inline StubTerrain river_ground() {
    StubTerrain t;
    t.block(2, 5, -48, 48);
    t.block(2, 5, -20, -18, false);
    t.height = [](Ground p) {
        const double du = (p.u - 12.0) / 6.0;
        const double dv = (p.v + 8.0) / 6.0;
        return 50.0 + 30.0 * std::exp(-(du * du + dv * dv));
    };
    return t;
}

}  // namespace qrv::rts::trench::testing
