// The landscape model against values worked out by hand from its curves, and the ground and
// boundaries its builders lay, read back from the built nodes.
#include "game/flanders/landscape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/physics/collision_shape2d.h"
#include "engine/physics/concave_polygon_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/node2d.h"
#include "engine/render/polygon2d.h"
#include "engine/render/shader_material.h"
#include "engine/render/tile_map_layer.h"

namespace {

using namespace qrv;
using qrv::flanders::Landscape;

// Literals rather than calls to crossing(), so a change in the river curves shows up as a failure
// instead of moving the expected values along with it.
constexpr double C0 = 0.3291420340538025;  // crossing(0).u
constexpr double C1 = 30.48107147216797;   // crossing(1).u

// The pairs fix the mapping x = 40(u - v), y = 20(u + v). Backwards, (140, 30) gives u = (3.5 +
// 1.5) / 2 = 2.5 and v = (1.5 - 3.5) / 2 = -1.
TEST(LandscapeGeometry, ProjectAndCellAtAreInversesOnTheArenaAxes) {
    EXPECT_EQ(Landscape::project({0, 0}), Vector2(0, 0));
    EXPECT_EQ(Landscape::project({1, 0}), Vector2(40, 20));
    EXPECT_EQ(Landscape::project({0, 1}), Vector2(-40, 20));
    EXPECT_EQ(Landscape::project({2.5f, -1.0f}), Vector2(140, 30));
    EXPECT_EQ(Landscape::cell_at({140, 30}), Vector2(2.5f, -1.0f));
    for (Vector2 c :
         {Vector2(0.329f, 0.4f), Vector2(-42, 36), Vector2(82.5f, -17.25f), Vector2(-0.01f, 3e-4f)}) {
        const Vector2 back = Landscape::cell_at(Landscape::project(c));
        // The tolerance grows with the coordinate because float rounding does, so 82.5 is allowed
        // more error than 0.329.
        EXPECT_NEAR(back.x, c.x, 1e-5f * (1.0f + std::fabs(c.x)));
        EXPECT_NEAR(back.y, c.y, 1e-5f * (1.0f + std::fabs(c.y)));
    }
}

TEST(LandscapeGeometry, ProjectMovementRunsDiagonalsAlongTileEdges) {
    struct Case {
        Vector2 in, out;
    };
    const Case cases[] = {
        {{1, 0}, {1, 0}},
        {{0, -1}, {0, -1}},
        {{0, 0}, {0, 0}},
        {{0.5f, 1e-7f}, {0.5f, 1e-7f}},            // nearly axis-aligned: unchanged
        {{0.7071f, 0.7071f}, {0.8944f, 0.4472f}},  // slope 1:2
        {{-0.6f, 0.8f}, {-0.8321f, 0.5547f}},      // (-48, 32) normalised
        {{0.35f, -0.35f}, {0.4427f, -0.2214f}},    // half a diagonal keeps its length 0.495
    };
    // A diagonal turns to the direction of (80x, 40y) and keeps the input's length. For (0.35,
    // -0.35) that is (28, -14), normalised to (0.8944, -0.4472) and scaled by 0.495. Input along
    // one axis passes through as it is.
    for (const Case& c : cases) {
        const Vector2 got = Landscape::project_movement(c.in);
        EXPECT_NEAR(got.x, c.out.x, 2e-4f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(got.y, c.out.y, 2e-4f) << c.in.x << "," << c.in.y;
    }
}

TEST(LandscapeRivers, CrossingsSpansAndBankDistances) {
    EXPECT_NEAR(Landscape::crossing(0).x, C0, 1e-6);
    EXPECT_NEAR(Landscape::crossing(1).x, C1, 1e-5);
    EXPECT_EQ(Landscape::crossing(7), Landscape::crossing(0)) << "any index but 1 is the first river";
    EXPECT_FLOAT_EQ(Landscape::crossing(1).y, 0.4f);
    // Each half span is the river's half width at the crossing plus 0.93: 2.04601 + 0.93 for the
    // first and 2.13937 + 0.93 for the second. The deck therefore ends on dry ground.
    EXPECT_NEAR(Landscape::bridge_half_span(0), 2.97601478, 1e-7);
    EXPECT_NEAR(Landscape::bridge_half_span(1), 3.06937345, 1e-7);
    EXPECT_NEAR(Landscape::river_center(-10.0), -1.24096464, 1e-7);

    struct Case {
        const char* what;
        Vector2 cell;
        double one_river, campaign, narrowed_one_river, narrowed_campaign;
    };
    // Distances run along u and are negative in the water: 1.5 cells from the first centre gives
    // 1.5 - 2.04601 = -0.54601. The campaign takes the nearer of the two rivers. The factor 0.57
    // narrows only the first, 2.04601 × 0.57 = 1.16623, so the second bridge cell keeps -2.13937
    // in the narrowed campaign column.
    const Case cases[] = {
        {"first bridge cell", {float(C0), 0.4f}, -2.04601, -2.04601, -1.16623, -1.16623},
        {"1.5 cells past the first centre", {float(C0 + 1.5), 0.4f}, -0.54601, -0.54601, 0.33377, 0.33377},
        {"second bridge cell", {float(C1), 0.4f}, 28.10591, -2.13937, 28.98570, -2.13937},
        {"past the second bank", {float(C1 + 2.5), 0.4f}, 30.60591, 0.36063, 31.48570, 0.36063},
        {"dry meadow", {10, 0}, 7.84328, 7.84328, 8.72238, 8.72238},
        {"first centre at v -10", {-1.24096f, -10.0f}, -1.39763, -1.39763, -0.79665, -0.79665},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Landscape::bank_distance(c.cell, false), c.one_river, 2e-5) << c.what;
        EXPECT_NEAR(Landscape::bank_distance(c.cell, true), c.campaign, 2e-5) << c.what;
        EXPECT_NEAR(Landscape::bank_distance(c.cell, false, 0.57), c.narrowed_one_river, 2e-5) << c.what;
        EXPECT_NEAR(Landscape::bank_distance(c.cell, true, 0.57), c.narrowed_campaign, 2e-5) << c.what;
    }
}

TEST(LandscapeRoad, TrailCenterMeetsBothBridgesAndBlendsBetween) {
    EXPECT_EQ(Landscape::road_curve(0.0), 0.4);
    EXPECT_NEAR(Landscape::road_curve(10.0), 0.90879398, 1e-8);
    EXPECT_NEAR(Landscape::road_curve(-10.0), -0.10879398, 1e-8);
    // Exact equality works because the crossing's own u is passed in: the offset from the bridge
    // is then exactly zero, where the curve is exactly 0.4.
    EXPECT_EQ(Landscape::trail_center(Landscape::crossing(0).x), 0.4);
    EXPECT_EQ(Landscape::trail_center(Landscape::crossing(1).x, true), 0.4);
    EXPECT_EQ(Landscape::trail_center(Landscape::crossing(0).x, true), 0.4);

    struct Case {
        double u, one_river, campaign;
    };
    // The two columns agree up to u 12 and part from there. At 23 the one-river road is at 1.25
    // while the campaign's has already turned to -0.25, heading for the second bridge.
    const Case cases[] = {
        {-20.0, -0.00612958, -0.00612958}, {0.0, 0.39484772, 0.39484772},  {5.0, 0.90168320, 0.90168320},
        {12.0, 0.72835726, 0.72835726},    {17.5, 0.44023353, 0.32748834},  // halfway through the blend
        {23.0, 1.25067470, -0.25264647},   {30.0, 1.98847839, 0.38921124}, {40.0, 1.25176012, 0.95226248},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Landscape::trail_center(c.u), c.one_river, 1e-7) << c.u;
        EXPECT_NEAR(Landscape::trail_center(c.u, true), c.campaign, 1e-7) << c.u;
    }
    // Outside the blend the campaign road is exactly one bridge's curve.
    for (double u : {-25.0, 3.3, 11.99})
        EXPECT_EQ(Landscape::trail_center(u, true), Landscape::trail_center(u));
    // 23.0 itself is in the list, so the first road's share has to be exactly zero at the end of
    // the blend, not merely small.
    for (double u : {23.0, 27.1, 63.0})
        EXPECT_EQ(Landscape::trail_center(u, true),
                  Landscape::road_curve(u - double(Landscape::crossing(1).x)));
}

