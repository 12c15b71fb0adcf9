#include <gtest/gtest.h>

#include <cmath>
#include <queue>

#include "game/rts/trench/driver.h"
#include "game/rts/trench/river_ground.h"

namespace qrv::rts::trench {
namespace {

using testing::Driver;
using testing::StubTerrain;
using testing::river_ground;

// Shortest walk in pixels between two cell centres over open cells: the yardstick of the march.
double shortest_walk(const Grid& g, Cell from, Cell to) {
    std::vector<double> best(static_cast<std::size_t>(g.count), 1e30);
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    best[static_cast<std::size_t>(g.id_of(from))] = 0.0;
    open.push({0.0, g.id_of(from)});
    while (!open.empty()) {
        const auto [d, id] = open.top();
        open.pop();
        if (id == g.id_of(to)) return d;
        if (d > best[static_cast<std::size_t>(id)]) continue;
        for (Direction k : STEPS) {
            const int n = g.neighbor(id, k);
            if (!g.open(n)) continue;
            const double nd = d + Grid::world(k).length();
            if (nd < best[static_cast<std::size_t>(n)]) {
                best[static_cast<std::size_t>(n)] = nd;
                open.push({nd, n});
            }
        }
    }
    return -1.0;
}

struct March {
    int arrived = -1;
    bool only_over_the_bridge = true;
    std::vector<Vec2> positions;
};

// Orders every soldier of the driver to the goal and steps until all are idle.
March run(Driver& d, Ground goal, int limit) {
    const Grid& grid = d.navigation.grid;
    d.issue_order({d.all()}, goal);
    March m;
    for (int i = 0; i < limit && m.arrived < 0; ++i) {
        d.step();
        for (const auto& u : d.units) {
            // Soldiers keep their offset from the cell centres, so they may brush the bank beside
            // the deck, but nobody wades across elsewhere.
            const Ground at = grid.to_ground(u->pos);
            if (at.u >= 2.0 && at.u < 5.0 && (at.v < -21.0 || at.v > -17.0)) m.only_over_the_bridge = false;
        }
        if (d.idle()) m.arrived = d.sim_ticks;
    }
    for (const auto& u : d.units)
        m.positions.push_back(u->pos);
    return m;
}

TEST(March, TwentyFourSoldiersCrossTheFootbridgeAndArrangeOnTheFarBank) {
    const Ground goal{14.0, -1.0};
    Driver d(river_ground());
    d.start();
    const Grid& grid = d.navigation.grid;
    ASSERT_EQ(d.units.size(), 24u);
    const double walk =
        shortest_walk(grid, Grid::world_cell(d.units[3]->pos), Grid::world_cell(grid.to_world(goal)));
    ASSERT_GT(walk, 0.0);
    const double ideal = walk / 2.8499999046325684;
    // Marching in column costs waits for stragglers, slow-downs at turns and the final arrangement.
    const int bound = static_cast<int>(1.5 * ideal) + 200;

    const March m = run(d, goal, 20000);
    ASSERT_GT(m.arrived, 0) << "never came to rest";
    EXPECT_LE(m.arrived, bound) << "ideal " << ideal;
    EXPECT_TRUE(m.only_over_the_bridge);

    ASSERT_EQ(d.groups.size(), 1u);
    const Formation& column = *d.groups[0];
    EXPECT_EQ(column.cols, 6);
    EXPECT_TRUE(column.arranging);
    EXPECT_TRUE(column.done);
    EXPECT_LT(grid.to_world(goal).distance_to(column.destination), 150.0);
    for (std::size_t i = 0; i < d.units.size(); ++i) {
        const Infantry& s = *d.units[i];
        EXPECT_GT(grid.to_ground(s.pos).u, 5.0) << i;  // on the far bank
        EXPECT_LT(s.distance_to(column.slots[i]), 10.0) << i;
        EXPECT_EQ(s.orient, column.orient) << i;
        EXPECT_TRUE(s.is_stopped) << i;
    }
}

TEST(March, ASecondRunGivesTheSamePositions) {
    const Ground goal{14.0, -1.0};
    Driver first(river_ground());
    first.start();
    Driver second(river_ground());
    second.start();
    const March a = run(first, goal, 20000);
    const March b = run(second, goal, 20000);
    ASSERT_GT(a.arrived, 0);
    EXPECT_EQ(a.arrived, b.arrived);
    EXPECT_EQ(a.positions, b.positions);  // bit for bit
    EXPECT_EQ(first.navigation.finder.rng.index, second.navigation.finder.rng.index);
}

TEST(March, OrdersReuseSplitOrSingleOutFormations) {
    Driver d(river_ground());
    d.start();
    d.issue_order({d.all()}, {-11.0, 30.0});
    ASSERT_EQ(d.groups.size(), 1u);
    Formation* column = d.groups[0].get();
    for (int i = 0; i < 30; ++i)
        d.step();

    // The same soldiers again: the formation is re-ordered, not rebuilt.
    const int epoch = column->epoch;
    d.issue_order({d.all()}, {-11.0, 35.0});
    ASSERT_EQ(d.groups.size(), 1u);
    EXPECT_EQ(d.groups[0].get(), column);
    EXPECT_EQ(column->epoch, epoch + 1);

    // Six of them split off into a formation of their own; the rest keeps its march.
    std::vector<Infantry*> six;
    for (std::size_t i = 18; i < 24; ++i)
        six.push_back(d.units[i].get());
    d.issue_order({six}, {-20.0, -20.0});
    ASSERT_EQ(d.groups.size(), 2u);
    EXPECT_EQ(column->live, 18);
    EXPECT_FALSE(column->waypoints.empty());
    EXPECT_EQ(six[0]->group, d.groups[1].get());

    // One soldier alone: a move of its own outside any formation.
    Infantry& lone = *d.units[0];
    d.issue_order({{&lone}}, {-14.0, -6.0});
    EXPECT_EQ(lone.group, nullptr);
    EXPECT_EQ(column->live, 17);
    EXPECT_FALSE(lone.is_stopped);

    // Taking every member out leaves the formation dead; the step drops it.
    d.detach(six);
    EXPECT_TRUE(d.groups[1]->dead);
    d.step();
    EXPECT_EQ(d.groups.size(), 1u);

    for (int i = 0; i < 3000 && !d.idle(); ++i)
        d.step();
    EXPECT_TRUE(d.idle());
    EXPECT_LT(lone.distance_to(d.navigation.grid.to_world({-14.0, -6.0})), 40.0);
}

TEST(March, BucketsStandSideBySideAcrossTheScreen) {
    Driver d(river_ground());
    d.start();
    std::vector<Infantry*> left;
    std::vector<Infantry*> right;
    for (std::size_t i = 0; i < 12; ++i)
        left.push_back(d.units[i].get());
    for (std::size_t i = 12; i < 24; ++i)
        right.push_back(d.units[i].get());
    const Ground goal{-11.0, 30.0};
    d.issue_order({left, right}, goal);
    ASSERT_EQ(d.groups.size(), 2u);
    const Vec2 centre = d.navigation.grid.to_world(goal);
    const float spread = 2.0f * 25.0f + 180.0f;  // two rows of six in the largest bucket
    for (int i = 0; i < 2000 && !d.idle(); ++i)
        d.step();
    ASSERT_TRUE(d.idle());
    for (int k = 0; k < 2; ++k) {
        const Formation& f = *d.groups[static_cast<std::size_t>(k)];
        const Vec2 expected = centre + Vec2{(k - 0.5f) * spread, 0.0f};
        EXPECT_LT(f.destination.distance_to(expected), 150.0) << k;
    }
    EXPECT_LT(d.groups[0]->destination.x, d.groups[1]->destination.x);
}

}  // namespace
}  // namespace qrv::rts::trench
