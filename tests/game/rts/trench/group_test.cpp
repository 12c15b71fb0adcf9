/*
 * Checks the marching column by driving a group by hand, without a game loop: a test builds
 * soldiers over an open grid, configures a group with them, then calls its steps one at a time and
 * reads its public fields. Control runs from an order to a path of direction codes, from the path
 * to waypoints with a facing each, and from the waypoints to slots, one per member index. Shared
 * state is the fixture's grid and finder, so cells blocked in a test are seen by the group's later
 * steps. Speeds are compared as exact floats, so a change in rounding order fails here.
 */
#include "game/rts/trench/group.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/rts/trench/finder.h"
#include "game/rts/trench/grid.h"
#include "game/rts/trench/infantry.h"

namespace qrv::rts::trench {
namespace {

using Codes = Path;

Codes steps(std::initializer_list<int> codes) {
    Codes path;
    for (int code : codes) path.push_back(static_cast<Direction>(code));
    return path;
}
// Parentheses and braces pick different overloads: steps(9, 7) is nine codes of value 7, while
// steps({9, 7}) would be two codes.
Codes steps(std::size_t count, int code) {
    return Codes(count, static_cast<Direction>(code));
}

float f32(double v) {
    return static_cast<float>(v);
}

struct GroupFixture : ::testing::Test {
    Grid grid;
    Finder finder;
    // Owns the soldiers; tests and groups hold raw pointers. Being declared last, it is destroyed
    // before the finder and the grid the soldiers were configured with.
    std::vector<std::unique_ptr<Infantry>> soldiers;

    GroupFixture() {
        grid.setup(Grid::RTS_WIDTH, Grid::RTS_HEIGHT);
        finder.configure(grid);
    }

    // n soldiers in rows of six cells, starting at `from`.
    std::vector<Infantry*> squad(int n, Cell from = {20, 100}) {
        std::vector<Infantry*> out;
        for (int i = 0; i < n; ++i) {
            auto m = std::make_unique<Infantry>();
            // Row i / 6 lies two cells below the one before it. From {20, 100}, soldier 7 stands
            // at {21, 102}.
            m->configure(finder, Grid::point({from.x + i % 6, from.y + 2 * (i / 6)}), 1914 + i);
            out.push_back(m.get());
            soldiers.push_back(std::move(m));
        }
        return out;
    }