TEST(LandscapeFields, MeadowAndFieldEdgeDensities) {
    // This cell is the centre of REACTIVE_MEADOW. A plain rectangle would give -9.3 here and 2.4
    // at the origin, so the expected -9.248 and 1.68 also pin how the meadow's edge departs from
    // straight lines.
    EXPECT_NEAR(Landscape::meadow_distance({-12.6f, -1.5f}), -9.24793629, 1e-6);
    EXPECT_NEAR(Landscape::meadow_distance({0, 0}), 1.68, 1e-6);
    EXPECT_DOUBLE_EQ(Landscape::meadow_density({-12.6f, -1.5f}), 1.0);
    EXPECT_NEAR(Landscape::meadow_density({0, 0}), 0.57334879, 1e-6);
    EXPECT_DOUBLE_EQ(Landscape::meadow_density({10, 10}), 0.0);
    EXPECT_DOUBLE_EQ(Landscape::field_edge_growth({0, 0}), 1.0);
    EXPECT_NEAR(Landscape::field_edge_growth({25, 0}), 0.70574245, 1e-6);
    EXPECT_DOUBLE_EQ(Landscape::field_edge_growth({30, 20}), 0.0);
    // The result is two corners, not a corner and a size. The far corner comes from a float sum,
    // hence the looser check on the last two values.
    const auto r = Landscape::shader_rect(Landscape::REACTIVE_MEADOW);
    EXPECT_FLOAT_EQ(r[0], -22.8f);
    EXPECT_FLOAT_EQ(r[1], -10.8f);
    EXPECT_NEAR(r[2], -2.4f, 1e-5f);
    EXPECT_NEAR(r[3], 7.8f, 1e-5f);
}

