/*
 * Checks AStarGrid2D against routes worked out by hand and against a plain Dijkstra search on
 * random grids. grid_from() draws a grid from text, route_cost() walks a returned path while
 * testing each step, and reference_cost() computes the cheapest cost on its own; both costs rest
 * on diagonal_allowed() for the corner rules. Other tests cover positions, partial routes,
 * weights, tie-breaking and the need to call update() after a region change.
 */
#include "engine/core/astar_grid2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/log_capture.h"
#include "engine/core/random_number_generator.h"

using namespace qrv;

using Mode = AStarGrid2D::DiagonalMode;
using Path = std::vector<Vector2i>;

namespace {

const double SQRT2 = std::sqrt(2.0);

// A grid from a picture: '#' solid, anything else free; row 0 is y = 0.
AStarGrid2D grid_from(const std::vector<std::string>& rows, Mode mode = Mode::ONLY_IF_NO_OBSTACLES) {
    AStarGrid2D g;
    // The first row sets the width, so rows must not be empty and no later row may be shorter.
    g.set_region(Rect2i(0, 0, int32_t(rows[0].size()), int32_t(rows.size())));
    g.set_diagonal_mode(mode);
    // Has to come before the cells are marked: update() frees every cell, and edits are refused
    // while the region is dirty.
    g.update();
    for (int32_t y = 0; y < int32_t(rows.size()); ++y)
        for (int32_t x = 0; x < int32_t(rows[0].size()); ++x)
            if (rows[size_t(y)][size_t(x)] == '#') g.set_point_solid({x, y});
    return g;
}

// The side cells are the two that touch both a and b along an edge. From (0, 0) to (1, 1) they are
// (1, 0) and (0, 1). Meant for diagonal steps only.
bool diagonal_allowed(const AStarGrid2D& g, Vector2i a, Vector2i b, Mode mode) {
    bool side_x = !g.is_point_solid({b.x, a.y}), side_y = !g.is_point_solid({a.x, b.y});
    switch (mode) {
        case Mode::ALWAYS:
            return true;
        case Mode::NEVER:
            return false;
        case Mode::AT_LEAST_ONE_WALKABLE:
            return side_x || side_y;
        case Mode::ONLY_IF_NO_OBSTACLES:
            return side_x && side_y;
    }
    return false;
}

// Cost of a route, checking on the way that every step is one the rules allow.
double route_cost(const AStarGrid2D& g, const Path& path, Mode mode) {
    double cost = 0.0;
    for (size_t i = 0; i < path.size(); ++i) {
        // EXPECT and not ASSERT, here and below: ASSERT returns without a value, which a function
        // returning double does not allow.
        EXPECT_FALSE(g.is_point_solid(path[i]));
        if (i == 0) continue;
        Vector2i d = path[i] - path[i - 1];
        EXPECT_TRUE(std::abs(d.x) <= 1 && std::abs(d.y) <= 1 && !(d.x == 0 && d.y == 0));
        bool diagonal = d.x != 0 && d.y != 0;
        if (diagonal) {
            EXPECT_TRUE(diagonal_allowed(g, path[i - 1], path[i], mode));
        }
        // A step costs its length times the weight of the cell it enters, so the weight of the
        // start cell never counts.
        cost += (diagonal ? SQRT2 : 1.0) * g.get_point_weight_scale(path[i]);
    }
    return cost;
}

// Plain Dijkstra over the same rules: the reference for the cheapest cost (-1 when unreachable).
double reference_cost(const AStarGrid2D& g, Vector2i from, Vector2i to, Mode mode) {
    // Expects both ends to be free cells inside the region; the search itself does not check them.
    Rect2i r = g.get_region();
    // Row-major index after shifting by the region's origin. With the region (-7, 3, 24, 17), cell
    // (-7, 3) is 0 and (16, 19) is 16 * 24 + 23 = 407.
    auto idx = [&](Vector2i p) { return size_t((p.y - r.position.y) * r.size.x + (p.x - r.position.x)); };
    std::vector<double> dist(size_t(r.size.x * r.size.y), INFINITY);
    using Item = std::pair<double, Vector2i>;
    // priority_queue keeps its largest item on top; the reversed comparison brings the cheapest
    // one there instead.
    auto cmp = [](const Item& a, const Item& b) { return a.first > b.first; };
    std::priority_queue<Item, std::vector<Item>, decltype(cmp)> open(cmp);
    dist[idx(from)] = 0.0;
    open.push({0.0, from});
    while (!open.empty()) {
        auto [d, p] = open.top();
        open.pop();
        // A cell is pushed again whenever a cheaper way to it is found, and the older entries stay
        // in the queue. This skips them.
        if (d > dist[idx(p)]) continue;
        // Items leave the queue in order of cost and no step has a negative cost, so the first
        // time the goal comes out its cost is the lowest.
        if (p == to) return d;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                Vector2i n{p.x + dx, p.y + dy};
                // Cells outside the region count as solid, so this is also the bounds check that
                // keeps idx(n) within dist.
                if ((dx == 0 && dy == 0) || g.is_point_solid(n)) continue;
                bool diagonal = dx != 0 && dy != 0;
                if (diagonal && !diagonal_allowed(g, p, n, mode)) continue;
                double nd = d + (diagonal ? SQRT2 : 1.0) * g.get_point_weight_scale(n);
                if (nd < dist[idx(n)]) {
                    dist[idx(n)] = nd;
                    open.push({nd, n});
                }
            }
    }
    return -1.0;
}

}  // namespace