    // Far enough from the default squad that configuring a group plans a path at once instead of
    // arranging on the spot.
    static Vec2 far_goal() { return Grid::point({110, 130}); }
};

TEST_F(GroupFixture, LeaderQuorumAndTurnSlowDownFollowTheSize) {
    struct Case {
        int soldiers;
        int columns;
        int cols;
        int leader;
        int quorum;
        int slow;
    };
    // Columns are capped by the head count (three soldiers asked for six get three), the leader is
    // at cols / 2, the quorum is half the soldiers rounded down (3 gives 1), and a turn slows the
    // column for as many advances as it has columns.
    const Case cases[] = {
        {24, 6, 6, 3, 12, 6},
        {40, 7, 7, 3, 20, 7},
        {3, 6, 3, 1, 1, 3},
    };
    for (const Case& c : cases) {
        Group g;
        g.configure(finder, squad(c.soldiers), far_goal(), c.columns, 1914, true);
        EXPECT_EQ(g.cols, c.cols);
        EXPECT_EQ(g.leader_index(), c.leader);
        EXPECT_EQ(g.quorum, c.quorum);
        // The default soldier speed of 3 less five percent.
        EXPECT_EQ(g.speed, 2.8499999046325684f);
        EXPECT_EQ(g.spacing, 1);

        // Straight right, then down and right: the turn at a later waypoint slows the column.
        Codes codes = steps(6, 7);
        codes.insert(codes.end(), 6, Direction::DOWN_RIGHT);
        ASSERT_TRUE(g.follow(codes));
        // Clears any countdown already started, so that a positive value in the loop can only come
        // from a waypoint passed there.
        g.slow = 0;
        int turned_at = -1;
        while (g.wp_next < static_cast<int>(g.waypoints.size()) && turned_at < 0) {
            const int k = g.wp_next;
            g.next_waypoint();
            if (g.slow > 0) turned_at = k;
        }
        // A waypoint's facing comes from the code leading into it. Codes 0 to 5 go right, so
        // waypoint 6 still faces right, and code 6 makes waypoint 7 the first that differs.
        EXPECT_EQ(turned_at, 7) << c.soldiers;
        EXPECT_EQ(g.slow, c.slow) << c.soldiers;
        // One advance short of the countdown: with six columns, five advances leave the column
        // slowed and the sixth restores its speed.
        for (int i = 1; i < c.slow; ++i)
            g.advance();
        // 0.8 times the unslowed 2.85.
        EXPECT_EQ(g.speed, 2.2799999713897705f);
        g.advance();
        EXPECT_EQ(g.slow, 0);
        EXPECT_EQ(g.speed, 2.8499999046325684f);
        // The soldiers outlive this group, so their pointers to it are released before it goes out
        // of scope.
        g.dispose();
    }
}

TEST_F(GroupFixture, NineCodesArrangeTenCodesMarch) {
    Group g;
    g.configure(finder, squad(6), far_goal(), 6, 1914, true);
    const Vec2 start = g.slots[0];

    EXPECT_FALSE(g.follow(steps(9, 7)));
    EXPECT_TRUE(g.arranging);
    EXPECT_TRUE(g.waypoints.empty());

    // The refused path led to an arrangement, which lays the slots out anew. The next path starts
    // from slot 0, so its old position is put back.
    g.slots[0] = start;
    const Codes codes = steps({7, 7, 2, 2, 6, 6, 3, 3, 8, 5});
    ASSERT_TRUE(g.follow(codes));
    ASSERT_EQ(g.waypoints.size(), 10u);
    Vec2 w = start;
    // Waypoint i is the start plus codes 0 to i - 1. Ten codes give ten waypoints including the
    // start, so the last code adds none.
    for (std::size_t i = 1; i < codes.size(); ++i) {
        w += Grid::world(codes[i - 1]);
        EXPECT_EQ(g.waypoints[i], w);
        EXPECT_EQ(g.waypoint_orient[i], Group::DIR_ORIENT[index(codes[i - 1])]);
    }
    EXPECT_EQ(g.waypoints[0], start);
    // No step leads into the first waypoint, so it borrows the facing of the second.
    EXPECT_EQ(g.waypoint_orient[0], g.waypoint_orient[1]);
}

TEST_F(GroupFixture, ANearOrderArrangesWithoutASearch) {
    Group g;
    g.configure(finder, squad(12), far_goal(), 6, 1914, true);
    ASSERT_FALSE(g.waypoints.empty());
    // The clock serves as a count of flow lookups: if it stands still, the order was answered
    // without a search.
    const std::int64_t lookups = finder.flow.clock;
    const int epoch = g.epoch;
    g.order_to(g.anchor() + Vec2{300.0f, 100.0f});
    EXPECT_EQ(finder.flow.clock, lookups);
    EXPECT_TRUE(g.arranging);
    EXPECT_TRUE(g.waypoints.empty());
    EXPECT_EQ(g.epoch, epoch + 1);
    // The leader's slot is the destination; the front row is centred on it.
    EXPECT_EQ(g.slots[static_cast<std::size_t>(g.leader_index())], g.destination);
}

TEST_F(GroupFixture, AFarOrderPlansAPathFromTheNearestMember) {
    Group g;
    g.configure(finder, squad(12), Grid::point({24, 104}) + Vec2{200.0f, 0.0f}, 6, 1914, true);
    ASSERT_TRUE(g.arranging);  // too close for a path of ten steps
    g.order_to(far_goal());
    EXPECT_FALSE(g.arranging);
    ASSERT_GE(g.waypoints.size(), 10u);
    EXPECT_EQ(finder.last_mode, FindMode::FIELD_BUILD);
    // The plan's goal moved to a free cell near the order, 3 pixels left of its centre.
    const Vec2 d = g.destination + Vec2{3.0f, 0.0f};
    // Converting to a cell and back returns the same point only for an exact cell centre.
    EXPECT_EQ(Grid::point(Grid::world_cell(d)), d);
    EXPECT_LE(Flow::span(Grid::world_cell(d), Grid::world_cell(far_goal())), 2);
}

TEST_F(GroupFixture, SlotAxesFollowTheFacing) {
    struct Case {
        int orient;
        Vec2 layout_column;
        Vec2 advance_column;
        Vec2 final_row;
    };
    // Facings run counterclockwise on screen from 0, up, with y growing downward. The column step
    // points to the right hand of the facing and the row step points ahead. The march and advance
    // layouts differ only for facings 2 and 6, where columns are 6 or 12 pixels apart.
    const Case cases[] = {
        {0, {18, 0}, {18, 0}, {0, -48}},  {1, {18, -6}, {18, -6}, {-48, -24}},
        {2, {0, -6}, {0, -12}, {-48, 0}}, {3, {-18, -6}, {-18, -6}, {-48, 24}},
        {4, {-18, 0}, {-18, 0}, {0, 48}}, {5, {-18, 6}, {-18, 6}, {48, 24}},
        {6, {0, 6}, {0, 12}, {48, 0}},    {7, {18, 6}, {18, 6}, {48, -24}},
    };
    Group g;
    for (const Case& c : cases) {
        g.orient = c.orient;
        g.spacing = 1;
        EXPECT_EQ(g.axes(Group::Layout::MARCH).first, c.layout_column) << c.orient;
        EXPECT_EQ(g.axes(Group::Layout::ADVANCE).first, c.advance_column) << c.orient;
        EXPECT_EQ(g.axes(Group::Layout::FINAL).second, c.final_row) << c.orient;
        EXPECT_EQ(
            g.axes(Group::Layout::MARCH).second,
            Grid::world(Group::ORIENT_DIR[static_cast<std::size_t>(c.orient)]));
        g.spacing = 2;
        EXPECT_EQ(g.axes(Group::Layout::MARCH).first, c.layout_column * 2.0f);
    }
}

TEST_F(GroupFixture, AdvancingShiftsRowsForwardAndSpacesTheFrontRow) {
    Group g;
    g.configure(finder, squad(18), far_goal(), 6, 1914, true);
    ASSERT_TRUE(g.follow(steps(20, 7)));  // straight right
    g.orient = 6;
    g.wp_next = 2;
    // A copy, because advancing overwrites the slots in place.
    const std::vector<Vec2> before = g.slots;
    g.advance();
    // Each row takes over the slots of the row ahead, index by index: slot 6 gets the old slot 0,
    // slot 17 the old slot 11.
    for (int i = 6; i < 18; ++i)
        EXPECT_EQ(g.slots[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i - 6)]);
    // The leading slot lands exactly on the waypoint; only the others in the front row are
    // jittered.
    EXPECT_EQ(g.slots[0], g.waypoints[2]);
    for (int i = 1; i < 6; ++i) {
        // 12 pixels apart vertically when advancing right, give or take the jitter of -3 to 2.
        const Vec2 off = g.slots[static_cast<std::size_t>(i)] - g.slots[0] - Vec2{0.0f, 12.0f * i};
        EXPECT_GE(off.x, -3.0f);
        EXPECT_LE(off.x, 2.0f);
        EXPECT_GE(off.y, -3.0f);
        EXPECT_LE(off.y, 2.0f);
    }
    EXPECT_EQ(g.compressed_count, 0);

