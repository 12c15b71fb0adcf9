#include "game/rts/trench/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "game/rts/trench/group.h"
#include "game/rts/trench/infantry.h"
#include "game/rts/trench/stub_terrain.h"

namespace qrv::rts::trench {
namespace {

using testing::StubTerrain;

Grid open_grid() {
    Grid g;
    g.setup(Grid::RTS_WIDTH, Grid::RTS_HEIGHT);
    return g;
}

TEST(GridCells, EveryCentreMapsBackToItsCell) {
    const Grid g = open_grid();
    for (int id = 0; id < g.count; ++id) {
        const Cell c = g.cell(id);
        ASSERT_EQ(Grid::world_cell(Grid::point(c)), c) << c.x << "," << c.y;
        ASSERT_EQ(g.at(Grid::point(c)), id);
    }
}

TEST(GridCells, EdgePointsGoToTheLowerCell) {
    // The odd cell (3, 5) is centred at (336, 120); its four edges and corners.
    struct Case {
        Vec2 p;
        Cell expected;
    };
    const Case cases[] = {
        {{360.0f, 132.0f}, {4, 6}},  // lower right edge: the even cell below
        {{360.0f, 108.0f}, {3, 5}},  // upper right edge: the odd cell itself
        {{312.0f, 108.0f}, {3, 5}},  // upper left edge
        {{312.0f, 132.0f}, {3, 6}},  // lower left edge
        {{336.0f, 120.0f}, {3, 5}},  // centre
        {{336.0f, 144.0f}, {3, 7}},  // bottom corner belongs to the odd cell below
        {{288.0f, 120.0f}, {3, 6}},  // left corner
        {{0.0f, 0.0f}, {0, 0}},     {{95.9f, 47.9f}, {1, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Grid::world_cell(c.p), c.expected) << c.p.x << "," << c.p.y;
    }
}

TEST(GridCells, PointsOffEveryGridHaveNoId) {
    const Grid g = open_grid();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A point with a negative coordinate is off the grid, not in the border cell that cutting toward
    // zero would give.
    for (const Vec2 p : {Vec2{nan, 10.0f}, Vec2{10.0f, inf}, Vec2{-1.0e30f, 0.0f}, Vec2{-500.0f, -500.0f},
                         Vec2{20000.0f, 100.0f}, Vec2{-10.0f, 30.0f}, Vec2{40.0f, -0.5f}, Vec2{-0.25f, -0.25f}}) {
        if (p.x < 0.0f || p.y < 0.0f) {
            EXPECT_EQ(Grid::world_cell(p), (Cell{-1, -1})) << p.x << "," << p.y;
        }
        EXPECT_EQ(g.at(p), -1);
        EXPECT_TRUE(g.nearby(p).empty());
    }
}

TEST(GridCells, StepTablesAreConsistentInBothRowParities) {
    for (const Cell c : {Cell{10, 20}, Cell{10, 21}}) {
        for (Direction d : AROUND) {
            const Cell n = Grid::step(c, d);
            EXPECT_EQ(Grid::step(n, Grid::opposite(d)), c) << "direction " << index(d);
            EXPECT_EQ(Grid::point(n) - Grid::point(c), Grid::world(d)) << "direction " << index(d);
        }
    }
    EXPECT_EQ(Grid::step({10, 21}, Direction::UP_RIGHT), (Cell{11, 20}));  // odd row: up-right raises the column
    EXPECT_EQ(Grid::step({10, 20}, Direction::UP_RIGHT), (Cell{10, 19}));  // even row: it keeps it
}

TEST(GridCells, NeighbourTableMatchesStepsAndMarksTheEdge) {
    const Grid g = open_grid();
    for (const Cell c :
         {Cell{0, 0}, Cell{131, 263}, Cell{0, 1}, Cell{131, 0}, Cell{50, 100}, Cell{50, 101}}) {
        const int id = g.id_of(c);
        for (Direction d : AROUND) EXPECT_EQ(g.neighbor(id, d), g.id_of(Grid::step(c, d)));
    }
    EXPECT_EQ(g.neighbor(g.id_of({0, 0}), Direction::LEFT), -1);
    EXPECT_EQ(g.neighbor(g.id_of({0, 0}), Direction::UP), -1);
    EXPECT_EQ(g.neighbor(-1, Direction::UP_RIGHT), -1);
}

TEST(GridGround, WorldAndGroundPointsConvertBothWays) {
    Grid g;
    StubTerrain terrain;
    g.configure(terrain);
    EXPECT_EQ(g.to_world({0.0, 0.0}), (Vec2{5232.0f, 2544.0f}));
    for (const Ground p : {Ground{0.0, 0.0}, Ground{-11.0, -2.0}, Ground{12.5, -7.25}, Ground{95.9, 47.9}}) {
        const Ground back = g.to_ground(g.to_world(p));
        EXPECT_NEAR(back.u, p.u, 1e-3);
        EXPECT_NEAR(back.v, p.v, 1e-3);
    }
    // One grid cell covers one terrain cell: every centre lands on the centre of a terrain cell.
    for (int id = 0; id < g.count; id += 7) {
        const Ground c = g.to_ground(Grid::point(g.cell(id)));
        EXPECT_DOUBLE_EQ(c.u - std::floor(c.u), 0.5);
        EXPECT_DOUBLE_EQ(c.v - std::floor(c.v), 0.5);
    }
}

TEST(GridGround, HeightIsScaledIntoGridUnits) {
    Grid g;
    EXPECT_EQ(g.height_at({100.0f, 100.0f}), 0.0);  // no terrain yet
    StubTerrain terrain;
    terrain.height = [](Ground p) { return 50.0 + p.u; };
    g.configure(terrain);
    EXPECT_DOUBLE_EQ(g.height_at(g.to_world({10.0, 0.0})), 1.2 * 60.0);
}

// A ground that claims to be open everywhere, even far outside any map.
class Everywhere : public Terrain {
  public:
    std::vector<std::uint8_t> costs = std::vector<std::uint8_t>(1, 40);
    int id_at(Ground) const override { return 0; }
    bool walkable(int id) const override { return id == 0; }
    std::span<const std::uint8_t> weight() const override { return costs; }
    double height_at(Ground) const override { return 0.0; }
};

TEST(GridConfigure, TheBorderIsAlwaysBlockedAndWeighsFiveMore) {
    Grid g;
    Everywhere terrain;
    g.configure(terrain);
    for (int id = 0; id < g.count; ++id) {
        const Cell c = g.cell(id);
        const bool border = c.x <= 3 || c.x >= 129 || c.y <= 9 || c.y >= 255;
        ASSERT_EQ(g.open(id), !border) << c.x << "," << c.y;
        ASSERT_EQ(g.raw_weight[static_cast<std::size_t>(id)], border ? 45 : 40);
    }
}

TEST(GridConfigure, RawWeightsFollowTheTerrainCells) {
    StubTerrain terrain;
    std::fill(terrain.weights.begin(), terrain.weights.end(), 251);
    terrain.blocked[static_cast<std::size_t>(StubTerrain::id(10, 10))] = 1;
    Grid g;
    g.configure(terrain);
    auto raw_at = [&](Ground p) { return g.raw_weight[static_cast<std::size_t>(g.at(g.to_world(p)))]; };
    auto open_at = [&](Ground p) { return g.open(g.at(g.to_world(p))); };
    EXPECT_TRUE(open_at({0.5, 0.5}));
    EXPECT_EQ(raw_at({0.5, 0.5}), 251);
    EXPECT_FALSE(open_at({10.5, 10.5}));
    EXPECT_EQ(raw_at({10.5, 10.5}), 255);  // 251 + 5, cut at a byte
    EXPECT_FALSE(open_at({100.5, 0.5}));   // off the terrain
    EXPECT_EQ(raw_at({100.5, 0.5}), 5);
    EXPECT_EQ(g.origin, Grid::RTS_ORIGIN);
    EXPECT_EQ(g.terrain, &terrain);
}

TEST(GridConfigure, LogHoldsTheSetupAndTheTerrainRecords) {
    StubTerrain terrain;
    Grid g;
    g.configure(terrain);
    ASSERT_EQ(g.changes.size(), 2u);
    EXPECT_EQ(g.changes[0].version, 1);
    EXPECT_EQ(g.changes[0].cells.size(), static_cast<std::size_t>(g.count));
    EXPECT_EQ(g.changes[1].version, 2);
    EXPECT_TRUE(std::is_sorted(g.changes[1].cells.begin(), g.changes[1].cells.end()));
    EXPECT_EQ(g.revision, 2);
    EXPECT_FALSE(g.dirty);
}

TEST(GridWeights, SmoothingLeavesTheBoundaryBandsAlone) {
    Grid g = open_grid();
    // Stripes by column: any averaging over a cell's neighbours changes its value.
    for (int id = 0; id < g.count; ++id)
        g.raw_weight[static_cast<std::size_t>(id)] = g.cell(id).x % 2 == 0 ? 180 : 0;
    g.dirty = true;
    g.commit();
    struct Case {
        Cell c;
        bool smoothed;
    };
    const Case cases[] = {
        {{128, 100}, false}, {{127, 100}, true}, {{1, 100}, false}, {{2, 100}, true},
        {{60, 3}, false},    {{60, 4}, true},    {{60, 259}, true}, {{60, 260}, false},
        {{129, 100}, false}, {{0, 100}, false},  {{2, 4}, true},    {{127, 259}, true},
    };
    for (const Case& c : cases) {
        const auto id = static_cast<std::size_t>(g.id_of(c.c));
        EXPECT_EQ(g.weight[id] != g.raw_weight[id], c.smoothed) << c.c.x << "," << c.c.y;
    }
}

TEST(GridWeights, PassabilityChangesShiftTheWeight) {
    Everywhere terrain;
    Grid g;
    g.configure(terrain);
    // Column 128 is never smoothed, so the shift shows unchanged there.
    const Cell c{128, 120};
    const auto id = static_cast<std::size_t>(g.id_of(c));
    ASSERT_TRUE(g.open(static_cast<int>(id)));
    const int before = g.weight[id];
    g.set_blocked(c, true);
    EXPECT_EQ(g.weight[id], before);  // weights and the log follow at the commit
    EXPECT_EQ(g.revision, 2);
    g.commit();
    EXPECT_FALSE(g.open(static_cast<int>(id)));
    EXPECT_EQ(g.revision, 3);
    EXPECT_EQ(g.weight[id], before + 5);
    g.set_blocked(c, false);
    g.commit();
    EXPECT_EQ(g.weight[id], before);
}

TEST(GridLog, RecordsOnlyRealChangesAndKeepsTheNewest64) {
    Grid g = open_grid();
    ASSERT_EQ(g.revision, 1);
    g.commit();  // nothing marked
    g.dirty = true;
    g.commit();  // marked but nothing differs
    EXPECT_EQ(g.revision, 1);
    EXPECT_EQ(g.changes.size(), 1u);

    g.set_blocked({-1, 5}, true);  // off the grid: ignored
    EXPECT_FALSE(g.dirty);
    g.set_blocked({2, 50}, false);  // outside the interior: stays blocked
    g.commit();
    EXPECT_EQ(g.revision, 1);

    const Cell c{40, 80};
    g.set_blocked(c, true);
    g.commit();
    ASSERT_EQ(g.revision, 2);
    const std::vector<std::int32_t>& cells = g.changes.back().cells;
    EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end()));
    EXPECT_TRUE(std::binary_search(cells.begin(), cells.end(), g.id_of(c)));