TEST(AStarGrid2D, DiagonalStepsPastABlockedCornerFollowTheMode) {
    // The direct diagonal from (0, 0) to (1, 1) passes the solid cell (1, 0).
    struct Case {
        Mode mode;
        size_t cells;
    } cases[] = {{Mode::ALWAYS, 2},
                 {Mode::AT_LEAST_ONE_WALKABLE, 2},
                 {Mode::ONLY_IF_NO_OBSTACLES, 3},
                 {Mode::NEVER, 3}};
    for (const Case& c : cases) {
        AStarGrid2D g = grid_from({".#.", "...", "..."}, c.mode);
        Path p = g.get_id_path({0, 0}, {1, 1});
        ASSERT_EQ(p.size(), c.cells) << int(c.mode);
        if (c.cells == 3) {
            // With (1, 0) solid, the only route of three cells goes through (0, 1).
            EXPECT_EQ(p, (Path{{0, 0}, {0, 1}, {1, 1}}));
        }
    }
    // Two solid side cells: even "at least one walkable" refuses the squeeze.
    AStarGrid2D g = grid_from({".#", "#."}, Mode::AT_LEAST_ONE_WALKABLE);
    EXPECT_TRUE(g.get_id_path({0, 0}, {1, 1}).empty());
    // The new mode applies at once; unlike a region change it needs no update().
    g.set_diagonal_mode(Mode::ALWAYS);
    EXPECT_EQ(g.get_id_path({0, 0}, {1, 1}).size(), 2u);
}

TEST(AStarGrid2D, RoutesCostOneStraightAndRootTwoDiagonally) {
    AStarGrid2D open = grid_from(std::vector<std::string>(10, std::string(10, '.')));
    // Nine columns and five rows apart: five diagonal steps and four straight ones, so nine steps
    // and ten cells.
    Path p = open.get_id_path({0, 0}, {9, 5});
    ASSERT_EQ(p.size(), 10u);
    EXPECT_EQ(p.front(), Vector2i(0, 0));
    EXPECT_EQ(p.back(), Vector2i(9, 5));
    EXPECT_NEAR(route_cost(open, p, Mode::ONLY_IF_NO_OBSTACLES), 5 * SQRT2 + 4, 1e-9);

    // Around a wall: through its single gap.
    AStarGrid2D walled = grid_from({
        ".....",
        "####.",
        ".....",
    });
    Path around = walled.get_id_path({0, 0}, {0, 2});
    // Four steps right, two down and four back make ten steps and eleven cells.
    ASSERT_EQ(around.size(), 11u);
    EXPECT_NE(std::find(around.begin(), around.end(), Vector2i(4, 1)), around.end());
    // Both diagonals at the gap would pass the wall's end cell, so every step is straight.
    EXPECT_NEAR(route_cost(walled, around, Mode::ONLY_IF_NO_OBSTACLES), 10.0, 1e-9);
}