    // A front slot on a blocked cell collapses onto the leading slot.
    grid.set_blocked(Grid::world_cell(g.waypoints[3] + Vec2{0.0f, 24.0f}), true);
    grid.set_blocked(Grid::world_cell(g.waypoints[3] + Vec2{0.0f, 36.0f}), true);
    grid.commit();
    g.advance();
    EXPECT_GE(g.compressed_count, 1);
    EXPECT_GE(g.max_compressed, g.compressed_count);
}

TEST_F(GroupFixture, SlowingTwiceDoesNotCompound) {
    Group g;
    g.configure(finder, squad(6), far_goal(), 6, 1914, true);
    g.set_slow(3);
    g.set_slow(3);
    // 2.85 times 0.8 once. Applying the factor to the already slowed speed would give about 1.82.
    EXPECT_EQ(g.speed, 2.2799999713897705f);
    EXPECT_EQ(g.speed_factor, 0.800000011920929f);
}

TEST_F(GroupFixture, RemovingAMemberMidSlowDownKeepsTheColumnAtItsUnslowedSpeed) {
    std::vector<Infantry*> members = squad(6);
    // Set before the group is configured, since the group takes its speed from the slowest member:
    // 2.0 less five percent is 1.9.
    members[4]->base_speed = 2.0f;
    Group g;
    g.configure(finder, members, far_goal(), 6, 1914, true);
    EXPECT_EQ(g.speed, f32(2.0 - 2.0 * 0.05000000074505806));
    ASSERT_TRUE(g.follow(steps(20, 7)));  // straight on: no turn restarts the slow-down
    g.orient = 6;
    g.wp_next = 1;
    g.set_slow(3);
    // Drops the slowest member during the countdown. The unslowed speed must rise from 1.9 to 2.85
    // while the factor of 0.8 stays in force.
    g.remove_members({members[4]});
    const float unslowed = 2.8499999046325684f;
    EXPECT_EQ(g.unslowed_speed, unslowed);
    EXPECT_EQ(g.speed, 2.2799999713897705f);  // still slowed, now from the faster members' speed
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(g.speed, unslowed);
        g.advance();
    }
    EXPECT_EQ(g.speed, unslowed);
    // A soldier catching up uses a speed of its own, which would hide the group's.
    members[0]->catch_up = false;
    EXPECT_EQ(members[0]->speed(), static_cast<double>(unslowed));
}