    for (int i = 0; i < 63; ++i) {
        g.set_blocked(c, i % 2 == 0 ? false : true);
        g.commit();
    }
    EXPECT_EQ(g.revision, 65);
    ASSERT_EQ(g.changes.size(), 64u);
    EXPECT_EQ(g.changes.front().version, 2);  // the 65th record pushed out the first
    EXPECT_EQ(g.changes.back().version, 65);
}

struct Placed {
    Infantry motor;
    Placed(Grid& g, Vec2 p, float size = 12.0f) {
        motor.pos = p;
        motor.size = size;
        g.attach(motor);
    }
};

TEST(GridBuckets, MotorsFollowTheirCell) {
    Grid g = open_grid();
    const Vec2 a = Grid::point({40, 80});
    Placed first(g, a);
    Placed second(g, a + Vec2{5.0f, 0.0f});
    const int id = g.at(a);
    EXPECT_EQ(first.motor.cell_id, id);
    ASSERT_EQ(g.cell_units.at(id).size(), 2u);
    g.attach(first.motor);  // already there: not added twice
    EXPECT_EQ(g.cell_units.at(id).size(), 2u);

    first.motor.pos = Grid::point({41, 80});
    g.relocate_unit(first.motor);
    EXPECT_EQ(first.motor.cell_id, g.at(first.motor.pos));
    EXPECT_EQ(g.cell_units.at(id).size(), 1u);

    // The nine buckets around a point: a motor one cell over is near, two cells over is not.
    EXPECT_EQ(g.nearby(Grid::point({42, 80})).size(), 1u);
    EXPECT_EQ(g.nearby(Grid::point({43, 80})).size(), 0u);

    g.detach(second.motor);
    EXPECT_EQ(g.cell_units.count(id), 0u);  // an emptied bucket is dropped
    EXPECT_EQ(second.motor.cell_id, id);
}

TEST(GridBuckets, SpotFreeAsksFormationMembersOnlyForAnOpenCell) {
    Grid g = open_grid();
    const Vec2 p = Grid::point({40, 80});
    struct Case {
        const char* name;
        Vec2 other;
        float other_size;
        bool in_group;
        bool free;
    };
    const Case cases[] = {
        {"overlapping", p + Vec2{11.0f, -11.0f}, 12.0f, false, false},
        {"just clear", p + Vec2{12.0f, 0.0f}, 12.0f, false, true},
        {"clear on one axis", p + Vec2{2.0f, 30.0f}, 12.0f, false, true},
        {"the other's larger footprint", p + Vec2{20.0f, 20.0f}, 21.0f, false, false},
        {"member of a formation", p + Vec2{1.0f, 1.0f}, 12.0f, true, true},
    };
    Group column;
    for (const Case& c : cases) {
        Placed self(g, p);
        Placed other(g, c.other, c.other_size);
        self.motor.group = c.in_group ? &column : nullptr;
        EXPECT_EQ(g.spot_free(self.motor), c.free) << c.name;
        self.motor.group = nullptr;
        g.detach(self.motor);
        g.detach(other.motor);
    }
    g.set_blocked({40, 80}, true);
    g.commit();
    Placed alone(g, p);
    alone.motor.group = &column;
    EXPECT_FALSE(g.spot_free(alone.motor));
    alone.motor.group = nullptr;
}

TEST(GridBuckets, AcceptableLooksAtTheRecruitPointLeftOfTheCentre) {
    Grid g = open_grid();
    const Cell c{40, 80};
    const Vec2 test = Grid::point(c) - Vec2{20.0f, 0.0f};
    EXPECT_TRUE(g.acceptable(c, nullptr));
    EXPECT_FALSE(g.acceptable({3, 80}, nullptr));  // outside the interior

    // Standing in the neighbouring cell up and left, but within its size of the test point.
    Placed near(g, test + Vec2{-10.0f, -11.0f});
    ASSERT_NE(g.at(near.motor.pos), g.id_of(c));
    EXPECT_FALSE(g.acceptable(c, nullptr));
    g.detach(near.motor);

    // A motor looking for a place keeps others at its own size plus 10, and refuses its own spot.
    Placed other(g, test + Vec2{20.0f, 0.0f});
    Placed seeker(g, Grid::point({60, 80}));
    EXPECT_TRUE(g.acceptable(c, nullptr));
    EXPECT_FALSE(g.acceptable(c, &seeker.motor));
    g.detach(other.motor);
    EXPECT_TRUE(g.acceptable(c, &seeker.motor));
    // The seeker stands on the centre of (60, 80), 20 pixels from that cell's test point.
    EXPECT_FALSE(g.acceptable({60, 80}, &seeker.motor));
    EXPECT_TRUE(g.acceptable({60, 80}, nullptr));

    g.set_blocked(c, true);
    g.commit();
    EXPECT_FALSE(g.acceptable(c, nullptr));
}

}  // namespace
}  // namespace qrv::rts::trench
