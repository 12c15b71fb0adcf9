/*
 * Checks how paths are found on the trench grid, from cached distance fields down to the last
 * straight walk. A field holds the cost from each cell to a 16 by 32 block of cells around the
 * goal, so goals in one block share it. The tests change the grid, ask for a field or a path, then
 * compare distances, step codes, or the mode and counters that tell a build, a cache hit, a repair
 * and a rebuild apart. The last two tests hold repaired fields against freshly built ones and
 * force the cases where repair is given up.
 */
#include "game/rts/trench/flow.h"

#include <gtest/gtest.h>

#include <random>

#include "game/rts/trench/grid.h"
#include "game/rts/trench/pocket.h"

namespace qrv::rts::trench {
namespace {

using testing::POCKET_GOAL;
using testing::walk;
using testing::wall_pocket;
using Codes = Path;
using testing::steps;

// An open grid of the RTS's size with its flow.
struct OpenMap {
    // flow.map points at this very member, so a copied OpenMap would search the grid of its
    // source; that is why copying is deleted.
    Grid grid;
    Flow flow;

    OpenMap() {
        grid.setup(Grid::RTS_WIDTH, Grid::RTS_HEIGHT);
        flow.map = &grid;
    }
    OpenMap(const OpenMap&) = delete;
    OpenMap& operator=(const OpenMap&) = delete;
};

// Fewest steps between two cells over open cells, by a plain breadth-first search of the whole grid.
int fewest_steps(const Grid& g, Cell from, Cell to) {
    std::vector<int> steps(static_cast<std::size_t>(g.count), -1);
    std::vector<int> queue{g.id_of(from)};
    steps[static_cast<std::size_t>(queue[0])] = 0;
    // The queue grows inside the loop, so it is walked by index: push_back may move the storage
    // and would invalidate an iterator.
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int id = queue[head];
        if (id == g.id_of(to)) return steps[static_cast<std::size_t>(id)];
        for (Direction d : STEPS) {
            const int n = g.neighbor(id, d);
            // The open test has to come first, because neighbor gives -1 past the edge and that
            // must not index steps. A count of 0 or more marks a cell already reached.
            if (!g.open(n) || steps[static_cast<std::size_t>(n)] >= 0) continue;
            steps[static_cast<std::size_t>(n)] = steps[static_cast<std::size_t>(id)] + 1;
            queue.push_back(n);
        }
    }
    // The queue ran dry, so no way exists.
    return -1;
}

// Googletest makes a new fixture for each test, so walls, cached fields and counters do not carry
// over. The leading colons pick googletest's namespace over the nested testing namespace used
// above.
struct FlowFixture : ::testing::Test, OpenMap {
    std::int32_t distance(const Flow::Field& f, Cell c) const {
        return f.distance[static_cast<std::size_t>(grid.id_of(c))];
    }
};

TEST_F(FlowFixture, BlockCellsAreSourcesAndNeighboursOneStepAway) {
    grid.set_blocked({40, 140}, true);
    // The block is the goal divided by 16 columns and 32 rows: 40 / 16 = 2 and 150 / 32 = 4,
    // giving columns 32 to 47 and rows 128 to 159.
    const Flow::Field& f = *flow.field_for({40, 150}, false);
    EXPECT_EQ(f.block, (Cell{2, 4}));
    for (int y = 128; y < 160; ++y) {
        for (int x = 32; x < 48; ++x) {
            const bool blocked = x == 40 && y == 140;
            ASSERT_EQ(distance(f, {x, y}), blocked ? Flow::NONE : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(distance(f, {40, 161}), 9);  // one step straight up into the lowest row
    EXPECT_EQ(distance(f, {40, 160}), 9);
    EXPECT_EQ(distance(f, {48, 141}), 16);       // odd row: only the long step left enters the block
    EXPECT_EQ(distance(f, {48, 140}), 9);        // even row: a diagonal step does
    EXPECT_EQ(distance(f, {0, 0}), Flow::NONE);  // border cells are blocked
    EXPECT_EQ(f.version, grid.revision);
}

TEST_F(FlowFixture, WeightedFieldsAddTheWeightOfEachCellEntered) {
    std::fill(grid.raw_weight.begin(), grid.raw_weight.end(), 18);
    // Writing raw_weight directly does not mark the grid, and commit does nothing on an unmarked
    // one.
    grid.dirty = true;
    grid.commit();
    // The reference is still read after the second lookup, so building another field must not move
    // or drop this one.
    const Flow::Field& plain = *flow.field_for({40, 150}, false);
    const Flow::Field& weighted = *flow.field_for({40, 150}, true);
    EXPECT_NE(&plain, &weighted);
    // Two straight steps of two rows each, 163 to 161 to 159, cost 9 + 9 = 18. The weighted field
    // adds 18 for each step, giving 54.
    EXPECT_EQ(distance(plain, {40, 163}), 18);
    EXPECT_EQ(distance(weighted, {40, 161}), 9 + 18);
    EXPECT_EQ(distance(weighted, {40, 163}), 2 * (9 + 18));
}

TEST_F(FlowFixture, OneFieldServesEveryGoalOfItsBlock) {
    flow.path({10, 20}, {40, 150}, false);
    EXPECT_EQ(flow.last_mode, FindMode::FIELD_BUILD);
    // (45, 130) lies in block (2, 4) like (40, 150), so nothing is built. The weighted request
    // further down does build, as the flag is part of what identifies a field.
    const Flow::PathResult second = flow.path({12, 30}, {45, 130}, false);
    EXPECT_EQ(second.result, Flow::Outcome::PATH);
    EXPECT_EQ(flow.last_mode, FindMode::FIELD_CACHE);
    EXPECT_EQ(flow.builds, 1);
    EXPECT_EQ(flow.hits, 1);
    EXPECT_EQ(flow.fields.size(), 1u);
    flow.path({12, 30}, {45, 130}, true);
    EXPECT_EQ(flow.builds, 2);
}

TEST_F(FlowFixture, TheCacheCapFollowsTheDistanceBudget) {
    EXPECT_EQ(flow.cap(), 459);
    // The budget counts distances, one per cell and field; the cap is held between 4 and 512
    // however small or large the budget is.
    flow.distance_budget = 1;
    EXPECT_EQ(flow.cap(), 4);
    flow.distance_budget = std::int64_t{1} << 40;
    EXPECT_EQ(flow.cap(), 512);

    flow.distance_budget = 4 * grid.count;  // four fields
    const Cell goals[] = {{20, 40}, {40, 40}, {60, 40}, {80, 40}};
    for (const Cell g : goals)
        flow.field_for(g, false);
    flow.field_for(goals[0], false);  // the first block is used again: the second is now the oldest
    flow.field_for({100, 40}, false);
    ASSERT_EQ(flow.fields.size(), 4u);
    std::vector<Cell> blocks;
    for (const auto& f : flow.fields)
        blocks.push_back(f->block);
    // The goals fall in blocks 1, 2, 3 and 5 of row 1, and the new one in block 6. Reuse saved (1,
    // 1) without moving it in the list, so (2, 1) is dropped and (6, 1) comes last.
    EXPECT_EQ(blocks, (std::vector<Cell>{{1, 1}, {3, 1}, {5, 1}, {6, 1}}));
}

TEST_F(FlowFixture, AClearStraightWalkIsSplicedAtTheFirstStep) {
    const Cell start{30, 120};
    const Cell goal{40, 150};
    const Flow::PathResult r = flow.path(start, goal, false);
    ASSERT_EQ(r.result, Flow::Outcome::PATH);
    EXPECT_EQ(r.dirs, flow.splice(start, goal));
    EXPECT_EQ(flow.builds, 1);  // the field is still looked up first
}

TEST_F(FlowFixture, LongPathsGoAroundWallsAndReachTheGoal) {
    // A wall across the straight line, open only near its lower end.
    for (int y = 40; y < 220; ++y)
        grid.set_blocked({60, y}, true);
    grid.commit();
    for (const bool weighted : {false, true}) {
        // The goal is 80 columns away, twice what splice accepts, so the walk has to start by
        // following the field.
        const Flow::PathResult r = flow.path({20, 120}, {100, 130}, weighted);
        ASSERT_EQ(r.result, Flow::Outcome::PATH);
        EXPECT_EQ(walk(grid, {20, 120}, r.dirs), (Cell{100, 130}));
        EXPECT_LT(r.dirs.size(), 200u);
    }
}

TEST_F(FlowFixture, AnswersWithoutAWay) {
    struct Case {
        const char* name;
        Cell start;
        Cell goal;
        Flow::Outcome result;
    };
    // A start walled in on its own, and an open start fenced off from everything.
    for (Direction d : AROUND) grid.set_blocked(Grid::step({20, 100}, d), true);
    for (int y = 50; y <= 70; ++y) {
        grid.set_blocked({90, y}, true);
        grid.set_blocked({96, y}, true);
    }
    for (int x = 90; x <= 96; ++x) {
        // A straight step up or down crosses two rows, so a fence one row thick could be stepped
        // over; the top and bottom need two rows each.
        for (const int y : {50, 51, 69, 70})
            grid.set_blocked({x, y}, true);
    }
    grid.commit();
    const Case cases[] = {
        {"blocked start among blocked cells", {20, 100}, {40, 150}, Flow::Outcome::UNKNOWN},
        {"fenced-off open start", {93, 60}, {40, 150}, Flow::Outcome::UNREACHABLE},
        {"blocked goal", {30, 30}, {20, 100}, Flow::Outcome::UNKNOWN},
        {"goal off the grid", {30, 30}, {200, 150}, Flow::Outcome::UNKNOWN},
        {"start off the grid", {-1, 30}, {40, 150}, Flow::Outcome::UNKNOWN},
        {"start is the goal", {40, 150}, {40, 150}, Flow::Outcome::UNKNOWN},
    };
    for (const Case& c : cases) {
        const Flow::PathResult r = flow.path(c.start, c.goal, false);
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_TRUE(r.dirs.empty()) << c.name;
    }
}

TEST_F(FlowFixture, AWalledOffGoalIsReachedOnlyThroughTheSearchBox) {
    struct Case {
        int exit;
        Flow::Outcome result;
    };
    for (const Case c :
         {Case{47, Flow::Outcome::PATH}, Case{61, Flow::Outcome::UNKNOWN}, Case{0, Flow::Outcome::UNKNOWN}}) {
        // A new map per case keeps the walls of one pocket out of the next.
        OpenMap fresh;
        wall_pocket(fresh.grid, c.exit);
        // The open cells of the goal's block all count as distance 0, even those a wall cuts off
        // from the goal. Reaching the block therefore proves nothing about the goal, and the
        // remaining way has to be searched for.
        const Flow::PathResult r = fresh.flow.path({10, 144}, POCKET_GOAL, false);
        EXPECT_EQ(r.result, c.result) << "exit at column " << c.exit;
        if (r.result == Flow::Outcome::PATH) {
            EXPECT_EQ(walk(fresh.grid, {10, 144}, r.dirs), POCKET_GOAL);
        }
    }
}

TEST_F(FlowFixture, LocalSearchWalksTheFewestSteps) {
    EXPECT_EQ(flow.local_search({40, 140}, {40, 140}), Codes{});
    EXPECT_EQ(flow.local_search({40, 140}, {41, 140}), Codes{Direction::RIGHT});
    // Around a short wall: fewest steps, every step counting one.
    for (int y = 136; y <= 146; ++y)
        grid.set_blocked({42, y}, true);
    grid.commit();
    const Codes codes = flow.local_search({40, 141}, {44, 141});
    EXPECT_EQ(walk(grid, {40, 141}, codes), (Cell{44, 141}));
    // Several shortest ways may exist, so the length is compared and not the codes. The unblocked
    // walk would take 4 steps, so more than 4 shows that the wall was avoided.
    EXPECT_EQ(static_cast<int>(codes.size()), fewest_steps(grid, {40, 141}, {44, 141}));
    EXPECT_GT(codes.size(), 4u);
    // The result is empty here as well as for a start equal to its goal, so a caller cannot tell
    // the two apart from the codes alone.
    EXPECT_EQ(flow.local_search({40, 141}, {42, 140}), Codes{});  // blocked goal
}

TEST_F(FlowFixture, GreedyAndSpliceWalkStraight) {
    struct Case {
        Cell from;
        Cell to;
        Codes codes;
    };
    // Diagonal steps come first, then straight ones. From (10, 20) to (8, 15), code 4 goes up-left
    // through (9, 19) and (9, 18) to (8, 17), and code 5 goes up two rows to (8, 15). From an even
    // row up-left lowers the column, from an odd row it keeps it.
    const Case cases[] = {
        {{10, 20}, {12, 24}, steps({2, 2, 2, 2})}, {{10, 20}, {10, 26}, steps({6, 6, 6})},
        {{10, 20}, {13, 20}, steps({7, 7, 7})},    {{10, 20}, {14, 21}, steps({2, 7, 7, 7, 7})},
        {{10, 20}, {8, 15}, steps({4, 4, 4, 5})},  {{10, 20}, {10, 21}, steps({2})},
        {{10, 21}, {10, 22}, steps({3})},          {{10, 21}, {10, 20}, steps({4})},
        {{10, 20}, {10, 19}, steps({1})},          {{10, 20}, {10, 20}, {}},
        {{10, 20}, {50, 20}, steps(40, 7)},        {{10, 20}, {51, 20}, {}},  // 41 columns: refused by the span test
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flow.splice(c.from, c.to), c.codes) << c.to.x << "," << c.to.y;
    }
    grid.set_blocked({12, 20}, true);
    grid.commit();
    // One blocked cell on the line gives an empty result; splice does not look for a way around.
    EXPECT_EQ(flow.splice({10, 20}, {13, 20}), Codes{});
    EXPECT_EQ(Flow::span({10, 20}, {12, 25}), 3);
    EXPECT_EQ(Flow::span({10, 20}, {10, 20}), 0);
}

// Random walls appear and disappear; every repaired field must equal a field built from scratch.
TEST(FlowRepair, RepairEqualsAFullRebuildAfterRandomBlocking) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 gen(seed);
        Grid grid;
        grid.setup(64, 128);
        for (auto& w : grid.raw_weight)
            w = static_cast<std::uint8_t>(gen() % 40);
        grid.dirty = true;
        grid.commit();
        Flow flow;
        flow.map = &grid;
        const Cell goals[] = {{20, 40}, {40, 90}};
        for (const Cell g : goals) {
            flow.field_for(g, false);
            flow.field_for(g, true);
        }
        for (int round = 0; round < 6; ++round) {
            grid.set_blocked({30, 60}, round % 2 == 0);  // at least one real change per round
            const int changes = static_cast<int>(gen() % 12);
            for (int i = 0; i < changes; ++i) {
                const Cell c{4 + static_cast<int>(gen() % 56), 10 + static_cast<int>(gen() % 108)};
                grid.set_blocked(c, gen() % 3 != 0);
            }
            for (const Cell g : goals) {
                for (const bool weighted : {false, true}) {
                    // No commit is made after the random changes, so field_for has to take them in
                    // itself. Each of the four fields keeps its own version and needs its own
                    // repair in every round.
                    const Flow::Field& repaired = *flow.field_for(g, weighted);
                    ASSERT_EQ(flow.last_mode, FindMode::FIELD_REPAIR) << "seed " << seed;
                    // A Flow with an empty cache has nothing to repair, so it builds from scratch
                    // on the same grid.
                    Flow fresh;
                    fresh.map = &grid;
                    const Flow::Field& built = *fresh.field_for(g, weighted);
                    ASSERT_EQ(repaired.distance, built.distance)
                        << "seed " << seed << " round " << round << " weighted " << weighted;
                    ASSERT_EQ(repaired.version, grid.revision);
                }
            }
        }
    }
}

TEST(FlowRepair, ManyChangesOrALostLogRebuild) {
    Grid grid;
    grid.setup(64, 128);
    Flow flow;
    flow.map = &grid;
    flow.field_for({20, 40}, false);

    // More than a sixteenth of the grid changed.
    for (int y = 10; y < 60; ++y) {
        // The pattern blocks half of 50 rows by 56 columns, 1400 cells, while a sixteenth of 64 *
        // 128 is 512.
        for (int x = 4; x < 60; ++x)
            grid.set_blocked({x, y}, (x + y) % 2 == 0);
    }
    flow.field_for({20, 40}, false);
    EXPECT_EQ(flow.last_mode, FindMode::FIELD_REBUILD);

    // The records the field needs were pushed out of the log.
    for (int i = 0; i < 70; ++i) {
        grid.set_blocked({30, 100}, i % 2 == 0);
        // Committing inside the loop gives each toggle its own record; the log keeps the newest
        // 64, so 70 push out the first ones the field needs. Only one cell changes and it ends
        // open as it began, so the rebuild comes from the lost records and not from the number of
        // cells.
        grid.commit();
    }
    flow.field_for({20, 40}, false);
    EXPECT_EQ(flow.last_mode, FindMode::FIELD_REBUILD);
    EXPECT_EQ(flow.repairs, 0);
}

}  // namespace
}  // namespace qrv::rts::trench
