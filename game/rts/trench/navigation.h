#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "game/rts/trench/finder.h"
#include "game/rts/trench/flow.h"
#include "game/rts/trench/grid.h"
#include "game/rts/trench/ground.h"
#include "game/rts/trench/terrain.h"

namespace qrv::rts::trench {

// Ties the movement library to the RTS screen: owns the one grid and the one path finder, configures
// both from the terrain, and offers the finder's diagnostics and route queries in ground points.
// Motors and groups hold pointers into it, so it must outlive them.
class Navigation {
  public:
    const Terrain* terrain = nullptr;
    Grid grid;
    Finder finder;

    Navigation() = default;
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    void configure(const Terrain& ground);

    FindMode last_mode() const { return finder.last_mode; }
    std::int64_t last_expanded() const { return finder.expanded; }
    std::int64_t last_usec() const { return finder.last_usec; }
    const std::deque<Finder::Route>& routes() const { return finder.cache; }
    const std::vector<std::unique_ptr<Flow::Field>>& fields() const { return finder.flow.fields; }

    // Ground points from `from` (not included) to `to`; empty when there is no way. `shared` and
    // `limit` are accepted for callers that pass them and are not read.
    std::vector<Ground> route(Ground from, Ground to, bool weighted = true, bool shared = false,
                              int limit = 100000);
    std::vector<Ground> points(Ground from, const Path& codes, Ground to) const;
};

}  // namespace qrv::rts::trench