TEST(AStarGrid2D, MatchesAReferenceSearchOnRandomObstacleFields) {
    // The fixed seed makes every run test the same fields and queries.
    RandomNumberGenerator rng(404);
    for (Mode mode : {Mode::ONLY_IF_NO_OBSTACLES, Mode::ALWAYS, Mode::NEVER, Mode::AT_LEAST_ONE_WALKABLE})
        for (int round = 0; round < 6; ++round) {
            AStarGrid2D g;
            // The origin is away from zero, so an index that forgot to subtract it would show. The
            // cells are x -7 to 16 and y 3 to 19.
            g.set_region(Rect2i(-7, 3, 24, 17));
            g.set_diagonal_mode(mode);
            g.update();
            for (int32_t y = 3; y < 20; ++y)
                for (int32_t x = -7; x < 17; ++x) {
                    if (rng.randf() < 0.28f) g.set_point_solid({x, y});
                    // Odd rounds add weights; even rounds leave every cell at its default.
                    if (round % 2 && rng.randf() < 0.3f)
                        g.set_point_weight_scale({x, y}, rng.randf_range(1.0f, 4.0f));
                }
            for (int q = 0; q < 12; ++q) {
                Vector2i a{rng.randi_range(-7, 16), rng.randi_range(3, 19)};
                Vector2i b{rng.randi_range(-7, 16), rng.randi_range(3, 19)};
                // Queries with a solid end are skipped, so a round may test fewer than twelve.
                if (g.is_point_solid(a) || g.is_point_solid(b)) continue;
                double want = reference_cost(g, a, b, mode);
                Path p = g.get_id_path(a, b);
                SCOPED_TRACE(testing::Message()
                             << "mode " << int(mode) << " round " << round << " query " << q);
                if (want < 0.0) {
                    EXPECT_TRUE(p.empty());
                    continue;
                }
                ASSERT_FALSE(p.empty());
                EXPECT_EQ(p.front(), a);
                EXPECT_EQ(p.back(), b);
                // Costs are compared, not cells, since several different routes can be equally
                // cheap.
                EXPECT_NEAR(route_cost(g, p, mode), want, 1e-9);
                EXPECT_EQ(g.get_id_path(a, b), p);  // the same answer every time
            }
        }
}

TEST(AStarGrid2D, RegionOffsetAndPointPositions) {
    AStarGrid2D g;
    g.set_region(Rect2i(-5, 10, 8, 6));
    g.set_cell_size({24, 24});
    g.set_offset({100, -50});
    ASSERT_TRUE(g.update());
    g.set_point_solid({-3, 12});
    EXPECT_TRUE(g.is_point_solid({-3, 12}));
    // The region spans x -5 to 2 and y 10 to 15, so x = 3 is the first column beyond it and (2,
    // 15) is its last cell.
    EXPECT_TRUE(g.is_point_solid({3, 10}));  // just outside the region's far edge
    EXPECT_FALSE(g.is_in_boundsv({-6, 10}));
    EXPECT_TRUE(g.is_in_bounds(2, 15));

    std::vector<Vector2> points = g.get_point_path({-5, 10}, {2, 15});
    Path ids = g.get_id_path({-5, 10}, {2, 15});
    ASSERT_EQ(points.size(), ids.size());
    ASSERT_FALSE(points.empty());
    // A position is the offset plus the cell times the cell size: (-5, 10) maps to (100 - 120, -50
    // + 240) = (-20, 190).
    EXPECT_EQ(points.front(), Vector2(100 - 5 * 24, -50 + 10 * 24));
    EXPECT_EQ(points.back(), Vector2(100 + 2 * 24, -50 + 15 * 24));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(points[i], g.get_point_position(ids[i]));

    EXPECT_TRUE(g.get_id_path({-6, 10}, {0, 12}).empty());  // start outside
    EXPECT_TRUE(g.get_id_path({0, 12}, {0, 16}).empty());   // end outside
}

