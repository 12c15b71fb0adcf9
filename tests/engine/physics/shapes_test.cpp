/*
 * Checks the geometry that turns shapes into pieces Box2D can take. The first half cuts outlines
 * and hulls into small convex polygons and compares their summed area with the source. The second
 * half places shapes on a transformed body, reads back their world pieces and probes them with one
 * point that must be covered and one that must not. The small helpers judge the pieces through
 * Geometry2D, apart from the code that cut them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

#include "engine/core/geometry2d.h"
#include "engine/physics/capsule_shape2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/concave_polygon_shape2d.h"
#include "engine/physics/convex_polygon_shape2d.h"
#include "engine/physics/polygon_decomposition.h"
#include "engine/physics/polygon_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/static_body2d.h"

namespace qrv {
namespace {

// Sums the pieces without merging them, so an overlap counts twice and a gap is missing. Either
// one shifts the total away from the outline's area.
double total_area(const std::vector<std::vector<Vector2>>& pieces) {
    double a = 0.0;
    for (const auto& p : pieces)
        a += Geometry2D::get_polygon_area(p);
    return a;
}

bool convex_and_small(const std::vector<Vector2>& p) {
    if (p.size() < 3 || p.size() > size_t(physics_geometry::MAX_PIECE_VERTICES)) return false;
    // A dented corner is not part of the hull, so the counts differ. The L shape has 6 corners but
    // its hull has 5, because (40, 40) lies inside the line from (100, 40) to (40, 100).
    return Geometry2D::convex_hull(p).size() == p.size();
}

struct OutlineCase {
    std::string name;
    std::vector<Vector2> outline;
    // Makes a failing case print its name in place of the raw bytes of the struct.
    friend void PrintTo(const OutlineCase& c, std::ostream* os) { *os << c.name; }
};

class Decompose : public ::testing::TestWithParam<OutlineCase> {};

// Pieces are convex, within Box2D's corner limit, cover the outline's area exactly and stay inside it.
TEST_P(Decompose, TilesTheOutlineWithSmallConvexPieces) {
    const OutlineCase& c = GetParam();
    auto pieces = physics_geometry::decompose_polygon(c.outline);
    ASSERT_FALSE(pieces.empty());
    for (const auto& p : pieces) {
        EXPECT_TRUE(convex_and_small(p)) << p.size() << " corners";
        // The mean of a convex piece's corners lies inside that piece, so it must be inside the
        // outline too. A piece laid across a notch can have the right number of corners and still
        // fail here.
        Vector2 centre = std::accumulate(p.begin(), p.end(), Vector2{}) / float(p.size());
        EXPECT_TRUE(Geometry2D::is_point_in_polygon(centre, c.outline));
    }
    EXPECT_NEAR(total_area(pieces), Geometry2D::get_polygon_area(c.outline), 1e-3);
}

// Even corners are tips at 50 px and odd ones are notches at 20 px, so a star of 7 points has 14
// corners, every second one dented.
std::vector<Vector2> star(int points) {
    std::vector<Vector2> out;
    for (int i = 0; i < points * 2; ++i) {
        float r = (i % 2) ? 20.0f : 50.0f;
        float a = float(M_PI) * float(i) / float(points);
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

// A regular convex polygon. With 40 corners it has no dents, yet still has to be cut because of
// the corner limit.
std::vector<Vector2> ring_of(int corners, float radius) {
    std::vector<Vector2> out;
    for (int i = 0; i < corners; ++i) {
        float a = 2.0f * float(M_PI) * float(i) / float(corners);
        out.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return out;
}

// The L comes in both windings, which must give the same result. The repeated and closing points
// of the square must be dropped before cutting. The comb has three teeth on a thin spine and an
// area of 900 + 800 + 800 + 400 = 2900. The names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Outlines, Decompose,
    ::testing::Values(
        OutlineCase{"l_shape", {{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}}},
        OutlineCase{"l_shape_other_winding", {{0, 100}, {40, 100}, {40, 40}, {100, 40}, {100, 0}, {0, 0}}},
        OutlineCase{"star", star(7)}, OutlineCase{"many_cornered_convex", ring_of(40, 60.0f)},
        OutlineCase{"closed_with_repeat", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        OutlineCase{"comb",
                    {{0, 0},
                     {90, 0},
                     {90, 50},
                     {70, 50},
                     {70, 10},
                     {50, 10},
                     {50, 50},
                     {30, 50},
                     {30, 10},
                     {10, 10},
                     {10, 50},
                     {0, 50}}}),
    [](const auto& info) { return info.param.name; });

// An outline with no usable inside gives an empty list, not an error. The bow tie crosses itself
// and its signed area cancels to 0, the second case lies on one line, and the third has only two
// points.
TEST(Decompose, RejectsOutlinesWithoutASolidInside) {
    EXPECT_TRUE(
        physics_geometry::decompose_polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}).empty());  // bow tie
    EXPECT_TRUE(physics_geometry::decompose_polygon({{0, 0}, {10, 0}, {20, 0}}).empty());
    EXPECT_TRUE(physics_geometry::decompose_polygon({{0, 0}, {10, 0}}).empty());
}

TEST(SplitConvex, FansCoverTheHull) {
    auto hull = Geometry2D::convex_hull(ring_of(23, 30.0f));
    auto pieces = physics_geometry::split_convex(hull);
    // A fan over 23 corners has 21 triangles. A piece of 8 corners, Box2D's limit, holds 6 of
    // them, so at least 4 pieces are needed.
    ASSERT_GE(pieces.size(), 4u);
    for (const auto& p : pieces)
        EXPECT_TRUE(convex_and_small(p));
    EXPECT_NEAR(total_area(pieces), Geometry2D::get_polygon_area(hull), 1e-2);
}

struct WorldShapeCase {
    std::string name;
    std::shared_ptr<Shape2D> shape;
    Transform2D local;
    // Compared as a list, so the order of the pieces counts as well as their kinds.
    std::vector<ColliderPiece2D::Kind> kinds;
    Vector2 inside;   // a world point every piece's union covers
    Vector2 outside;  // one it does not
    friend void PrintTo(const WorldShapeCase& c, std::ostream* os) { *os << c.name; }
};

// True as soon as one piece holds the point, false for an empty list. For a circle, points[0] is
// the centre. A segment has no area, so a point counts as on it when it is within 0.001 px.
bool covered(const std::vector<ColliderPiece2D>& pieces, Vector2 p) {
    for (const auto& piece : pieces) {
        if (piece.kind == ColliderPiece2D::Kind::CIRCLE && piece.points[0].distance_to(p) <= piece.radius)
            return true;
        if (piece.kind == ColliderPiece2D::Kind::POLYGON && Geometry2D::is_point_in_polygon(p, piece.points))
            return true;
        if (piece.kind == ColliderPiece2D::Kind::SEGMENT &&
            Geometry2D::get_closest_point_to_segment(p, piece.points[0], piece.points[1]).distance_to(p) <
                1e-3f)
            return true;
    }
    return false;
}

class ShapeInWorld : public ::testing::TestWithParam<WorldShapeCase> {};

// The body sits at (100, 50) turned a quarter turn and scaled by 2: shapes follow both transforms.
TEST_P(ShapeInWorld, FollowsBodyAndShapeTransforms) {
    const WorldShapeCase& c = GetParam();
    StaticBody2D body;
    // A local point (x, y) lands at (100 - 2y, 50 + 2x): the scale and the quarter turn come
    // first, then the move. The expected points in the cases below follow from this.
    body.set_global_transform(Transform2D(float(M_PI) * 0.5f, Vector2{2, 2}, 0.0f, Vector2{100, 50}));
    body.add_shape(c.shape, c.local);
    auto pieces = body.get_shape_in_world(0);
    std::vector<ColliderPiece2D::Kind> kinds;
    for (const auto& p : pieces)
        kinds.push_back(p.kind);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_TRUE(covered(pieces, c.inside));
    EXPECT_FALSE(covered(pieces, c.outside));
    // Asking for a shape index past the last one gives no pieces.
    EXPECT_TRUE(body.get_shape_in_world(1).empty());
}

using K = ColliderPiece2D::Kind;
// Each outside point sits where a likely mistake would still cover it or come close. The circle's
// is the body's own origin, covered if the shape's offset were lost. The capsule's end centres
// land at x = 92 and 108 with radius 4, so (88.5, 50) is reached only by a cap and (100, 55) is 1
// px past the side. The four segment points are read in pairs, giving lines from (100, 50) to
// (100, 60) and to (90, 50).
INSTANTIATE_TEST_SUITE_P(Shapes, ShapeInWorld,
                         ::testing::Values(
                             // A 10 x 4 box becomes 8 wide and 20 tall once turned and doubled.
                             WorldShapeCase{"rectangle",
                                            std::make_shared<RectangleShape2D>(Vector2{10, 4}),
                                            {},
                                            {K::POLYGON},
                                            {103.5f, 59.5f},
                                            {105, 50}},
                             // Local offset (5, 0) turns into (0, 10) and doubles the radius to 6.
                             WorldShapeCase{"offset_circle",
                                            std::make_shared<CircleShape2D>(3.0f),
                                            Transform2D::translation({5, 0}),
                                            {K::CIRCLE},
                                            {100, 65.5f},
                                            {100, 50}},
                             WorldShapeCase{"capsule",
                                            std::make_shared<CapsuleShape2D>(2.0f, 12.0f),
                                            {},
                                            {K::POLYGON, K::CIRCLE, K::CIRCLE},
                                            {88.5f, 50},
                                            {100, 55}},
                             WorldShapeCase{"segments",
                                            std::make_shared<ConcavePolygonShape2D>(std::vector<Vector2>{
                                                {0, 0}, {5, 0}, {0, 0}, {0, 5}}),
                                            {},
                                            {K::SEGMENT, K::SEGMENT},
                                            {100, 55},
                                            {95, 55}}),
                         [](const auto& info) { return info.param.name; });

TEST(ShapeInWorld, ConvexPolygonOfManyCornersComesAsSeveralPieces) {
    StaticBody2D body;
    body.add_shape(std::make_shared<ConvexPolygonShape2D>(ring_of(20, 10.0f)));
    auto pieces = body.get_shape_in_world(0);
    // 20 corners make a fan of 18 triangles, and at 6 a piece that is exactly 3 pieces.
    ASSERT_EQ(pieces.size(), 3u);
    double area = 0.0;
    for (const auto& p : pieces)
        area += Geometry2D::get_polygon_area(p.points);
    EXPECT_NEAR(area, Geometry2D::get_polygon_area(ring_of(20, 10.0f)), 1e-2);
    const ColliderPiece2D circle{ColliderPiece2D::Kind::CIRCLE, {{1, 1}}, 2.0f};
    // The corners lie on the circle itself, so the polygon is inscribed and slightly smaller than
    // the circle it stands for.
    auto ring = circle.to_polygon(8);
    ASSERT_EQ(ring.size(), 8u);
    for (Vector2 p : ring)
        EXPECT_NEAR(p.distance_to({1, 1}), 2.0f, 1e-5f);
}

}  // namespace
}  // namespace qrv