TEST(LandscapeCurves, TheFlandersSetIsBoundToItsRiver) {
    const flanders::LandscapeCurves second = Landscape::curves(1, true);
    EXPECT_EQ(second.river_center(0.4), Landscape::river_center(0.4, 1));
    EXPECT_EQ(second.half_width(-3.0), Landscape::half_width(-3.0, 1));
    // At u 17.5 the roads differ, 0.327 in the campaign and 0.440 on the one-river map, so this
    // shows that the campaign flag was bound along with the river index.
    EXPECT_EQ(second.road_center(17.5), Landscape::trail_center(17.5, true));
    EXPECT_EQ(second.project({1, 2}), Landscape::project({1, 2}));
    EXPECT_EQ(Landscape::curves(0).road_center(17.5), Landscape::trail_center(17.5));
}

// ---- builders ----

struct GroundCase {
    const char* what;
    bool campaign;
    // -1 keeps the map's usual end. Otherwise the painting stops one column short of it, so 27
    // gives a last_u of 26, with or without the campaign.
    double end_u;
    // Both ends are inclusive.
    int first_u, last_u;
    Vector2 backdrop_far;
};

class GroundRange : public ::testing::TestWithParam<GroundCase> {};

TEST_P(GroundRange, PaintsOneTileEveryCellOfItsRange) {
    const GroundCase& c = GetParam();
    Node2D parent;
    TileMapLayer* layer = Landscape::build_ground(parent, c.campaign, c.end_u);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->get_name(), "Ground");
    EXPECT_EQ(layer->get_z_index(), -5);
    EXPECT_EQ(parent.get_child(0)->get_name(), "Backdrop") << "the backdrop comes first";
    const Rect2i used = layer->get_used_rect();
    EXPECT_EQ(used.position, Vector2i(c.first_u, -36)) << c.what;
    // The rectangle's end is exclusive, so one is taken off to get the last painted cell.
    EXPECT_EQ(used.end() - Vector2i(1, 1), Vector2i(c.last_u, 36)) << c.what;
    // Rows -36 to 36 make 73. The default map has 85 columns and so 6205 cells, the campaign 125
    // columns and 9125 cells.
    const int cells = (c.last_u - c.first_u + 1) * 73;
    EXPECT_EQ(layer->get_cell_count(), cells);
    // Each integer cell's tile sits centred on its projection.
    for (Vector2i cell : {Vector2i(c.first_u, -36), Vector2i(0, 0), Vector2i(c.last_u, 36)})
        EXPECT_EQ(layer->to_global(layer->map_to_local(cell)), Landscape::project(Vector2(cell)));
    int rough = 0;
    for (Vector2i cell : layer->get_used_cells()) {
        const Vector2i atlas = layer->get_cell_atlas_coords(cell);
        ASSERT_TRUE(atlas.y == Landscape::ROUGH_ROW || atlas.y == Landscape::PLAIN_ROW);
        ASSERT_TRUE(atlas.x >= 0 && atlas.x < 8);
        rough += atlas.y == Landscape::ROUGH_ROW;
    }
    // On the default map this allows about 683 to 930 rough cells out of 6205.
    EXPECT_NEAR(double(rough) / cells, 0.13, 0.02) << "about one cell in eight is rough";
    auto* backdrop = parent.get_node_as<Polygon2D>("Backdrop");
    ASSERT_NE(backdrop, nullptr);
    // One below the ground layer's -5, so the backdrop shows only where no tile covers it.
    EXPECT_EQ(backdrop->get_z_index(), -6);
    const auto& corners = backdrop->get_polygon();
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0], Vector2(-4300, -2300));
    EXPECT_EQ(corners[2], c.backdrop_far);
    EXPECT_EQ(backdrop->get_color(), Color::html("#656344"));
}

