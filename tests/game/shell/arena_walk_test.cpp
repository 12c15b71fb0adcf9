#include "game/shell/arena_walk.h"

#include <gtest/gtest.h>

#include "engine/physics/physics_fixtures.h"
#include "game/shell/core/arena.h"

using namespace qrv;
using qrv::shell::Arena;
using qrv::shell::ArenaWalk;

TEST(ArenaWalk, WalkGridSizeAndBlockedCells) {
    test::PhysicsScene s;
    struct Case {
        Vector2 end;
        Vector2i cells;
    } cases[] = {{{95, 40}, {5, 3}}, {{100, 40}, {6, 3}}, {{0, 0}, {1, 1}}};
    for (const auto& c : cases) {
        AStarGrid2D grid;
        ArenaWalk::build_walk_grid(grid, s.world, {0, 0}, c.end, 20.0f, 4.0f, 1);
        EXPECT_EQ(grid.get_region().size, c.cells) << c.end.x;
    }

    // A wall on layer 1 around the world point of layout cell (2, 1); one on layer 4 that the mask ignores.
    Vector2 blocked = Arena::to_world(Vector2{40, 20});
    s.wall(blocked, {6, 6}, 1, 0);
    s.wall(Arena::to_world(Vector2{80, 0}), {6, 6}, 4, 0);
    AStarGrid2D grid;
    ArenaWalk::build_walk_grid(grid, s.world, {0, 0}, {100, 40}, 20.0f, 4.0f, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(grid.is_point_solid({x, y}), x == 2 && y == 1) << x << "," << y;
    // Diagonals never cut past the solid cell.
    auto path = grid.get_id_path({1, 1}, {3, 1});
    ASSERT_FALSE(path.empty());
    for (size_t i = 1; i < path.size(); ++i) {
        Vector2i d = path[i] - path[i - 1];
        if (d.x != 0 && d.y != 0) {
            EXPECT_FALSE(grid.is_point_solid({path[i - 1].x + d.x, path[i - 1].y}));
            EXPECT_FALSE(grid.is_point_solid({path[i - 1].x, path[i - 1].y + d.y}));
        }
    }

    AStarGrid2D bad;
    ArenaWalk::build_walk_grid(bad, s.world, {0, 0}, {100, 40}, 0.0f, 4.0f, 1);
    EXPECT_EQ(bad.get_region().size, Vector2i(0, 0));
}

TEST(ArenaWalk, WalkSegmentClearTestsBothSides) {
    test::PhysicsScene s;
    // A wall that only the upper side ray (y = -6) crosses, not the centre line (y = 0).
    s.wall({50, -6.5f}, {10, 5}, 1, 0);
    EXPECT_FALSE(ArenaWalk::walk_segment_clear(s.world, {0, 0}, {100, 0}, 6.0f, 1));
    EXPECT_TRUE(ArenaWalk::walk_segment_clear(s.world, {0, 0}, {100, 0}, 2.0f, 1));
    EXPECT_TRUE(ArenaWalk::walk_segment_clear(s.world, {0, 0}, {100, 0}, 6.0f, 2));
    // Nearly no movement is always clear, even inside a wall.
    EXPECT_TRUE(ArenaWalk::walk_segment_clear(s.world, {50, -6}, {50.05f, -6}, 6.0f, 1));
}