TEST_F(GroupFixture, RemovalsKeepIndicesAndEndInADeadGroup) {
    std::vector<Infantry*> members = squad(4);
    for (Infantry* m : members)
        m->size = 20.0f;
    Group g;
    g.configure(finder, members, far_goal(), 6, 1914, true);
    EXPECT_EQ(g.spacing, 2);
    EXPECT_EQ(g.cols, 4);
    EXPECT_EQ(g.leader_index(), 2);

    g.remove_members({members[2], members[0]});
    EXPECT_EQ(g.members.size(), 4u);
    // Removal leaves a null gap rather than closing up, so the remaining members keep their
    // indices and with them their slots.
    EXPECT_EQ(g.members[2], nullptr);
    EXPECT_EQ(members[2]->group, nullptr);
    EXPECT_EQ(g.live, 2);
    EXPECT_EQ(g.quorum, 1);
    EXPECT_EQ(g.leader_index(), 1);  // scanning down from the middle skips the gaps
    EXPECT_EQ(g.spacing, 2);

    g.remove_members({members[1]});
    EXPECT_EQ(g.quorum, 0);
    EXPECT_EQ(g.spacing, 1);
    // Columns 2, 1 and 0 are all gaps now, so the search ends at the one index left.
    EXPECT_EQ(g.leader_index(), 3);
    // The one member left ends the wait at the first waypoint as soon as it arrives.
    g.slots[3] = members[3]->pos;
    g.wp_next = 1;
    g.stepping = true;
    g.check_arrival();
    EXPECT_FALSE(g.stepping);

    // The same soldier listed twice must be counted out once, leaving the live count at 0 and not
    // below.
    g.remove_members({members[3], members[3]});
    EXPECT_TRUE(g.dead);
    EXPECT_TRUE(g.done);
    EXPECT_EQ(g.live, 0);
    g.tick();  // a dead group does nothing
}

TEST_F(GroupFixture, ABlockedSlotIsCountedOrMovedOffTheLeadingSlot) {
    Group g;
    g.configure(finder, squad(6), far_goal(), 6, 1914, true);
    const Cell wall = Grid::world_cell(g.slots[0]);
    grid.set_blocked(wall, true);
    grid.commit();
    // Starts the count from zero; the total of 1 at the end also shows that moving the leading
    // slot is not counted.
    g.blocked = 0;
    g.check_slot(0);  // the leading slot itself: moved to a free cell, 3 pixels left of its centre
    EXPECT_TRUE(grid.open(grid.at(g.slots[0])));
    const Vec2 d = g.slots[0] + Vec2{3.0f, 0.0f};
    EXPECT_EQ(Grid::point(Grid::world_cell(d)), d);

    g.slots[2] = Grid::point(wall);
    g.check_slot(2);
    EXPECT_EQ(g.blocked, 1);
}

TEST_F(GroupFixture, DisposeReleasesOnlyItsOwnMembers) {
    std::vector<Infantry*> members = squad(3);
    Group first;
    first.configure(finder, members, far_goal(), 6, 1914, true);
    Group second;
    second.configure(finder, {members[0]}, far_goal(), 6, 1914, true);
    // The second group takes the soldier over while the first still lists it.
    EXPECT_EQ(members[0]->group, &second);
    first.remove_members({members[0]});
    // A group may clear a member's pointer only if it points to that group; otherwise this removal
    // would cut the soldier off from its new one.
    EXPECT_EQ(members[0]->group, &second);  // it left the first group long ago
    first.dispose();
    EXPECT_EQ(members[1]->group, nullptr);
    EXPECT_TRUE(first.members.empty());
    first.tick();
}

}  // namespace
}  // namespace qrv::rts::trench