TEST(AStarGrid2D, UnreachableBlockedAndTrivialRequests) {
    AStarGrid2D g = grid_from({
        "......",
        ".###..",
        ".#.#..",
        ".###..",
    });
    EXPECT_TRUE(g.get_id_path({0, 0}, {2, 2}).empty());        // sealed in
    EXPECT_TRUE(g.get_id_path({1, 1}, {5, 3}).empty());        // solid start
    EXPECT_TRUE(g.get_id_path({5, 3}, {1, 2}).empty());        // solid end
    EXPECT_EQ(g.get_id_path({4, 2}, {4, 2}), (Path{{4, 2}}));  // already there
    EXPECT_EQ(g.get_id_path({2, 2}, {2, 2}), (Path{{2, 2}}));

    // A partial route ends at the reachable cell nearest the goal.
    Path partial = g.get_id_path({5, 0}, {2, 2}, true);
    ASSERT_FALSE(partial.empty());
    EXPECT_EQ(partial.front(), Vector2i(5, 0));
    Vector2i end = partial.back();
    // Length of the shortest eight-way walk on an empty grid: diagonals for the smaller
    // difference, straight steps for the rest. From (4, 2) it is 2, from (4, 1) about 2.41.
    double h = std::max(std::abs(end.x - 2), std::abs(end.y - 2)) +
               (SQRT2 - 1) * std::min(std::abs(end.x - 2), std::abs(end.y - 2));
    EXPECT_NEAR(h, 2.0, 1e-9);  // one of the cells two steps from the goal, beside the box
    // Nothing but the start itself can be reached from inside the box, so the partial route is
    // that one cell.
    EXPECT_EQ(g.get_id_path({2, 2}, {0, 0}, true), (Path{{2, 2}}));
}

TEST(AStarGrid2D, WeightsSteerRoutesAndBadWeightsAreRefused) {
    AStarGrid2D g = grid_from({".......", ".......", "......."});
    // Makes the middle row dear except at its two ends. Going straight would cost 5 * 10 + 1 = 51;
    // stepping out diagonally, four cells along and back in costs about 6.83.
    g.fill_weight_scale_region(Rect2i(1, 1, 5, 1), 10.0f);
    Path p = g.get_id_path({0, 1}, {6, 1});
    for (Vector2i c : p)
        EXPECT_TRUE(c.y != 1 || c.x == 0 || c.x == 6) << c.x;
    EXPECT_NEAR(route_cost(g, p, Mode::ONLY_IF_NO_OBSTACLES), 2 * SQRT2 + 4, 1e-9);

    LogCapture log;
    g.set_point_weight_scale({3, 0}, -1.0f);
    g.set_point_weight_scale({3, 0}, NAN);
    g.set_point_weight_scale({30, 0}, 2.0f);
    // The refused calls leave the weight at its default of 1. Negative, not a number and outside
    // the region log one error each.
    EXPECT_EQ(g.get_point_weight_scale({3, 0}), 1.0f);
    EXPECT_EQ(log.count(LogLevel::ERROR), 3u);
}

TEST(AStarGrid2D, TiesAreBrokenTheSameWayEveryTime) {
    // Many cheapest routes exist; the chosen one is fixed by the rules in the header.
    AStarGrid2D g = grid_from({".....", ".....", "....."});
    EXPECT_EQ(g.get_id_path({0, 0}, {4, 2}), (Path{{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}}));
    // The way back is not the first route reversed: both directions take their diagonal steps
    // first.
    EXPECT_EQ(g.get_id_path({4, 2}, {0, 0}), (Path{{4, 2}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}));
}

TEST(AStarGrid2D, RegionChangesNeedAnUpdate) {
    AStarGrid2D g = grid_from({"....", "...."});
    g.set_point_solid({1, 0});
    g.set_region(Rect2i(0, 0, 6, 3));
    EXPECT_TRUE(g.is_dirty());
    {
        LogCapture log;
        EXPECT_TRUE(g.get_id_path({0, 0}, {5, 2}).empty());
        g.set_point_solid({2, 2});
        // One error for the query and one for the edit, both refused while the grid is dirty.
        EXPECT_EQ(log.count(LogLevel::ERROR), 2u);
    }
    ASSERT_TRUE(g.update());
    EXPECT_FALSE(g.is_dirty());
    EXPECT_FALSE(g.is_point_solid({1, 0}));  // the rebuild frees every cell
    EXPECT_EQ(g.get_id_path({0, 0}, {5, 2}).back(), Vector2i(5, 2));

    LogCapture log;
    g.set_region(Rect2i(0, 0, -1, 4));
    EXPECT_FALSE(g.update());
    // 4096 by 4096 is 16,777,216 cells, which update() refuses as too many; the region before it
    // had a negative width.
    g.set_region(Rect2i(0, 0, 1 << 12, 1 << 12));
    EXPECT_FALSE(g.update());
    EXPECT_EQ(log.count(LogLevel::ERROR), 2u);
    // Placed after the count, so an error logged by this query does not disturb it.
    EXPECT_TRUE(g.get_id_path({0, 0}, {1, 1}).empty());
    g.clear();
    EXPECT_EQ(g.get_region(), Rect2i());
}
