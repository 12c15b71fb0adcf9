/*
 * Runs the navigation layer over a hand-made ground with one wall: what configure links together,
 * how step codes become ground points, and what route answers for near, walled-off and unreachable
 * goals. The fixture blocks its cells before configure, and the last test blocks more and
 * configures a second Navigation on the same terrain.
 */
#include "game/rts/trench/navigation.h"

#include <gtest/gtest.h>

#include "game/rts/trench/stub_terrain.h"

namespace qrv::rts::trench {
namespace {

using testing::StubTerrain;

struct NavigationFixture : ::testing::Test {
    // Declared before nav, which keeps its address, so the terrain is destroyed after it.
    StubTerrain terrain;
    Navigation nav;

    NavigationFixture() {
        // A wall across v = 0 for u from -20 to 19, with open ground round both ends.
        terrain.block(-20, 20, 0, 1);
        nav.configure(terrain);
    }
};

TEST_F(NavigationFixture, ConfiguresTheGridAndSeedsTheFinder) {
    EXPECT_EQ(nav.terrain, &terrain);
    EXPECT_EQ(nav.grid.terrain, &terrain);
    EXPECT_EQ(nav.grid.origin, Grid::RTS_ORIGIN);
    EXPECT_EQ(nav.finder.map, &nav.grid);
    EXPECT_EQ(nav.finder.flow.map, &nav.grid);
    EXPECT_EQ(nav.finder.rng.table[0], 6288);
    EXPECT_FALSE(nav.grid.open(nav.grid.at(nav.grid.to_world({5.5, 0.5}))));
}

TEST_F(NavigationFixture, PointsFollowTheCodesAndEndExactlyOnTheGoal) {
    const Ground from{-10.25, -5.5};
    const Ground to{-8.1, -5.3};
    const Path codes{Direction::UP_RIGHT, Direction::DOWN_RIGHT, Direction::RIGHT};
    const std::vector<Ground> points = nav.points(from, codes, to);
    ASSERT_EQ(points.size(), 4u);
    Vec2 w = nav.grid.to_world(from);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // Steps add up in world coordinates from the exact start, so the points keep its offset
        // within the cell. The goal is appended as a fourth point after the three steps.
        w += Grid::world(codes[i]);
        EXPECT_EQ(points[i], nav.grid.to_ground(w));
    }
    EXPECT_EQ(points.back(), to);
    EXPECT_EQ(nav.points(from, {}, to), std::vector<Ground>{to});
}

TEST_F(NavigationFixture, RoutesInGroundPoints) {
    // Close and clear: walk straight, so the route is the goal alone.
    const Ground near_from{-10.0, -10.0};
    const Ground near_to{-9.0, -9.5};
    EXPECT_EQ(nav.route(near_from, near_to, false), std::vector<Ground>{near_to});
    EXPECT_EQ(nav.last_mode(), FindMode::NEAR_DIRECT);

    // Across the wall: both kinds go round an end of it.
    const Ground from{0.5, -6.5};
    const Ground to{0.5, 6.5};
    for (const bool weighted : {false, true}) {
        const std::vector<Ground> route = nav.route(from, to, weighted);
        ASSERT_GT(route.size(), 2u) << weighted;
        EXPECT_EQ(route.back(), to);
        // The bound i + 1 leaves out the last point, the goal, which is checked above.
        for (std::size_t i = 0; i + 1 < route.size(); ++i) {
            EXPECT_TRUE(nav.grid.open(nav.grid.at(nav.grid.to_world(route[i])))) << i;
        }
        EXPECT_GT(nav.last_expanded(), 0);
    }
    EXPECT_FALSE(nav.fields().empty());
    EXPECT_FALSE(nav.routes().empty());
    EXPECT_EQ(nav.routes().size(), nav.finder.cache.size());
}

TEST_F(NavigationFixture, NoWayGivesAnEmptyRoute) {
    // A walled-in cell: neither kind reaches it.
    terrain.block(30, 33, -20, -17);
    // The bounds are half-open: the block covers u 30 to 32 and v -20 to -18, and this reopens its
    // centre (31, -19), the cell that holds (31.5, -18.5).
    terrain.block(31, 32, -19, -18, false);
    Navigation fenced;
    fenced.configure(terrain);
    const Ground inside{31.5, -18.5};
    EXPECT_TRUE(fenced.route({0.5, -6.5}, inside, true).empty());
    EXPECT_TRUE(fenced.route({0.5, -6.5}, inside, false).empty());
    EXPECT_TRUE(fenced.route({0.5, -6.5}, {200.0, 0.0}, false).empty());  // off the map
}

}  // namespace
}  // namespace qrv::rts::trench
