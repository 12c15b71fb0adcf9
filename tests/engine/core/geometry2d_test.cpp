/*
 * Checks the Geometry2D functions on shapes whose answers can be worked out by hand: containment,
 * intersections, area and winding, hulls, triangulation, offsetting and boolean operations. Many
 * shapes are run in both windings through reversed(), so a result that depends on the input's
 * direction shows up. Signed areas tie the tests together: positive is counter-clockwise, negative
 * is clockwise, and holes come out negative.
 */
#include "engine/core/geometry2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/random_number_generator.h"

using namespace qrv;

namespace {

using Poly = std::vector<Vector2>;

// Takes a copy, so the caller's polygon keeps its order. The outline stays the same; just the
// winding flips.
Poly reversed(Poly p) {
    std::reverse(p.begin(), p.end());
    return p;
}

// The corners run in the direction Geometry2D counts as counter-clockwise, so the signed area is
// positive: side times side.
Poly square(float x, float y, float side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// A "U": the notch between the arms is outside.
const Poly U_SHAPE = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
// A five-pointed star with deep concave corners.
const Poly STAR = {{0, -10}, {2.4f, -3.3f}, {9.5f, -3.1f}, {3.8f, 1.2f},   {5.9f, 8.1f},
                   {0, 4},   {-5.9f, 8.1f}, {-3.8f, 1.2f}, {-9.5f, -3.1f}, {-2.4f, -3.3f}};

// Adds signed areas, so a clockwise hole is subtracted from the outline around it.
double total_area(const std::vector<Geometry2D::Polygon>& polys) {
    double a = 0.0;
    for (const auto& p : polys)
        a += Geometry2D::get_polygon_signed_area(p);
    return a;
}

}  // namespace

TEST(Geometry2D, PointInConcavePolygonsOfEitherOrientation) {
    // Points on an edge or a corner count as inside. The points level with a corner or an arm's
    // tip matter because a ray cast from them runs through vertices, where crossings are easily
    // counted twice or missed.
    struct Case {
        Vector2 p;
        bool inside;
    } cases[] = {
        {{0.5f, 2.0f}, true},                           // left arm
        {{2.5f, 2.9f}, true},                           // right arm
        {{1.5f, 0.5f}, true},                           // the bridge under the notch
        {{1.5f, 2.0f}, false},                          // in the notch
        {{1.5f, 1.0f}, true},                           // on the notch's floor
        {{3.0f, 1.5f}, true},                           // on an outer edge
        {{0.0f, 0.0f}, true},                           // on a corner
        {{2.0f, 3.0f}, true},                           // on the corner at an arm's tip
        {{-0.1f, 1.0f}, false}, {{1.5f, 3.0f}, false},  // level with the arms' tips, across the notch's mouth
        {{4.0f, 1.0f}, false},                          // level with the reflex corners, outside
    };
    for (const Poly& poly : {U_SHAPE, reversed(U_SHAPE)})
        for (const Case& c : cases)
            EXPECT_EQ(Geometry2D::is_point_in_polygon(c.p, poly), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(Geometry2D::is_point_in_polygon({0, 0}, STAR));
    EXPECT_FALSE(Geometry2D::is_point_in_polygon({0, 6}, STAR));  // between the two lower points
    // Two points are no polygon, so not even a point equal to one of them is inside.
    EXPECT_FALSE(Geometry2D::is_point_in_polygon({0, 0}, Poly{{0, 0}, {1, 1}}));
}

TEST(Geometry2D, SegmentIntersections) {
    // A hit needs one single shared point. Touching ends count, but overlapping collinear segments
    // share a whole stretch and give no result, and neither does a segment of zero length.
    struct Case {
        const char* name;
        Vector2 a1, a2, b1, b2;
        bool hit;
        Vector2 at;
    } cases[] = {
        {"crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, {2, 2}},
        {"touching ends", {0, 0}, {2, 0}, {2, 0}, {2, 5}, true, {2, 0}},
        {"T junction", {0, 0}, {4, 0}, {1, -1}, {1, 0}, true, {1, 0}},
        {"short of each other", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false, {}},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, {}},
        {"collinear overlapping", {0, 0}, {4, 0}, {2, 0}, {6, 0}, false, {}},
        {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false, {}},
        {"zero length", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, {}},
        {"beyond one end", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false, {}},
    };
    for (const Case& c : cases) {
        auto r = Geometry2D::segment_intersects_segment(c.a1, c.a2, c.b1, c.b2);
        // Exchanges the two segments and reverses the second one; neither may change the answer.
        auto swapped = Geometry2D::segment_intersects_segment(c.b2, c.b1, c.a1, c.a2);
        // ASSERT, because the results are dereferenced below and would be empty without a hit.
        ASSERT_EQ(r.has_value(), c.hit) << c.name;
        ASSERT_EQ(swapped.has_value(), c.hit) << c.name;
        if (c.hit) {
            EXPECT_TRUE(r->is_equal_approx(c.at)) << c.name;
            EXPECT_TRUE(swapped->is_equal_approx(c.at)) << c.name;
        }
    }
    // Each line is a point and a direction, not two points: y = 0 and the vertical through x = 5
    // meet at (5, 0). The pair further down has directions (1, 1) and (2, 2), which are parallel.
    auto l = Geometry2D::line_intersects_line({0, 0}, {1, 0}, {5, 5}, {0, -1});
    ASSERT_TRUE(l);
    EXPECT_EQ(*l, Vector2(5, 0));
    EXPECT_FALSE(Geometry2D::line_intersects_line({0, 0}, {1, 1}, {0, 1}, {2, 2}));
}

TEST(Geometry2D, ClosestPointAndCircleCrossing) {
    struct Closest {
        // The point is projected onto the segment from (0, 0) to (4, 0) and held between its ends:
        // (2, 3) lands on (2, 0), while (-5, 1) stops at (0, 0).
        Vector2 p, want;
    } closest[] = {{{2, 3}, {2, 0}}, {{-5, 1}, {0, 0}}, {{9, -2}, {4, 0}}, {{4, 0}, {4, 0}}};
    for (const Closest& c : closest)
        EXPECT_EQ(Geometry2D::get_closest_point_to_segment(c.p, {0, 0}, {4, 0}), c.want) << c.p.x;
    // A segment of zero length has no direction to project onto; its one point is the answer.
    EXPECT_EQ(Geometry2D::get_closest_point_to_segment({3, 3}, {1, 1}, {1, 1}), Vector2(1, 1));

    // t is the fraction of the way from from to to at which the circle's outline is first met.
    // Entering at x = -2 on the way from -10 to 10 is 8 / 20 = 0.4. A segment wholly inside never
    // meets the outline, so it has no hit.
    struct Circle {
        const char* name;
        Vector2 from, to;
        bool hit;
        float t;
    } circles[] = {
        {"enters", {-10, 0}, {10, 0}, true, 0.4f},  // circle of radius 2 at the origin
        {"leaves from inside", {0, 0}, {10, 0}, true, 0.2f}, {"tangent", {-5, 2}, {5, 2}, true, 0.5f},
        {"wholly inside", {-1, 0}, {1, 0}, false, 0},        {"misses", {-5, 3}, {5, 3}, false, 0},
        {"stops short", {-10, 0}, {-3, 0}, false, 0},
    };
    for (const Circle& c : circles) {
        auto t = Geometry2D::segment_intersects_circle(c.from, c.to, {0, 0}, 2.0f);
        ASSERT_EQ(t.has_value(), c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(*t, c.t, 1e-6f) << c.name;
        }
    }
}

TEST(Geometry2D, AreaAndWinding) {
    Poly sq = square(0, 0, 2);
    EXPECT_EQ(Geometry2D::get_polygon_signed_area(sq), 4.0);
    EXPECT_FALSE(Geometry2D::is_polygon_clockwise(sq));
    EXPECT_EQ(Geometry2D::get_polygon_signed_area(reversed(sq)), -4.0);
    EXPECT_TRUE(Geometry2D::is_polygon_clockwise(reversed(sq)));
    // A 3 by 3 square less the notch of 1 by 2: 9 - 2 = 7. The area is positive whatever the
    // winding.
    EXPECT_EQ(Geometry2D::get_polygon_area(U_SHAPE), 7.0);
    EXPECT_EQ(Geometry2D::get_polygon_area(Poly{{0, 0}, {5, 5}}), 0.0);
}

TEST(Geometry2D, ConvexHullOfACloudIsItsCornersCounterClockwise) {
    // Listed counter-clockwise from the leftmost corner, which is the order the hull is compared
    // with below.
    Poly corners = {{-5, -3}, {6, -4}, {7, 5}, {-2, 6}};
    Poly cloud = corners;
    RandomNumberGenerator rng(12);
    for (int i = 0; i < 300; ++i) {
        // Inside by construction: a mix of the corners.
        float w[4] = {rng.randf(), rng.randf(), rng.randf(), rng.randf()};
        float s = w[0] + w[1] + w[2] + w[3];
        Vector2 p;
        // Dividing by s makes the four weights add up to 1, which keeps p within the corners'
        // hull.
        for (int k = 0; k < 4; ++k)
            p += corners[size_t(k)] * (w[k] / s);
        cloud.push_back(p);
    }
    cloud.push_back({0.5f, -3.5f});  // on the lower edge: not a corner
    cloud.push_back({7, 5});         // a duplicate
    // Shuffled so that the corners are not simply the first four points.
    rng.shuffle(cloud);
    Poly hull = Geometry2D::convex_hull(cloud);
    EXPECT_EQ(hull, (Poly{{-5, -3}, {6, -4}, {7, 5}, {-2, 6}}));
    EXPECT_GT(Geometry2D::get_polygon_signed_area(hull), 0.0);

    // Points on one line reduce to the two ends, and equal points to one. In the last check the
    // point with NAN is left out and the other three form the hull.
    EXPECT_EQ(Geometry2D::convex_hull(Poly{{1, 1}, {0, 0}, {2, 2}, {1, 1}}), (Poly{{0, 0}, {2, 2}}));
    EXPECT_EQ(Geometry2D::convex_hull(Poly{{3, 1}, {3, 1}}), (Poly{{3, 1}}));
    EXPECT_EQ(Geometry2D::convex_hull(Poly{{0, 0}, {NAN, 1}, {1, 0}, {0, 1}}).size(), 3u);
}

TEST(Geometry2D, TriangulationCoversConcavePolygons) {
    Poly comb = {{0, 0}, {10, 0}, {10, 6}, {8, 6}, {8, 2}, {6, 2},
                 {6, 6}, {4, 6},  {4, 2},  {2, 2}, {2, 6}, {0, 6}};
    // Has corners in the middle of a straight edge, where three neighbours in a row span no area.
    Poly with_straight_run = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 2}, {0, 2}};
    for (const Poly& base : {U_SHAPE, STAR, comb, with_straight_run, square(1, 1, 3)})
        for (const Poly& poly : {base, reversed(base)}) {
            // The result holds indices into poly, three for each triangle.
            std::vector<int32_t> tris = Geometry2D::triangulate_polygon(poly);
            ASSERT_FALSE(tris.empty());
            ASSERT_EQ(tris.size() % 3, 0u);
            // A polygon of n corners splits into n - 2 triangles. Fewer are accepted, since
            // corners on a straight run may go unused: the six-corner shape allows at most four.
            EXPECT_LE(tris.size() / 3, poly.size() - 2);
            double sum = 0.0;
            bool cw = Geometry2D::is_polygon_clockwise(poly);
            for (size_t i = 0; i < tris.size(); i += 3) {
                for (size_t k = 0; k < 3; ++k)
                    ASSERT_LT(size_t(tris[i + k]), poly.size());
                Poly tri = {poly[size_t(tris[i])], poly[size_t(tris[i + 1])], poly[size_t(tris[i + 2])]};
                double a = Geometry2D::get_polygon_signed_area(tri);
                EXPECT_NE(a, 0.0);
                EXPECT_EQ(a < 0.0, cw);  // wound like the polygon
                sum += std::fabs(a);
                // The area sum alone could hide a triangle outside the shape if another part were
                // left uncovered, so each centroid is tested as well.
                Vector2 centroid = (tri[0] + tri[1] + tri[2]) / 3.0f;
                EXPECT_TRUE(Geometry2D::is_point_in_polygon(centroid, poly));
            }
            EXPECT_NEAR(sum, Geometry2D::get_polygon_area(poly), 1e-4);
        }
}

