/*
 * Checks how the finder answers requests for a way, from the cheapest answer to a full wave, and
 * what each costs. Tests start from an open grid, block cells and commit them, then compare the
 * answer's code with the mode the finder left behind and walk the returned steps to see that they
 * arrive. Work that does not fit into a step waits in a queue, so those tests call begin_tick() to
 * open the next budget and let the finder answer. The last tests do the same for whole groups,
 * whose plans take turns in windows of three steps.
 */
#include "game/rts/trench/finder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/rts/trench/grid.h"
#include "game/rts/trench/group.h"
#include "game/rts/trench/infantry.h"
#include "game/rts/trench/pocket.h"

namespace qrv::rts::trench {
namespace {

using testing::POCKET_GOAL;
using testing::walk;
using testing::wall_pocket;
using Codes = Path;
using testing::steps;

// An open grid of the RTS's size with a configured finder.
struct OpenField {
    // The finder is configured with this grid, so the grid is declared first and destroyed last.
    Grid grid;
    Finder finder;

    OpenField() {
        grid.setup(Grid::RTS_WIDTH, Grid::RTS_HEIGHT);
        finder.configure(grid);
    }

    // The caller owns the soldier, while the finder's queue holds a raw pointer; the soldier must
    // outlive any entry made for it.
    std::unique_ptr<Infantry> soldier(Cell c) {
        auto m = std::make_unique<Infantry>();
        m->configure(finder, Grid::point(c), 0);
        return m;
    }

