// Shapes as triangles: what each drawing call records, measured on the recorded geometry.
#include "engine/render/canvas_draw_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/image_texture.h"

using namespace qrv;

namespace {

// Total area covered by the list's triangles (overlaps counted twice).
double covered_area(const CanvasDrawList& list) {
    double area = 0;
    for (const auto& c : list.commands())
        for (uint32_t i = 0; i < c.index_count; i += 3) {
            auto p = [&](uint32_t k) {
                const CanvasVertex& v =
                    list.vertices()[c.first_vertex + list.indices()[c.first_index + i + k]];
                return Vector2{v.x, v.y};
            };
            area += std::fabs(double((p(1) - p(0)).cross(p(2) - p(0)))) / 2.0;
        }
    return area;
}

}  // namespace

TEST(CanvasDrawList, ConcavePolygonIsCutIntoItsOwnArea) {
    // An L of area 3 (three unit squares), wound either way, with a repeated closing point.
    const std::vector<Vector2> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}};
    std::vector<Vector2> reversed(l.rbegin(), l.rend());
    for (const auto& pts : {l, reversed}) {
        CanvasDrawList list;
        const Color c[1] = {{1, 0, 0, 1}};
        list.add_polygon(pts, c);
        EXPECT_NEAR(covered_area(list), 3.0, 1e-6);
    }
    // Self-crossing or degenerate outlines draw nothing rather than garbage.
    for (const std::vector<Vector2>& bad :
         {std::vector<Vector2>{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, std::vector<Vector2>{{0, 0}, {1, 1}},
          std::vector<Vector2>{{0, 0}, {1, 1}, {2, 2}}}) {
        CanvasDrawList list;
        list.add_polygon(bad, {});
        EXPECT_TRUE(list.vertices().empty());
    }
}

TEST(CanvasDrawList, PolylineJointsFillTheOuterCorner) {
    // A right-angle turn, 2 wide: two 10x2 segments share a 1x1 square inside the corner (covered
    // once: the triangles' areas add up to the covered area) and leave a 1x1 notch outside it.
    const Vector2 pts[3] = {{0, 0}, {10, 0}, {10, 10}};
    const double segments = 2 * 10 * 2 - 1;
    struct Case {
        CanvasDrawList::JointMode joint;
        double extra;  // area the joint adds
    };
    const Case cases[] = {
        {CanvasDrawList::JointMode::SHARP, 1.0},                  // the full square corner
        {CanvasDrawList::JointMode::BEVEL, 0.5},                  // half of it
        {CanvasDrawList::JointMode::ROUND, std::acos(-1.0) / 4},  // a quarter circle
    };
    for (const Case& k : cases) {
        CanvasDrawList list;
        list.add_polyline(pts, {1, 1, 1, 1}, 2.0f, false, k.joint);
        EXPECT_NEAR(covered_area(list), segments + k.extra, 0.03) << int(k.joint);
    }
    // Box caps add half a width at each end; a closed outline joins its last point to the first.
    CanvasDrawList caps;
    caps.add_polyline(std::span(pts, 2), {1, 1, 1, 1}, 2.0f, false, CanvasDrawList::JointMode::SHARP,
                      CanvasDrawList::CapMode::BOX, CanvasDrawList::CapMode::BOX);
    EXPECT_NEAR(covered_area(caps), 24.0, 1e-4);
    CanvasDrawList square;
    const Vector2 ring[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    square.add_polyline(ring, {1, 1, 1, 1}, 2.0f, false, CanvasDrawList::JointMode::SHARP,
                        CanvasDrawList::CapMode::NONE, CanvasDrawList::CapMode::NONE, true);
    // Four sides sharing their inner corners, and four sharp outer corners.
    EXPECT_NEAR(covered_area(square), 4 * 20.0 - 4 * 1.0 + 4 * 1.0, 1e-3);
}

TEST(CanvasDrawList, AntialiasingAddsAFadingRimOnly) {
    CanvasDrawList hard, soft;
    hard.add_circle({0, 0}, 10, {1, 1, 1, 1});
    soft.add_circle({0, 0}, 10, {1, 1, 1, 1}, true, -1, true);
    ASSERT_GT(soft.vertices().size(), hard.vertices().size());
    int clear = 0;
    for (const CanvasVertex& v : soft.vertices()) {
        const float r = std::hypot(v.x, v.y);
        if (v.a == 0.0f) {
            ++clear;
            EXPECT_NEAR(r, 10.0f + CanvasDrawList::FEATHER, 1e-3f);
        } else {
            EXPECT_LE(r, 10.0f + 1e-3f);
        }
    }
    EXPECT_GT(clear, 0);
    EXPECT_TRUE(soft.get_bounds().size.is_equal_approx({22, 22}, 1e-4f));
}

TEST(CanvasDrawList, TextureRegionsMapToUvsAndMirrorInPlace) {
    auto tex = ImageTexture::create_from_image(Image(64, 32, Image::Format::RGBA8));
    CanvasDrawList list;
    list.set_transform(Transform2D::translation({100, 0}));
    list.add_texture_rect_region(tex, {0, 0, -16, 8}, {16, 8, 16, 8});  // mirrored horizontally
    const auto& v = list.vertices();
    ASSERT_EQ(v.size(), 4u);
    // The rectangle stays where it was (the transform applies); the texture runs right to left.
    EXPECT_EQ(Vector2(v[0].x, v[0].y), Vector2(100, 0));
    EXPECT_EQ(Vector2(v[2].x, v[2].y), Vector2(116, 8));
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[1].u, 0.25f);
    EXPECT_FLOAT_EQ(v[0].v, 0.25f);
    EXPECT_FLOAT_EQ(v[2].v, 0.5f);
    // Consecutive shapes on one texture share a command; a plain shape starts another.
    list.add_texture(tex, {0, 0});
    list.add_rect({0, 0, 1, 1}, {1, 1, 1, 1});
    EXPECT_EQ(list.commands().size(), 2u);
}

TEST(CanvasDrawList, BadInputDrawsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CanvasDrawList list;
    list.add_line({0, 0}, {nan, 1}, {1, 1, 1, 1});
    list.add_rect({0, 0, nan, 1}, {1, 1, 1, 1});
    list.add_circle({0, 0}, -4, {1, 1, 1, 1});
    const Vector2 pts[3] = {{0, 0}, {1, 0}, {0, 1}};
    const int32_t out_of_range[3] = {0, 1, 3};
    list.add_triangles(nullptr, pts, {}, {}, out_of_range);
    const Color two_colours[2] = {};
    list.add_triangles(nullptr, pts, {}, two_colours, {});  // neither one nor one per point
    EXPECT_TRUE(list.vertices().empty());
    EXPECT_TRUE(list.indices().empty());
}