TEST(Geometry2D, TriangulationRefusesDegenerateInput) {
    // An empty result is how the function reports a refusal. Each outline here crosses, touches or
    // repeats itself, has no area, or holds a value that is not a number.
    const Poly bad[] = {
        {},
        {{0, 0}, {1, 0}},
        {{0, 0}, {1, 0}, {2, 0}},                  // no area
        {{0, 0}, {2, 2}, {2, 0}, {0, 2}},          // bow tie
        {{0, 0}, {1, 0}, {1, 0}, {1, 1}},          // repeated point
        {{0, 0}, {NAN, 0}, {1, 1}},                // not a number
        {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}},  // touches its own edge
        {{0, 0}, {3, 0}, {1, 0}, {1, 2}},          // folds back along an edge
    };
    for (const Poly& p : bad)
        EXPECT_TRUE(Geometry2D::triangulate_polygon(p).empty()) << p.size();
}

TEST(Geometry2D, InflatingASquareBySomeDistance) {
    using Join = Geometry2D::PolyJoinType;
    const float d = 2.0f;
    for (const Poly& sq : {square(0, 0, 10), reversed(square(0, 0, 10))}) {
        auto mitred = Geometry2D::offset_polygon(sq, d, Join::MITER);
        ASSERT_EQ(mitred.size(), 1u);
        ASSERT_EQ(mitred[0].size(), 4u);
        // The outline comes back counter-clockwise even when the input was clockwise, and a
        // positive distance grows the shape for either winding.
        EXPECT_FALSE(Geometry2D::is_polygon_clockwise(mitred[0]));
        EXPECT_NEAR(Geometry2D::get_polygon_area(mitred[0]), 14.0 * 14.0, 1e-3);
        // The grown square runs from -2 to 12 around the centre 5, so every corner is 7 away on
        // both axes.
        for (Vector2 p : mitred[0]) {
            EXPECT_NEAR(std::fabs(p.x - 5.0f), 7.0f, 1e-4f);
            EXPECT_NEAR(std::fabs(p.y - 5.0f), 7.0f, 1e-4f);
        }
        // Square joins cut each corner at the distance; round ones follow the arc.
        auto cut = Geometry2D::offset_polygon(sq, d, Join::SQUARE);
        ASSERT_EQ(cut.size(), 1u);
        double cut_area = Geometry2D::get_polygon_area(cut[0]);
        // The bounds are the neighbouring join types: fully rounded corners give about 192.57 and
        // full mitres give 14 * 14 = 196.
        EXPECT_GT(cut_area, 100.0 + 4 * 20.0 + 3.14159 * 4.0);
        EXPECT_LT(cut_area, 196.0);
        auto round = Geometry2D::offset_polygon(sq, d, Join::ROUND);
        ASSERT_EQ(round.size(), 1u);
        // Inside the true rounded square, by at most the arc tolerance (1/16) along the arcs.
        double rounded = 100.0 + 4 * 20.0 + 3.14159265 * 4.0;
        double round_area = Geometry2D::get_polygon_area(round[0]);
        EXPECT_LE(round_area, rounded);
        // The four corner arcs together are one circle of length 2 * pi * d, about 12.57. Losing
        // at most 1/16 along that length costs no more than about 0.79 of area.
        EXPECT_GE(round_area, rounded - 2 * 3.14159265 * d / 16.0);
        // Shrinking.
        auto inner = Geometry2D::offset_polygon(sq, -d, Join::MITER);
        ASSERT_EQ(inner.size(), 1u);
        // Each side loses 2 at both ends, leaving 6 by 6. In the next check 5.5 is more than half
        // the side, so nothing remains.
        EXPECT_NEAR(Geometry2D::get_polygon_area(inner[0]), 36.0, 1e-3);
        EXPECT_TRUE(Geometry2D::offset_polygon(sq, -5.5f, Join::MITER).empty());
    }
    // A dumbbell whose handle is thinner than twice the shrink falls apart into two pieces.
    Poly dumbbell = {{0, 0},  {4, 0}, {4, 1.5f}, {6, 1.5f}, {6, 0}, {10, 0},
                     {10, 4}, {6, 4}, {6, 2.5f}, {4, 2.5f}, {4, 4}, {0, 4}};
    // The handle is 1 high and would lose 1.5, so it vanishes, while the 4 by 4 ends keep 2.5 by
    // 2.5 each.
    EXPECT_EQ(Geometry2D::offset_polygon(dumbbell, -0.75f, Join::MITER).size(), 2u);
    // Refused input.
    EXPECT_TRUE(Geometry2D::offset_polygon(square(0, 0, 1), NAN).empty());
    // Coordinates as large as 2e7 are refused, even though the square itself is small.
    EXPECT_TRUE(Geometry2D::offset_polygon(square(2e7f, 0, 1), 1.0f).empty());
    EXPECT_TRUE(Geometry2D::offset_polygon(Poly{{0, 0}, {1, 1}}, 1.0f).empty());
}

