/*
 * Checks a single soldier's motor: velocity, turning, walking a path, arrival, refusal and
 * disposal. A test gives an order, or hands over a path result directly through apply_request,
 * then ticks until the soldier is idle and reads its fields. An order may turn the soldier first
 * and walk afterwards, and a blocked step can send it back for a new path. Soldiers, grid and
 * finder share state: each soldier is registered in a grid cell, so others nearby affect where it
 * may stop.
 */
#include "game/rts/trench/infantry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/rts/trench/finder.h"
#include "game/rts/trench/grid.h"
#include "game/rts/trench/group.h"
#include "game/rts/trench/stub_terrain.h"

namespace qrv::rts::trench {
namespace {

using testing::StubTerrain;

float f32(double v) {
    return static_cast<float>(v);
}

struct InfantryFixture : ::testing::Test {
    StubTerrain terrain;
    Grid grid;
    Finder finder;
    // A cell centre in the middle of the terrain.
    const Vec2 centre = Grid::point({54, 106});

    InfantryFixture() { configure(); }

    void configure() {
        // The grid is built from the terrain first, because the finder is then configured on that
        // grid.
        grid.configure(terrain);
        finder.configure(grid);
    }

    std::unique_ptr<Infantry> soldier(Vec2 at) {
        auto m = std::make_unique<Infantry>();
        m->configure(finder, at, 1914);
        return m;
    }