// Only the last case has a larger backdrop, as its track runs far past the others. Tests are named
// by index because the descriptions hold spaces and hyphens, which GoogleTest doesn't accept in
// parameter names.
INSTANTIATE_TEST_SUITE_P(Options, GroundRange,
                         ::testing::Values(GroundCase{"defaults", false, -1.0, -42, 42, {4600, 2500}},
                                           GroundCase{"campaign", true, -1.0, -42, 82, {4600, 2500}},
                                           GroundCase{"end_u 27", false, 27.0, -42, 26, {4600, 2500}},
                                           GroundCase{"campaign end_u 27", true, 27.0, -42, 26, {4600, 2500}},
                                           GroundCase{
                                               "death-run track", false, 153.0, -42, 152, {7400, 3700}}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(LandscapeGround, SecondCallPaintsTheSameTilesAndSetsTheShaderTable) {
    Node2D a, b;
    TileMapLayer* first = Landscape::build_ground(a);
    // The arguments after the end are the open meadow, wheat and first river scale settings. They
    // may change the shader's parameters but not a single tile, and neither may the call made just
    // before.
    TileMapLayer* second = Landscape::build_ground(b, false, -1.0, true, false, 0.57);
    ASSERT_EQ(first->get_cell_count(), second->get_cell_count());
    for (Vector2i cell : first->get_used_cells())
        ASSERT_EQ(first->get_cell_atlas_coords(cell), second->get_cell_atlas_coords(cell))
            << cell.x << "," << cell.y;

    auto param = [](TileMapLayer* layer, const char* name) {
        return layer->get_material()->get_shader_parameter(name);
    };
    // These helpers dereference the result, so they are only for parameters known to be set.
    // std::get also checks the stored type: a double where a float belongs would throw.
    auto real = [&](TileMapLayer* layer, const char* name) { return std::get<float>(*param(layer, name)); };
    auto flag = [&](TileMapLayer* layer, const char* name) { return std::get<bool>(*param(layer, name)); };
    auto rect = [&](TileMapLayer* layer, const char* name) { return std::get<Color>(*param(layer, name)); };
    EXPECT_NEAR(real(first, "crossing_u"), C0, 1e-6);
    EXPECT_NEAR(real(first, "second_crossing_u"), C1, 1e-5);
    EXPECT_FLOAT_EQ(real(first, "second_river"), 30.0f);
    EXPECT_FLOAT_EQ(real(first, "meadow_fringe"), 7.5f);
    EXPECT_FLOAT_EQ(real(first, "road_verge"), 0.93f);
    EXPECT_FLOAT_EQ(real(first, "wheat_verge"), 2.8f);
    EXPECT_FLOAT_EQ(real(first, "first_river_scale"), 1.0f);
    EXPECT_FLOAT_EQ(real(second, "first_river_scale"), 0.57f);
    EXPECT_FALSE(flag(first, "campaign"));
    EXPECT_FALSE(flag(first, "open_meadow"));
    EXPECT_TRUE(flag(second, "open_meadow"));
    EXPECT_TRUE(flag(first, "show_wheat"));
    EXPECT_FALSE(flag(second, "show_wheat"));
    // The four floats of the colour carry left, top, right and bottom, so b is the field's right
    // edge and r its left.
    EXPECT_NEAR(rect(first, "wheat_field").b, 23.8f, 1e-5f) << "the one wheat field, as two corners";
    EXPECT_NEAR(rect(first, "second_wheat_field").r, 41.6f, 1e-5f) << "set in every mode";
    // These stay unset until a caller turns them on, as the render tests do for the range, the
    // clearing and the defense map.
    for (const char* unset : {"artillery_ground", "artillery_damage", "practice_start_cut", "defense_map"})
        EXPECT_EQ(param(first, unset), nullptr) << unset;

    // The campaign adds columns 43 to 82, and those must not shift the draws for the columns both
    // maps share. Cell (42, 36), the far corner of the smaller map, is compared for that reason.
    Node2D c;
    TileMapLayer* campaign = Landscape::build_ground(c, true);
    EXPECT_TRUE(flag(campaign, "campaign"));
    const Color wheat = rect(campaign, "wheat_field");
    EXPECT_NEAR(wheat.r, 8.9f, 1e-5f);
    EXPECT_NEAR(wheat.b, 18.8f, 1e-5f);
    // The campaign's tiles begin with the same draws as the one-river map's.
    for (Vector2i cell : {Vector2i(-42, -36), Vector2i(-10, 5), Vector2i(42, 36)})
        EXPECT_EQ(campaign->get_cell_atlas_coords(cell), first->get_cell_atlas_coords(cell));
}

struct BoundaryCase {
    const char* what;
    bool campaign, allow_wading;
    // The expected total of edges, rails and banks. The shape stores two points for each.
    int segments;
};

class Boundaries : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(Boundaries, EdgeRailsAndBanks) {
    const BoundaryCase& c = GetParam();
    Node2D parent;
    Landscape::add_boundaries(parent, c.campaign, c.allow_wading);
    auto* body = parent.get_node_as<StaticBody2D>("BanksAndBridgeRails");
    ASSERT_NE(body, nullptr);
    // A walker is stopped only if its own mask includes this layer. The zero mask means the body
    // looks for nothing itself.
    EXPECT_EQ(body->get_collision_layer(), 32u);
    EXPECT_EQ(body->get_collision_mask(), 0u);
    ASSERT_EQ(body->get_child_count(), 1);
    auto* shape_node = dynamic_cast<CollisionShape2D*>(body->get_child(0));
    ASSERT_NE(shape_node, nullptr);
    auto* shape = dynamic_cast<ConcavePolygonShape2D*>(shape_node->get_shape().get());
    ASSERT_NE(shape, nullptr);
    const auto& s = shape->get_segments();
    // An assertion, because the loops below index the points directly and rely on the order of
    // edges, then rails, then banks.
    ASSERT_EQ(s.size(), size_t(2 * c.segments)) << c.what;

    const float end = c.campaign ? 64.0f : 25.0f;
    const Vector2 corners[4] = {{-25, -18}, {end, -18}, {end, 18}, {-25, 18}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[size_t(2 * i)], Landscape::project(corners[i])) << "edge " << i;
        // The modulo joins the last corner back to the first, which closes the field's outline.
        EXPECT_EQ(s[size_t(2 * i + 1)], Landscape::project(corners[(i + 1) % 4])) << "edge " << i;
    }
    const int rivers = c.campaign ? 2 : 1;
    for (int river = 0; river < rivers; ++river)
        for (int side = 0; side < 2; ++side) {
            // The four edges take points 0 to 7, then each river has two rails of two points.
            // River 1, side 1 starts at 8 + 4 + 2 = 14.
            const size_t at = size_t(8 + 4 * river + 2 * side);
            const float u0 = float(Landscape::crossing(river).x - Landscape::bridge_half_span(river));
            const float u1 = float(Landscape::crossing(river).x + Landscape::bridge_half_span(river));
            // The deck's middle at 0.4, less or plus 0.92.
            const float v = side == 0 ? -0.52f : 1.32f;
            const Vector2 from = Landscape::cell_at(s[at]), to = Landscape::cell_at(s[at + 1]);
            EXPECT_NEAR(from.x, u0, 1e-4f);
            EXPECT_NEAR(to.x, u1, 1e-4f);
            EXPECT_NEAR(from.y, v, 1e-4f);
            EXPECT_NEAR(to.y, v, 1e-4f);
        }
    // Every bank point lies on the first river's bank, and the polylines leave the deck open.
    float nearest_deck = 1e9f;
    // Starts just past the rails, at point 12 with one river. Where no banks were built the loop
    // has nothing to visit.
    for (size_t i = size_t(8 + 4 * rivers); i < s.size(); ++i) {
        const Vector2 cell = Landscape::cell_at(s[i]);
        EXPECT_NEAR(Landscape::bank_distance(cell, false), 0.0, 2e-3) << i;
        nearest_deck = std::min(nearest_deck, std::fabs(cell.y - 0.4f));
    }
    // Without banks nearest_deck would still be 1e9. With them the closest bank point must sit at
    // 0.92, level with the rails, so no gap is left between bank and rail.
    if (s.size() > size_t(8 + 4 * rivers)) {
        EXPECT_NEAR(nearest_deck, 0.92f, 1e-4f);
    }
}

// Banks are built only on the one-river map without wading: two banks of 88 + 84 segments, split
// by the deck, which with 4 edges and 2 rails makes 350 segments or 700 points. In the campaign
// the wading flag changes nothing.
INSTANTIATE_TEST_SUITE_P(Options, Boundaries,
                         ::testing::Values(BoundaryCase{"one river, banks", false, false,
                                                        4 + 2 + 2 * (88 + 84)},
                                           BoundaryCase{"campaign", true, false, 4 + 4},
                                           BoundaryCase{"campaign with wading", true, true, 4 + 4},
                                           BoundaryCase{"one river, wading", false, true, 4 + 2}),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