TEST(Geometry2D, BooleanOperationsOnOverlappingSquares) {
    // One operand is clockwise on purpose: it must still count as a filled square and not as a
    // hole.
    Poly a = square(0, 0, 10), b = reversed(square(5, 5, 10));
    // The squares share 5 by 5 = 25, so the union is 200 - 25 = 175, the difference 75 and the
    // exclusion 150. The exclusion gives two pieces because what is left of each square meets the
    // other just at two corner points.
    struct Case {
        const char* name;
        std::vector<Geometry2D::Polygon> result;
        double area;
        size_t pieces;
    } cases[] = {
        {"union", Geometry2D::merge_polygons(a, b), 175.0, 1},
        {"intersection", Geometry2D::intersect_polygons(a, b), 25.0, 1},
        {"difference", Geometry2D::clip_polygons(a, b), 75.0, 1},
        {"exclusion", Geometry2D::exclude_polygons(a, b), 150.0, 2},
        {"apart", Geometry2D::intersect_polygons(a, square(20, 20, 1)), 0.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.size(), c.pieces) << c.name;
        EXPECT_NEAR(total_area(c.result), c.area, 1e-3) << c.name;
    }
    // Cutting out the middle leaves an outline and a clockwise hole.
    auto ring = Geometry2D::clip_polygons(a, square(3, 3, 4));
    ASSERT_EQ(ring.size(), 2u);
    // Counts clockwise pieces rather than looking at a fixed index, so the order of outline and
    // hole does not matter.
    int holes =
        int(Geometry2D::is_polygon_clockwise(ring[0])) + int(Geometry2D::is_polygon_clockwise(ring[1]));
    EXPECT_EQ(holes, 1);
    EXPECT_NEAR(total_area(ring), 100.0 - 16.0, 1e-3);
}
