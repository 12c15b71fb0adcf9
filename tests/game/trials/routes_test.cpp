// The mass assault's flow fields on small hand-made grids: where a trooper is sent from a goal
// cell, an open cell, a blocked cell and outside the grid, and how the breadth-first pass treats
// blocked corners and blocked goal samples.
#include "game/trials/routes.h"

#include <gtest/gtest.h>

#include "game/trials/ground.h"

namespace {

using namespace qrv;
using qrv::trials::Ground;
using qrv::trials::Routes;

// A grid of the mass assault's size, open but for the cells given, with team 0's field toward a
// goal line at depth index `goal_x` (across index 40, the middle of the grid).
struct Field {
    Routes routes;
    explicit Field(std::vector<Vector2i> solid = {}, int goal_x = 90) {
        routes.reset({Routes::COLUMNS, Routes::ROWS});
        for (Vector2i c : solid) routes.set_solid(c);
        const Vector2 goal = Routes::layout_of({goal_x, 40});
        routes.build_field(0, goal.x, goal.y - Routes::GOAL_FIRST - 10.0f * Routes::STEP);
    }
    Vector2 world(Vector2i cell) const { return Ground::project(Routes::layout_of(cell)); }
    Vector2 next(Vector2i cell, Vector2 nudge = {}) const {
        const Vector2 layout = Routes::layout_of(cell) + nudge;
        return routes.next_point(layout, 0, Ground::project(layout));
    }
};

TEST(Routes, CellsAndTheGridsSize) {
    EXPECT_EQ(Routes::cell_at(Routes::ORIGIN), Vector2i(0, 0));
    EXPECT_EQ(Routes::cell_at(Routes::ORIGIN + Vector2{7.0f, -7.0f}), Vector2i(1, -1)) << "halves away from zero";
    EXPECT_EQ(Routes::cell_at({0.0f, 0.0f}), Vector2i(51, 41));
    EXPECT_EQ(Routes::cell_at({std::nanf(""), 0.0f}).x, std::numeric_limits<int32_t>::min());
    Routes empty;
    EXPECT_FALSE(empty.built());
    EXPECT_FALSE(empty.walkable({0, 0}));
    Field f;
    EXPECT_EQ(f.routes.size(), Vector2i(103, 82));
    EXPECT_EQ(Routes::layout_of({102, 81}), Vector2(713.0f, 562.0f));
}

TEST(Routes, WhereATrooperIsSentNext) {
    // A wall of blocked cells across depth index 50, open at across 10 only; behind it a blocked
    // block with an open pocket that reaches nothing.
    std::vector<Vector2i> wall;
    for (int y = 0; y < Routes::ROWS; ++y)
        if (y != 10) wall.push_back({50, y});
    for (int x = 0; x <= 38; ++x)
        for (int y = 50; y < Routes::ROWS; ++y)
            if (x < 20 || x > 32 || y < 64) wall.push_back({x, y});
    Field f(wall);

    struct Case {
        const char* what;
        Vector2i cell;
        Vector2 nudge;  // layout px off the cell's point
        Vector2 expected;
    };
    const std::vector<Case> exact = {
        {"a goal cell gives the own position", {90, 40}, {2, 3}, Ground::project(Routes::layout_of({90, 40}) + Vector2{2, 3})},
        {"a blocked cell: the nearest mapped cell within 5", {50, 40}, {3, 0}, f.world({51, 40})},
        {"a blocked cell with nothing mapped within 5 stays", {8, 75}, {}, f.world({8, 75})},
        {"an unreachable pocket is never mapped", {26, 75}, {}, f.world({26, 75})},
        {"outside the grid, nothing within 5: stays", {-20, 40}, {}, f.world({-20, 40})},
        // Nearest on screen: a layout step across and back is shorter there than one straight on.
        {"just outside the grid: the nearest mapped cell", {-2, 40}, {}, f.world({0, 39})},
    };
    for (const Case& c : exact) {
        SCOPED_TRACE(c.what);
        const Vector2 got = f.next(c.cell, c.nudge);
        EXPECT_NEAR(got.x, c.expected.x, 0.01f);
        EXPECT_NEAR(got.y, c.expected.y, 0.01f);
    }
    // On the field every step leads one column on toward the goal: in the open, and behind the
    // wall along the row of the gap.
    for (Vector2i cell : {Vector2i{60, 40}, Vector2i{40, 10}, Vector2i{49, 10}}) {
        SCOPED_TRACE(cell.x * 1000 + cell.y);
        const std::optional<Vector2i> to = f.routes.toward(0, cell);
        ASSERT_TRUE(to);
        EXPECT_EQ(to->x, cell.x + 1);
        EXPECT_LE(std::abs(to->y - cell.y), 1);
        const Vector2 got = f.next(cell);
        EXPECT_NEAR(got.x, f.world(*to).x, 0.01f);
        EXPECT_NEAR(got.y, f.world(*to).y, 0.01f);
    }
    EXPECT_EQ(f.routes.toward(0, {49, 10}), std::optional<Vector2i>(Vector2i{50, 10})) << "through the gap";
    EXPECT_FALSE(f.routes.toward(0, {-1, 40}));
    EXPECT_FALSE(f.routes.toward(0, {103, 40}));
    EXPECT_FALSE(f.routes.toward(1, {60, 40})) << "the other team has no field";
}

TEST(Routes, NoDiagonalPastABlockedCorner) {
    // Blocked cells all over: every diagonal step in the field has both cells beside it open.
    std::vector<Vector2i> solid;
    for (int x = 0; x < Routes::COLUMNS; x += 3)
        for (int y = (x / 3) % 4; y < Routes::ROWS; y += 4) solid.push_back({x, y});
    Field f(solid);
    size_t diagonals = 0;
    for (int x = 0; x < Routes::COLUMNS; ++x)
        for (int y = 0; y < Routes::ROWS; ++y) {
            const std::optional<Vector2i> to = f.routes.toward(0, {x, y});
            if (!to) continue;
            const Vector2i d = *to - Vector2i{x, y};
            ASSERT_LE(std::max(std::abs(d.x), std::abs(d.y)), 1);
            ASSERT_TRUE(f.routes.walkable({x, y}));
            if (d.x == 0 || d.y == 0) continue;
            ++diagonals;
            EXPECT_TRUE(f.routes.walkable({x + d.x, y}) && f.routes.walkable({x, y + d.y})) << x << "," << y;
        }
    EXPECT_GT(diagonals, 0u);

    // A field built on the squares between the blocked diagonal pair never steps through it.
    Field pinch({{60, 40}, {61, 41}}, 61);
    EXPECT_NE(pinch.routes.toward(0, {60, 41}), std::optional<Vector2i>(Vector2i{61, 40}));
}

TEST(Routes, BlockedGoalSamplesAreLeftOutAndAllBlockedMeansNoField) {
    std::vector<Vector2i> line;
    for (int y = 30; y <= 50; ++y) line.push_back({90, y});
    Field blocked(line);
    EXPECT_EQ(blocked.routes.mapped(0), 0u);
    EXPECT_EQ(blocked.next({60, 40}), blocked.world({60, 40})) << "every trooper of the team stays put";

    line.pop_back();  // (90, 50): the last sample is open
    Field one(line);
    EXPECT_EQ(one.routes.toward(0, {90, 50}), std::optional<Vector2i>(Vector2i{90, 50}));
    EXPECT_EQ(one.routes.toward(0, {90, 40}), std::nullopt);
    EXPECT_EQ(one.routes.mapped(0), size_t(Routes::COLUMNS * Routes::ROWS - 20));
}

}  // namespace
