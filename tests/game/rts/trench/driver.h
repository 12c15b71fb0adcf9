/*
 * Runs soldiers and formations without a screen, over a stub terrain that a test can hand in. The
 * navigation has to be configured first, as start() does, because spawning and ordering convert
 * positions through its grid and pass on its finder. Orders for several buckets are spread
 * sideways and then handled one bucket at a time, ending in a reused formation, a single move or a
 * new formation. Repeated calls of step() then carry the orders out until idle() holds.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "game/rts/trench/formation.h"
#include "game/rts/trench/ground.h"
#include "game/rts/trench/infantry.h"
#include "game/rts/trench/navigation.h"
#include "stub_terrain.h"

namespace qrv::rts::trench::testing {

// Drives the movement library headless, the way the RTS screen does: soldiers placed on the ground,
// orders split into formations and single moves, and the fixed simulation step that runs the
// finder, then every formation, then every motor.
class Driver {
  public:
    // Members are destroyed from the bottom up: the groups go before the soldiers they name, and
    // the soldiers before the navigation and the terrain.
    StubTerrain terrain;
    Navigation navigation;
    std::vector<std::unique_ptr<Infantry>> units;
    std::vector<std::unique_ptr<Formation>> groups;
    int group_serial = 0;
    int sim_ticks = 0;

    explicit Driver(StubTerrain ground = {}) : terrain(std::move(ground)) {}
    // Without copy or move the navigation keeps its address, which matters to the soldiers and
    // formations configured with its finder.
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Leaving the screen breaks every mutual reference before anything is freed.
    ~Driver() {
        for (auto& g : groups)
            g->dispose();
        for (auto& u : units)
            u->dispose();
        // The finder and the grid outlive the soldiers and groups, so no pointer to a freed one
        // may stay in these lists.
        navigation.finder.queue.clear();
        navigation.finder.group_queue.clear();
        navigation.grid.cell_units.clear();
    }

    // Configures the navigation and places the starting soldiers in rows, 0.72 cells apart.
    void start(int soldiers = 24, Ground first = {-11.0, -2.0}, int per_row = 6) {
        navigation.configure(terrain);
        for (int i = 0; i < soldiers; ++i) {
            spawn({first.u + (i % per_row) * 0.72, first.v + (i / per_row) * 0.72});
        }
    }

    Infantry& spawn(Ground at) {
        auto m = std::make_unique<Infantry>();
        m->configure(navigation.finder, navigation.grid.to_world(at), 1914 + static_cast<int>(units.size()));
        units.push_back(std::move(m));
        return *units.back();
    }

    std::vector<Infantry*> all() const {
        std::vector<Infantry*> out;
        for (const auto& u : units)
            out.push_back(u.get());
        return out;
    }

    void step() {
        ++sim_ticks;
        navigation.finder.begin_tick();
        for (auto& g : groups)
            g->tick();
        for (auto& u : units)
            u->tick();
        // A formation that dies during the step stays allocated until both loops are over.
        std::erase_if(groups, [](const std::unique_ptr<Formation>& g) { return g->dead; });
    }

    // The buckets stand side by side across the screen, centred on the ordered point.
    void issue_order(const std::vector<std::vector<Infantry*>>& buckets, Ground g) {
        double spread = 0.0;
        for (const auto& b : buckets) {
            // The largest bucket sets the spacing for all: 24 soldiers give 4 * 25 + 180 = 280, so
            // two buckets stand 140 to the left and right of the point.
            spread = std::max(spread, std::ceil(static_cast<double>(b.size()) / 6.0) * 25.0 + 180.0);
        }
        const double n = static_cast<double>(buckets.size());
        const Vec2 centre = navigation.grid.to_world(g);
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            const auto shift = static_cast<float>((static_cast<double>(i) - (n - 1.0) / 2.0) * spread);
            order_units(buckets[i], navigation.grid.to_ground(centre + Vec2{shift, 0.0f}));
        }
    }

    void order_units(const std::vector<Infantry*>& bucket, Ground g) {
        if (bucket.empty()) return;
        const Vec2 goal = navigation.grid.to_world(g);
        Group* f = bucket.front()->group;
        // Only a bucket that is exactly the group's live membership keeps its formation; a mere
        // part of a group falls through and is detached.
        const bool reuse =
            f != nullptr && f->live == static_cast<int>(bucket.size()) &&
            std::all_of(bucket.begin(), bucket.end(), [&](const Infantry* m) { return m->group == f; });
        if (reuse) {
            f->order_to(goal);
            return;
        }
        detach(bucket);
        if (bucket.size() == 1) {
            Infantry& m = *bucket.front();
            m.group = nullptr;
            m.desired_orient = -1;
            m.order_move(goal, Infantry::Order::GOAL);
            return;
        }
        ++group_serial;
        auto formation = std::make_unique<Formation>();
        // Six columns serve up to 36 soldiers; 37 make it 7.
        const int columns =
            std::max(6, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(bucket.size())))));
        formation->configure(navigation.finder, bucket, goal, columns, 1914 + group_serial, true);
        groups.push_back(std::move(formation));
    }

    void detach(const std::vector<Infantry*>& soldiers) {
        for (auto& g : groups)
            g->remove_members(soldiers);
    }

    bool idle() const {
        // A driver without soldiers and groups counts as idle, since both tests hold for empty
        // lists.
        return std::none_of(units.begin(), units.end(), [](const auto& u) { return u->active(); }) &&
               std::all_of(groups.begin(), groups.end(), [](const auto& g) { return g->done; });
    }
};

}  // namespace qrv::rts::trench::testing