    // Ticks until the motor is idle; answers the steps taken, or -1 past the limit.
    static int run(Infantry& m, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            // Activity is tested before the tick, so a soldier already idle answers 0. Callers
            // check for a result of at least 0 to tell arrival from running out of ticks.
            if (!m.active()) return i;
            m.tick();
        }
        return -1;
    }
};

TEST_F(InfantryFixture, VelocityOnFlatGroundAndAcrossSlopes) {
    auto m = soldier(centre);
    m->dest = centre + Vec2{48.0f, 24.0f};
    m->compute_velocity();
    // The offset {48, 24} has the direction {2, 1} / sqrt(5), so a speed of 3 gives about {2.68,
    // 1.34}.
    EXPECT_EQ(m->velocity, (Vec2{f32(3.0 * 2.0 / std::sqrt(5.0)), f32(3.0 / std::sqrt(5.0))}));

    // The 0.05 pixel of height difference must be dropped entirely: the result is exactly {-3, 0}.
    m->dest = centre + Vec2{-50.0f, 0.05f};  // a horizontal leg: full speed along x
    m->compute_velocity();
    EXPECT_EQ(m->velocity, (Vec2{-3.0f, 0.0f}));

    // The waypoint lies one terrain cell further along u; the step in height sits between the two.
    const double u = grid.to_ground(centre).u;
    struct Case {
        double rise;  // terrain units
        double scale;
    };
    // The flat length of the leg, about 53.7 pixels. The climb is its second side: uphill
    // sqrt(2880 + 5184) / 53.7 is about 1.67, downhill sqrt(2880 + 1296) / 53.7 about 1.20. A rise
    // of 100 would give over 13 and is cut to 4.
    const double df = f32(std::sqrt(48.0 * 48.0 + 24.0 * 24.0));
    const Case cases[] = {
        {10.0, std::sqrt(df * df + 72.0 * 72.0) / df},   // uphill: 12 grid units, six times
        {-10.0, std::sqrt(df * df + 36.0 * 36.0) / df},  // downhill: three times
        {100.0, 4.0},                                    // no slope slows below a quarter
    };
    for (const Case& c : cases) {
        // Replaced without configuring the grid again, so the velocity has to read the height as
        // it is now. The edge at u + 0.5 leaves the soldier's own ground at 50.
        terrain.height = [u, c](Ground p) { return p.u > u + 0.5 ? 50.0 + c.rise : 50.0; };
        m->dest = centre + Vec2{48.0f, 24.0f};
        m->compute_velocity();
        const float vx = f32(3.0 * 2.0 / std::sqrt(5.0));
        const float vy = f32(3.0 / std::sqrt(5.0));
        // The flat velocity is rounded to float before it is divided; dividing first could differ
        // in the last bit.
        EXPECT_EQ(m->velocity, (Vec2{f32(vx / c.scale), f32(vy / c.scale)})) << "rise " << c.rise;
    }
}

TEST_F(InfantryFixture, TurnsTakeFourStepsPerSectorFromTheInitialAngle) {
    struct Case {
        int target;
        int steps;
        std::vector<int> through;
    };
    const Case cases[] = {
        {7, 4, {6, 7}},
        {5, 4, {6, 5}},
        {0, 8, {6, 7, 0}},  // the short way round, wrapping past a full turn
        {2, 16, {6, 5, 4, 3, 2}},
    };
    for (const Case& c : cases) {
        auto m = soldier(centre);
        // Slightly more than six times pi/4, so the soldier starts just inside sector 6, facing
        // right.
        ASSERT_EQ(m->angle, 4.712489128112793f);
        m->face_to(c.target);
        ASSERT_EQ(m->num_work, Infantry::Work::TURNING);
        // Starts with the initial sector and grows only when the sector changes, so it records the
        // direction of the turn as well as its end.
        std::vector<int> through{m->orient};
        int steps = 0;
        // The cap keeps a turn that never ends from hanging the test.
        while (m->num_work == Infantry::Work::TURNING && steps < 100) {
            m->tick();
            ++steps;
            if (m->orient != through.back()) through.push_back(m->orient);
        }
        EXPECT_EQ(steps, c.steps) << "to " << c.target;
        EXPECT_EQ(through, c.through) << "to " << c.target;
        EXPECT_EQ(m->num_work, Infantry::Work::STANDING);
        // The turn ends in the first frame of the target sector, not on its exact multiple of pi/4.
        const double within = m->angle - c.target * 0.7853981852531433;
        EXPECT_GE(within, 0.0);
        EXPECT_LT(within, 0.7853981852531433 / 4.0);
        // The small excess of the initial angle over its multiple of pi/4 is carried through the
        // turn, so an angle snapped to the sector would fail here.
        EXPECT_NE(within, 0.0);
    }
}

TEST_F(InfantryFixture, OrientationFollowsTheSlopeTable) {
    auto m = soldier(centre);
    struct Case {
        Vec2 to;
        int orient;
    };
    // Sectors change near slopes of 0.41 and 2.41, but the limits differ slightly above and below
    // the horizontal: at x = 100, y = -42 already counts as up and right while y = 42 is still
    // right, and y = -241 is straight up while y = 241 is still down and right. A zero offset
    // answers 6.
    const Case cases[] = {
        {{0.0f, -100.0f}, 0},  {{100.0f, -100.0f}, 7}, {{-100.0f, -100.0f}, 1}, {{100.0f, 0.0f}, 6},
        {{-100.0f, 0.0f}, 2},  {{100.0f, 100.0f}, 5},  {{-100.0f, 100.0f}, 3},  {{0.0f, 100.0f}, 4},
        {{0.0f, 0.0f}, 6},     {{100.0f, -241.0f}, 0}, {{100.0f, -242.0f}, 0},  {{100.0f, -240.0f}, 7},
        {{100.0f, -41.0f}, 6}, {{100.0f, -42.0f}, 7},  {{100.0f, 41.0f}, 6},    {{100.0f, 42.0f}, 6},
        {{100.0f, 43.0f}, 5},  {{100.0f, 241.0f}, 5},  {{100.0f, 242.0f}, 4},   {{-100.0f, 241.0f}, 3},
        {{-100.0f, -41.0f}, 2}, {{-100.0f, -241.0f}, 0}, {{-100.0f, 42.0f}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m->orientation_to(centre + c.to), c.orient) << c.to.x << "," << c.to.y;
}

TEST_F(InfantryFixture, AStraightOrderGivenMidTurnIsStillWalked) {
    auto m = soldier(centre);
    m->order_move(centre + Vec2{0.0f, -100.0f});  // straight up: a turn of two sectors first
    ASSERT_EQ(m->num_work, Infantry::Work::TURNING);
    m->tick();
    m->tick();
    // Three times as high as wide, so it falls in sector 0 like the first order, and the turn
    // under way still has the same target.
    const Vec2 goal = centre + Vec2{-30.0f, -90.0f};
    m->order_move(goal);
    ASSERT_EQ(m->num_work, Infantry::Work::TURNING);
    // The interrupted turn must not be kept as work to go back to.
    EXPECT_EQ(m->saved_work, Infantry::Work::NONE);
    ASSERT_GE(run(*m), 0);
    EXPECT_LT(m->distance_to(goal), m->waypoint_radius);
    EXPECT_TRUE(m->is_stopped);
}

TEST_F(InfantryFixture, APathIsWalkedAsRelativeWaypointsThenStraightToItsPoint) {
    struct Case {
        Path codes;
        Vec2 beyond;  // where the order's point lies past the path's last cell
        int legs;     // waypoints taken from the codes before heading for the point
    };
    // The last code is replaced by the straight walk to the order's point, so four codes give
    // three legs and two give one. A single code is still walked as a leg of its own.
    const Case cases[] = {
        {{Direction::RIGHT, Direction::DOWN_RIGHT, Direction::DOWN_RIGHT, Direction::DOWN}, {5.0f, -4.0f}, 3},
        {{Direction::DOWN_RIGHT}, {6.0f, 2.0f}, 1},
        {{Direction::UP_RIGHT, Direction::UP_RIGHT}, {0.0f, 0.0f}, 1},
    };
    for (const Case& c : cases) {
        auto m = soldier(centre + Vec2{4.0f, 2.0f});  // off the cell centre: the offset is kept
        Vec2 last = m->pos;
        for (const Direction code : c.codes) last += Grid::world(code);
        // Set before the path is handed over, because the path's end is judged against this point.
        m->final = last + c.beyond;
        m->apply_request({RequestResult::Code::FOLLOW, c.codes});
        std::vector<Vec2> dests{m->dest};
        for (int i = 0; i < 2000 && m->active(); ++i) {
            m->tick();
            // A new destination counts only while the soldier is active, since stopping can change
            // the destination too.
            if (!(m->dest == dests.back()) && m->active()) dests.push_back(m->dest);
        }
        std::vector<Vec2> expected;
        // Waypoints add up from where the soldier stands, not from the cell centre, so its offset
        // of {4, 2} carries through each leg.
        Vec2 w = centre + Vec2{4.0f, 2.0f};
        for (int i = 0; i < c.legs; ++i)
            expected.push_back(w += Grid::world(c.codes[static_cast<std::size_t>(i)]));
        expected.push_back(last + c.beyond);
        EXPECT_EQ(dests, expected) << c.codes.size() << " codes";
        EXPECT_LT(m->distance_to(last + c.beyond), m->waypoint_radius);
    }
}

TEST_F(InfantryFixture, APathWhosePointIsFarEndsAtItsLastStep) {
    auto m = soldier(centre);
    // Two steps right cover 96 pixels, which leaves the point 400 pixels past the end of the path.
    // That rest is not walked, yet the move counts as completed.
    m->final = centre + Vec2{96.0f + 400.0f, 0.0f};
    m->apply_request({RequestResult::Code::FOLLOW, Path(2, Direction::RIGHT)});
    ASSERT_GE(run(*m), 0);
    EXPECT_LT(m->distance_to(centre + Vec2{96.0f, 0.0f}), m->waypoint_radius);
    EXPECT_EQ(m->completed, 1);
}

TEST_F(InfantryFixture, ACrowdedArrivalMovesOnWithADiagonalJitter) {
    auto other = soldier(centre);
    auto m = soldier(centre + Vec2{5.0f, 5.0f});
    // Makes the soldier count as moving, so that ending the move has to decide whether it may rest
    // here beside the other one.
    m->is_stopped = false;
    m->end_move();
    EXPECT_EQ(m->retries, 1);
    const Vec2 offset = m->final - Grid::point(Grid::world_cell(m->final));
    // One random number shifts both axes, so the new point lies on a diagonal through the cell
    // centre, from -10 to 9 pixels.
    EXPECT_EQ(offset.x, offset.y);
    EXPECT_GE(offset.x, -10.0f);
    EXPECT_LE(offset.x, 9.0f);
    ASSERT_GE(run(*m), 0);
    EXPECT_TRUE(grid.spot_free(*m));

    // Past four retries in a row the soldier stops wherever it stands.
    auto stuck = soldier(centre + Vec2{3.0f, -3.0f});
    // Already past the limit, so ending the move accepts the crowded spot and resets the count
    // instead of trying again.
    stuck->retries = 5;
    stuck->end_move();
    EXPECT_TRUE(stuck->is_stopped);
    EXPECT_EQ(stuck->pos, centre + Vec2(3.0f, -3.0f));
    EXPECT_EQ(stuck->retries, 0);
    EXPECT_EQ(stuck->completed, 1);

    // A path that can be walked clears the count.
    stuck->retries = 3;
    stuck->final = stuck->pos + Vec2{200.0f, 0.0f};
    stuck->apply_request({RequestResult::Code::FOLLOW, Path(2, Direction::RIGHT)});
    EXPECT_EQ(stuck->retries, 0);
}

TEST_F(InfantryFixture, SlowSoldiersWalkStraightButGetNoPaths) {
    // A wall a few cells ahead makes the straight probe ask for a path.
    for (int y = 90; y <= 122; ++y)
        grid.set_blocked({57, y}, true);
    grid.commit();
    auto m = soldier(centre);
    // Fast enough to walk a straight line but too slow to be given a path. The first order runs
    // clear of the wall, the second has to cross it.
    m->base_speed = 0.15f;
    m->order_move(centre + Vec2{0.0f, 60.0f});
    EXPECT_FALSE(m->is_stopped);
    m->order_move(centre + Vec2{700.0f, 0.0f});
    EXPECT_TRUE(m->failed);
    EXPECT_TRUE(m->is_stopped);
    EXPECT_EQ(m->completed, 0) << "a refused path is no arrival";

    auto crawling = soldier(centre + Vec2{0.0f, 200.0f});
    crawling->base_speed = 0.05f;
    crawling->order_move(crawling->pos + Vec2{0.0f, -60.0f});
    EXPECT_TRUE(crawling->is_stopped);
    EXPECT_EQ(crawling->num_work, Infantry::Work::TURNING);  // it only turns toward the order
    EXPECT_EQ(crawling->target_orient, 0);
}

TEST_F(InfantryFixture, BlockedGoalsAreMovedOrRefused) {
    const Cell goal = Grid::world_cell(centre + Vec2{300.0f, 0.0f});
    grid.set_blocked(goal, true);
    grid.commit();
    auto m = soldier(centre);
    // A slot order does not look for another cell: the soldier stays put with its own position as
    // destination.
    m->order_move(Grid::point(goal), Infantry::Order::SLOT);  // stop instead
    EXPECT_TRUE(m->is_stopped);
    EXPECT_EQ(m->dest, centre);

    // A goal order to the same cell is moved to an acceptable one nearby and walked.
    m->order_move(Grid::point(goal), Infantry::Order::GOAL);
    EXPECT_FALSE(m->is_stopped);
    EXPECT_NE(Grid::world_cell(m->final), goal);
    EXPECT_TRUE(grid.acceptable(Grid::world_cell(m->final), nullptr));
    ASSERT_GE(run(*m), 0);
    EXPECT_TRUE(grid.open(grid.at(m->pos)));
}

TEST_F(InfantryFixture, ABlockedNextStepAsksAgain) {
    auto m = soldier(centre);
    m->final = centre + Vec2{96.0f * 4.0f, 0.0f};
    m->apply_request({RequestResult::Code::FOLLOW, Path(4, Direction::RIGHT)});
    // Blocked after the path was handed over. A step right is 48 pixels, so this is the cell of
    // the fourth and last step, and the soldier finds out only on the way.
    grid.set_blocked(Grid::world_cell(centre + Vec2{192.0f, 0.0f}), true);
    grid.commit();
    ASSERT_GE(run(*m), 0);
    // One new path must be enough; a higher count would mean the soldier kept asking.
    EXPECT_EQ(m->replans, 1);
    EXPECT_LT(m->distance_to(m->final), m->waypoint_radius);
}

TEST_F(InfantryFixture, SpeedComesFromTheGroupWhenInOne) {
    auto m = soldier(centre);
    EXPECT_EQ(m->speed(), 3.0);
    Group g;
    g.speed = 2.8499999046325684f;
    m->group = &g;
    EXPECT_EQ(m->speed(), static_cast<double>(2.8499999046325684f));
    m->catch_up = true;
    // Catching up takes 1.1 times the soldier's own 3.0, not the group's speed, which would give
    // about 3.14.
    EXPECT_DOUBLE_EQ(m->speed(), 3.3000000715255737);
    // The group is declared after the soldier and so destroyed first; clearing the pointer keeps
    // the soldier from referring to it then.
    m->group = nullptr;
}

TEST_F(InfantryFixture, DisposeLeavesNoReferenceBehind) {
    auto m = soldier(centre);
    // Saved beforehand, so the lookup after disposal does not depend on what the soldier's own
    // field holds by then.
    const int bucket = m->cell_id;
    ASSERT_EQ(grid.cell_units.count(bucket), 1u);
    m->dispose();
    // The whole entry is gone, not just the soldier in it: no empty bucket is left in the map.
    EXPECT_EQ(grid.cell_units.count(bucket), 0u);
    EXPECT_EQ(m->finder, nullptr);
    m->tick();  // harmless once disposed
    m->order_move(centre + Vec2{50.0f, 0.0f});
    // Still 0, so the order given after disposal was ignored.
    EXPECT_EQ(m->epoch, 0);
}

}  // namespace
}  // namespace qrv::rts::trench