    // Blocks the ring of cells around c, leaving c itself open.
    void fence(Cell c) {
        // Blocking goes cell by cell, and one commit after the loop covers the whole ring.
        for (Direction d : STEPS) grid.set_blocked(Grid::step(c, d), true);
        grid.commit();
    }
};

struct FinderFixture : ::testing::Test, OpenField {};

TEST(FinderModes, EachAnswerNamesHowItWasFound) {
    struct Case {
        const char* name;
        // Null leaves the field open.
        std::function<void(OpenField&)> prepare;
        Cell from;
        Cell to;
        RequestResult::Code code;
        FindMode mode;
    };
    // Distance in cells alone does not choose the answer: four rows down, to (40, 104), is walked
    // straight, while four columns across, to (44, 100), takes a wave.
    const Case cases[] = {
        {"blocked goal",
         [](OpenField& f) {
             f.grid.set_blocked({44, 100}, true);
         },
         {40, 100},
         {44, 100},
         RequestResult::Code::NO_WAY,
         FindMode::BLOCKED},
        {"goal outside the interior", nullptr, {40, 100}, {3, 100}, RequestResult::Code::NO_WAY, FindMode::BLOCKED},
        {"near and clear", nullptr, {40, 100}, {40, 104}, RequestResult::Code::STRAIGHT, FindMode::NEAR_DIRECT},
        {"short wave", nullptr, {40, 100}, {44, 100}, RequestResult::Code::FOLLOW, FindMode::LEE_WAVE},
        {"adjacent goal behind a blocked corner",
         [](OpenField& f) {
             f.grid.set_blocked({40, 101}, true);
         },
         {40, 100},
         {41, 100},
         RequestResult::Code::FOLLOW,
         FindMode::LEE_LOCAL},
        {"long request on a new field", nullptr, {20, 40}, {90, 200}, RequestResult::Code::FOLLOW, FindMode::FIELD_BUILD},
        {"long request from a fenced-off start",
         [](OpenField& f) {
             f.fence({20, 40});
         },
         {20, 40},
         {90, 200},
         RequestResult::Code::NO_WAY,
         FindMode::UNREACHABLE},
    };
    for (const Case& c : cases) {
        // Each case gets its own field, so no path or flow field left by an earlier case can
        // answer and change the mode.
        OpenField f;
        if (c.prepare) c.prepare(f);
        // The cases that only call set_blocked() rely on this commit; fence() has already made its
        // own.
        f.grid.commit();
        auto m = f.soldier(c.from);
        const RequestResult r = f.finder.request(*m, Grid::point(c.to), Infantry::Order::GOAL);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(f.finder.last_mode, c.mode) << c.name;
        if (r.code == RequestResult::Code::FOLLOW) {
            EXPECT_EQ(walk(f.grid, c.from, r.dirs), c.to) << c.name;
        }
    }
}

TEST_F(FinderFixture, ASlowSoldierIsRefusedWhateverTheGoal) {
    auto m = soldier({40, 100});
    m->base_speed = 0.19f;
    // The goals are a neighbouring cell, one that a normal soldier reaches by a short wave and one
    // that takes a long request, so the refusal must hold for each kind of search.
    for (const Cell goal : {Cell{40, 101}, Cell{44, 100}, Cell{90, 200}}) {
        EXPECT_EQ(finder.request(*m, Grid::point(goal), Infantry::Order::GOAL).code, RequestResult::Code::NO_WAY);
        EXPECT_EQ(finder.last_mode, FindMode::BLOCKED);
    }
}

TEST_F(FinderFixture, APointInTheOwnCellIsWalkedStraight) {
    auto m = soldier({40, 100});
    EXPECT_EQ(finder.request(*m, Grid::point({40, 100}) + Vec2{10.0f, 3.0f}, Infantry::Order::GOAL).code,
              RequestResult::Code::STRAIGHT);
}

TEST_F(FinderFixture, AStoredPathAnswersAgainAndSplicesANearbyStart) {
    const Cell start{40, 100};
    const Cell goal{43, 104};
    auto first = soldier(start);
    const RequestResult stored = finder.request(*first, Grid::point(goal), Infantry::Order::GOAL);
    ASSERT_EQ(stored.code, RequestResult::Code::FOLLOW);
    ASSERT_EQ(finder.last_mode, FindMode::LEE_WAVE);
    ASSERT_EQ(finder.cache.size(), 1u);

    // Cleared so that the 2 points read below are the charge for the cached answer alone, without
    // the cost of the first search.
    finder.budget_used = 0;
    const RequestResult again = finder.request(*first, Grid::point(goal), Infantry::Order::GOAL);
    EXPECT_EQ(again.code, RequestResult::Code::FOLLOW);
    EXPECT_EQ(again.dirs, stored.dirs);
    EXPECT_EQ(finder.last_mode, FindMode::PATH_CACHE);
    EXPECT_EQ(finder.budget_used, 2);

    // One row lower in the same column, heading the same way: one spliced step, then the stored codes.
    auto second = soldier({40, 101});
    const RequestResult spliced = finder.request(*second, Grid::point(goal), Infantry::Order::GOAL);
    EXPECT_EQ(spliced.code, RequestResult::Code::FOLLOW);
    EXPECT_EQ(finder.last_mode, FindMode::PATH_CACHE);
    // UP_LEFT from (40, 101) lands on (40, 100), the stored start, from where the stored codes
    // hold unchanged.
    Codes expected{Direction::UP_LEFT};
    expected.insert(expected.end(), stored.dirs.begin(), stored.dirs.end());
    EXPECT_EQ(spliced.dirs, expected);
    // The spliced path is not stored as a record of its own.
    EXPECT_EQ(finder.cache.size(), 1u);
}

TEST(FinderCache, ScoresRecordsByStartAndGoal) {
    const Finder::Route record{{40, 100}, {50, 110}, {}, 0};
    struct Case {
        const char* name;
        Cell s;
        Cell g;
        int score;
    };
    // The record runs down and to the right, from (40, 100) to (50, 110). A request from (40, 102)
    // to row 90 heads up and one from (41, 100) to column 30 heads left, so both get 10000, the
    // same score as a start too far away. Among usable records a lower score is a closer match: a
    // goal three rows off gives 3, the exact goal 0.
    const Case cases[] = {
        {"same start and goal", {40, 100}, {50, 110}, 0},
        {"two columns off", {42, 100}, {50, 110}, 10000},
        {"four rows off", {40, 104}, {50, 110}, 10000},
        {"same column, rows heading the other way", {40, 102}, {50, 90}, 10000},
        {"next column, columns heading the other way", {41, 100}, {30, 110}, 10000},
        {"same start, goal two rows and a column off", {40, 100}, {51, 112}, 4},
        {"start a row off, same goal", {40, 101}, {50, 110}, 0},
        {"next column, goal three rows off", {39, 101}, {50, 113}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Finder::score(record, c.s, c.g), c.score) << c.name;
}

TEST_F(FinderFixture, TheCacheDropsItsOldestAndExpiresOldRecords) {
    for (int i = 0; i < 80; ++i)
        finder.store_path({10 + i, 20}, {10 + i, 30}, {Direction::DOWN});
    finder.store_path({100, 20}, {100, 30}, {Direction::DOWN});
    // Of the 81 records stored, the five oldest are gone, columns 10 to 14: 81 - 5 = 76. The cache
    // drops a batch from its front and not one record at a time.
    ASSERT_EQ(finder.cache.size(), 76u);
    EXPECT_EQ(finder.cache.front().start, (Cell{15, 20}));

    finder.cache.clear();
    finder.store_path({10, 20}, {10, 30}, {Direction::DOWN});  // stored at step 0
    for (int i = 0; i < 100; ++i)
        finder.begin_tick();
    finder.store_path({11, 20}, {11, 30}, {Direction::DOWN});  // stored at step 100
    finder.begin_tick();
    finder.begin_tick();  // step 102: a record of step 0 is still not older than 160 steps
    EXPECT_EQ(finder.cache.size(), 2u);
    // By step 202 the first record is 202 steps old and past the limit of 160, while the second is
    // only 102 steps old and stays.
    for (int i = 0; i < 100; ++i)
        finder.begin_tick();  // step 202
    ASSERT_EQ(finder.cache.size(), 1u);
    EXPECT_EQ(finder.cache.front().tick, 100);
}

TEST_F(FinderFixture, ALongRequestWaitsWhenTheBudgetIsSpentAndIsAnsweredLater) {
    wall_pocket(grid, 61);
    auto m = soldier({10, 144});
    const Vec2 goal = Grid::point(POCKET_GOAL);
    // The request is made directly and not through order_move(), so the soldier's final point is
    // set by hand.
    m->final = goal;
    // A budget used up to its maximum is what turns this long request into a deferred one.
    finder.budget_used = finder.budget_max;
    const RequestResult r = finder.request(*m, goal, Infantry::Order::GOAL);
    EXPECT_EQ(r.code, RequestResult::Code::DEFERRED);
    EXPECT_EQ(finder.last_mode, FindMode::DEFERRED);
    m->apply_request(r);
    EXPECT_TRUE(m->pending);
    ASSERT_EQ(finder.queue.size(), 1u);

    // The new step opens a fresh budget and works off the queue. The answer goes straight to the
    // soldier: its path is filled and pending is cleared without another apply_request() here.
    finder.begin_tick();
    EXPECT_TRUE(finder.queue.empty());
    EXPECT_FALSE(m->pending);
    EXPECT_FALSE(m->is_stopped);
    EXPECT_EQ(finder.last_mode, FindMode::LEE_WAVE);
    EXPECT_EQ(walk(grid, {10, 144}, m->path), POCKET_GOAL);
    EXPECT_GE(finder.budget_used, 10);  // the flow field failed: 10 points before the wave
}

TEST_F(FinderFixture, ANewOrderDropsTheDeferredRequest) {
    wall_pocket(grid, 61);
    for (const bool by_stop : {false, true}) {
        auto m = soldier({10, 144});
        m->final = Grid::point(POCKET_GOAL);
        finder.budget_used = finder.budget_max;
        m->apply_request(finder.request(*m, m->final, Infantry::Order::GOAL));
        ASSERT_EQ(finder.queue.size(), 1u);
        if (by_stop) {
            m->stop();
        } else {
            m->order_move(Grid::point({10, 150}));
        }
        // Taken after the stop or the new order, so a late answer to the old request would show as
        // a changed path.
        const Codes before = m->path;
        finder.begin_tick();
        EXPECT_TRUE(finder.queue.empty());
        EXPECT_EQ(m->path, before) << (by_stop ? "stop" : "new order");
    }
}

TEST_F(FinderFixture, TheBudgetFollowsTheBacklogOneStepLate) {
    struct Case {
        int waiting;
        int budget;
    };
    auto m = soldier({40, 100});
    for (const Case c : {Case{0, 20}, Case{100, 20}, Case{101, 40}, Case{300, 40}, Case{301, 100}}) {
        // Records of an old epoch wait in the queue and are dropped when the step reaches them.
        for (int i = 0; i < c.waiting; ++i)
            finder.queue.push_back({m.get(), m->pos, m->epoch - 1});
        // This call only notes how many were waiting; the next one turns the number into a budget.
        // So 100 waiting still give 20, 101 give 40, and 301 give 100, although the queue itself
        // has been emptied by then.
        finder.begin_tick();
        EXPECT_EQ(finder.last_deferred, c.waiting);
        finder.begin_tick();
        EXPECT_EQ(finder.budget_max, c.budget) << c.waiting << " waiting";
        EXPECT_EQ(finder.budget_used, 0);
    }
}

TEST_F(FinderFixture, AWaveWithNoWaySpendsItsEstimate) {
    // The goal cell itself stays open, so the request is not refused as BLOCKED but goes on to a
    // wave that cannot get in.
    fence({44, 100});
    auto m = soldier({40, 100});
    const RequestResult r = finder.request(*m, Grid::point({44, 100}), Infantry::Order::GOAL);
    EXPECT_EQ(r.code, RequestResult::Code::NO_WAY);
    // A failed search is charged as well, or hopeless requests would cost the step nothing.
    EXPECT_EQ(finder.budget_used, 4);
    EXPECT_EQ(finder.last_mode, FindMode::LEE_WAVE);
    EXPECT_TRUE(finder.wave({40, 100}, {44, 100}, false).empty());
    // Failures are not cached, so asking again means searching again.
    EXPECT_TRUE(finder.cache.empty());
}

TEST_F(FinderFixture, TheWaveFindsAWayAroundWalls) {
    wall_pocket(grid, 61);
    for (const bool weighted : {false, true}) {
        const Codes codes = finder.wave({10, 144}, POCKET_GOAL, weighted);
        EXPECT_EQ(walk(grid, {10, 144}, codes), POCKET_GOAL);
    }
    // An empty result has two meanings, already there and no way, so a caller has to tell them
    // apart itself. A goal outside the grid gives the same empty path.
    EXPECT_TRUE(finder.wave({10, 144}, {10, 144}, false).empty());
    EXPECT_TRUE(finder.wave({10, 144}, {-5, 144}, false).empty());
}

TEST_F(FinderFixture, NearAndClearTestsFourPointsButNotTheEnd) {
    // Starting 20 above the cell's point lets a segment of 119 end 99 below it, still inside (40,
    // 104) and just under the length limit: 119 passes, 120 does not.
    const Vec2 a = Grid::point({40, 100}) - Vec2{0.0f, 20.0f};
    const Vec2 b = a + Vec2{0.0f, 119.0f};  // the last quarter lies in (40, 104)
    EXPECT_TRUE(finder.near_clear(a, b));
    EXPECT_FALSE(finder.near_clear(a, a + Vec2{0.0f, 120.0f}));
    grid.set_blocked({40, 104}, true);
    grid.commit();
    // Only the end lies in the blocked cell, and the end is not tested; blocking (40, 102) on the
    // way does count.
    EXPECT_TRUE(finder.near_clear(a, b));
    grid.set_blocked({40, 102}, true);
    grid.commit();
    EXPECT_FALSE(finder.near_clear(a, b));
}

TEST_F(FinderFixture, GroupPathsFallBackToAWeightedWave) {
    wall_pocket(grid, 61);
    const Codes around = finder.group_path(Grid::point({10, 144}), Grid::point(POCKET_GOAL));
    EXPECT_EQ(finder.last_mode, FindMode::GROUP_WAVE);
    // The fallback wave uses up the whole budget of the step, so a long request by a single
    // soldier in the same step would be deferred.
    EXPECT_EQ(finder.budget_used, finder.budget_max);
    EXPECT_EQ(walk(grid, {10, 144}, around), POCKET_GOAL);

    // The budget is still spent from the call above, yet the group gets its path: a spent budget
    // does not hold group paths back.
    const Codes open = finder.group_path(Grid::point({10, 40}), Grid::point({100, 200}));
    EXPECT_EQ(walk(grid, {10, 40}, open), (Cell{100, 200}));

    fence({20, 40});
    EXPECT_TRUE(finder.group_path(Grid::point({20, 40}), Grid::point({100, 200})).empty());
}

TEST_F(FinderFixture, RelocateFindsAnAcceptableCellNearby) {
    RandomTable table;
    table.seed_table(RandomTable::SEED);
    const Cell c{40, 100};
    const Cell found = finder.relocate(c, table);
    EXPECT_NE(found, c);
    EXPECT_TRUE(grid.acceptable(found, nullptr));
    EXPECT_LE(Flow::span(found, c), 1);

    // From the interior's corner the walk may stray out, but what it returns lies inside.
    for (int i = 0; i < 20; ++i) {
        // The draw differs from call to call, so the corner is tried twenty times.
        const Cell edge = finder.relocate({4, 10}, table);
        EXPECT_TRUE(grid.acceptable(edge, nullptr)) << edge.x << "," << edge.y;
    }

    // The same table state gives the same cell.
    RandomTable again;
    // The first table has served 21 calls by now, so only a freshly seeded one can repeat the
    // first result.
    again.seed_table(RandomTable::SEED);
    EXPECT_EQ(finder.relocate(c, again), found);

    // Every neighbour crowded: the walk goes further out.
    std::vector<std::unique_ptr<Infantry>> crowd;
    for (Direction d : STEPS) crowd.push_back(soldier(Grid::step(c, d)));
    for (auto& m : crowd)
        m->pos = m->pos - Vec2{20.0f, 0.0f};
    // The positions were written directly, so the grid has to be told where each soldier stands
    // before it can judge the cells as crowded.
    for (auto& m : crowd)
        grid.relocate_unit(*m);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(grid.acceptable(finder.relocate(c, table), nullptr));
}

TEST(FinderRelocate, NoAcceptableCellGivesTheCellBack) {
    Grid grid;
    grid.setup(20, 30);
    for (int id = 0; id < grid.count; ++id)
        grid.set_blocked(grid.cell(id), true);
    grid.commit();
    Finder finder;
    finder.configure(grid);
    // The search has to end even when no cell will do. The cell that comes back is then blocked
    // itself, so a result equal to the input does not mean that the place is acceptable.
    EXPECT_EQ(finder.relocate({8, 14}, finder.rng), (Cell{8, 14}));
}

// Two plans asking for the finder in the same window of three steps.
struct PlanFixture : FinderFixture {
    // Declared before the groups, so the groups are destroyed while their soldiers still exist.
    std::vector<std::unique_ptr<Infantry>> soldiers;
    Group first;
    Group second;

    std::vector<Infantry*> squad(Cell from, int n) {
        std::vector<Infantry*> out;
        for (int i = 0; i < n; ++i) {
            // Three soldiers a row, with rows two cells apart: six from (10, 40) fill columns 10
            // to 12 in rows 40 and 42.
            soldiers.push_back(soldier({from.x + i % 3, from.y + 2 * (i / 3)}));
            out.push_back(soldiers.back().get());
        }
        return out;
    }
};

TEST_F(PlanFixture, ASecondPlanInTheSameWindowWaitsForTheNext) {
    // The first plan of a window runs inside configure() itself, so its waypoints are there at
    // once.
    first.configure(finder, squad({10, 40}, 6), Grid::point({100, 200}), 6, 1915, false);
    EXPECT_FALSE(first.queued);
    EXPECT_FALSE(first.waypoints.empty());
    const std::vector<Infantry*> late = squad({10, 100}, 6);
    second.configure(finder, late, Grid::point({100, 120}), 6, 1916, false);
    EXPECT_TRUE(second.queued);
    // An epoch that stays the same shows that the waiting plan has not given its soldiers orders
    // yet; it rises once the plan runs.
    const int epoch = late[0]->epoch;
    finder.begin_tick();  // steps 1 and 2 still belong to the first window
    finder.begin_tick();
    EXPECT_TRUE(second.queued);
    EXPECT_EQ(late[0]->epoch, epoch);
    // Step 3 opens the next window, and the waiting plan runs within this call.
    finder.begin_tick();
    EXPECT_FALSE(second.queued);
    EXPECT_GT(late[0]->epoch, epoch);
    EXPECT_FALSE(second.waypoints.empty());
}

TEST_F(PlanFixture, AWaitingPlanSpendsTheBudgetOfTheStepItRunsIn) {
    wall_pocket(grid, 61);
    first.configure(finder, squad({10, 40}, 6), Grid::point({100, 200}), 6, 1915, false);
    // The walls around this goal make the plan fall back to a wave, which is what leaves a visible
    // charge on the budget.
    second.configure(finder, squad({10, 140}, 6), Grid::point(POCKET_GOAL), 6, 1916, false);
    ASSERT_TRUE(second.queued);
    for (int i = 0; i < 3; ++i)
        finder.begin_tick();
    ASSERT_FALSE(second.queued);
    // The budget opened before the plan ran, so its fallback wave is charged to this step.
    EXPECT_EQ(finder.last_mode, FindMode::GROUP_WAVE);
    EXPECT_EQ(finder.budget_max, 20);
    // Had the budget been reset after the plan, it would read 0 here.
    EXPECT_GE(finder.budget_used, finder.budget_max);
}

TEST_F(PlanFixture, AWaitingPlanSkipsRemovedMembersAndDropsAnEmptyGroup) {
    first.configure(finder, squad({10, 40}, 6), Grid::point({100, 200}), 6, 1915, false);
    const std::vector<Infantry*> late = squad({10, 100}, 6);
    second.configure(finder, late, Grid::point({100, 120}), 6, 1916, false);
    Group third;
    third.configure(finder, squad({10, 160}, 4), Grid::point({100, 180}), 6, 1917, false);
    ASSERT_TRUE(second.queued && third.queued);
    // The leader and the first member leave; the third group is let go altogether.
    second.remove_members({late[0], late[3]});
    // Disposing of a group takes its entry out of the queue, so the finder does not come back to a
    // group that is gone.
    third.dispose();
    EXPECT_EQ(finder.group_queue.size(), 1u);
    const int epoch = late[1]->epoch;
    for (int i = 0; i < 3; ++i)
        finder.begin_tick();
    EXPECT_FALSE(second.queued);
    // This soldier stayed in the group, so its new epoch shows that the plan ran for those who
    // were left.
    EXPECT_GT(late[1]->epoch, epoch);
    EXPECT_EQ(late[0]->group, nullptr);
    EXPECT_EQ(second.leader_index(), 2);
}

}  // namespace
}  // namespace qrv::rts::trench
