// The RTS ground as tables: cell ids at the field's edges, heights clamped outside and exact on
// corners, picks over overlapping surfaces, what blocks a cell and what it weighs, the same ground
// from two generations, and the grid configured from it with the barracks' footprint.
#include "game/rts/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/flanders/landscape.h"
#include "game/rts/barracks.h"
#include "game/rts/trench/navigation.h"
#include "rts_view.h"

namespace qrv::rts {
namespace {

using flanders::Landscape;

// A terrain off any tree with level ground, to be shaped by hand.
struct Flat : ::testing::Test {
    Terrain terrain;
    Flat() {
        terrain.heights.assign(size_t(Terrain::CORNERS_X) * Terrain::CORNERS_Y, float(Terrain::BASE_HEIGHT));
        terrain.build_navigation();
    }
    void set_corner(int u, int v, float h) {
        terrain.heights[size_t((u - Terrain::MIN_U) + Terrain::CORNERS_X * (v - Terrain::MIN_V))] = h;
    }
    int id(int u, int v) const { return terrain.id_at(Vector2(float(u) + 0.5f, float(v) + 0.5f)); }
};

TEST_F(Flat, CellIdsAtTheEdgesAndCorners) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector2 p;
        int id;
    };
    for (const Case& c : {Case{{-48.0f, -48.0f}, 0}, {{95.9f, 47.9f}, 13823}, {{96.0f, 0.0f}, -1},
                          {{0.0f, 48.0f}, -1}, {{-48.01f, 0.0f}, -1}, {{0.0f, -48.01f}, -1},
                          {{95.99f, -48.0f}, 143}, {{-48.0f, 47.5f}, 13824 - 144}, {{0.5f, 0.5f}, 48 + 144 * 48},
                          {{nan, 0.0f}, -1}, {{1.0e30f, 0.0f}, -1}}) {
        EXPECT_EQ(terrain.id_at(c.p), c.id) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(Terrain::center(0), Vector2(-47.5f, -47.5f));
    EXPECT_EQ(Terrain::center(13823), Vector2(95.5f, 47.5f));
    for (int bad : {-1, Terrain::COUNT, 1 << 30})
        EXPECT_FALSE(terrain.walkable(bad));
}

TEST_F(Flat, HeightsAreExactOnCornersAndClampedOutside) {
    set_corner(-48, -48, 70.0f);
    set_corner(10, 5, 140.0f);
    set_corner(11, 5, 80.0f);
    set_corner(10, 6, 60.0f);
    set_corner(96, 48, 90.0f);
    struct Case {
        Vector2 p;
        double h;
    };
    for (const Case& c : {Case{{10.0f, 5.0f}, 140.0}, {{11.0f, 5.0f}, 80.0}, {{10.0f, 6.0f}, 60.0},
                          {{10.5f, 5.0f}, 110.0},  // along the cell's edge
                          {{10.5f, 5.25f}, 140.0 + (80.0 - 140.0) * 0.5 + (50.0 - 80.0) * 0.25},
                          {{10.25f, 5.5f}, 140.0 + (60.0 - 140.0) * 0.5 + (50.0 - 60.0) * 0.25},
                          // Outside: the nearest point of the border.
                          {{-60.0f, -70.0f}, 70.0}, {{-48.0f, -48.0f}, 70.0}, {{200.0f, 300.0f}, 90.0},
                          {{-60.0f, 10.0f}, 50.0}}) {
        EXPECT_NEAR(terrain.height_at(c.p), c.h, 1e-3) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(terrain.project({10.0f, 5.0f}), Landscape::project({10.0f, 5.0f}) - Vector2(0.0f, 90.0f));
    // The raw formula: level far from the hills, the big hill high, the river band flat.
    EXPECT_NEAR(Terrain::raw_height({-40.0f, -40.0f}), 50.0, 0.01);
    EXPECT_GT(Terrain::raw_height({30.0f, 17.0f}), 250.0);
    EXPECT_EQ(Terrain::raw_height({float(Landscape::river_center(-12.0)), -12.0f}), 50.0);
}

TEST_F(Flat, PicksTheSurfaceNearestTheViewerAndNothingBeyondTheField) {
    // A peak at (12, 12) lifted 200 pixels covers the level ground some ten diagonals behind it.
    set_corner(12, 12, 250.0f);
    const Vector2 pixel = Landscape::project({12.0f, 12.0f}) + Vector2(0.0f, -180.0f);
    const std::optional<Vector2> hit = terrain.pick_pixel(pixel);
    ASSERT_TRUE(hit.has_value());
    EXPECT_GT(hit->x + hit->y, 22.0f) << "the peak's slope, not the ground behind it";
    EXPECT_NEAR(double(terrain.project(*hit).y), double(pixel.y), 0.05);
    EXPECT_NEAR(double(terrain.project(*hit).x), double(pixel.x), 0.05);

    // On level ground a pick is the inverse of the projection.
    const std::optional<Vector2> level = terrain.pick_pixel(Landscape::project({-20.3f, 4.6f}));
    ASSERT_TRUE(level.has_value());
    EXPECT_NEAR(level->x, -20.3f, 1e-3);
    EXPECT_NEAR(level->y, 4.6f, 1e-3);

    for (Vector2 off : {Landscape::project({200.0f, 200.0f}), Landscape::project({-49.0f, 0.0f}),
                        Vector2(std::numeric_limits<float>::infinity(), 0.0f)})
        EXPECT_FALSE(terrain.pick_pixel(off).has_value());
}

TEST_F(Flat, SpansTreesAndTheRiverDecideWhatIsWalkable) {
    // Spans of one cell, off the river: 60 still walks (weight 20), 61 does not.
    struct Case {
        int u;
        float rise;
        bool walkable;
        int weight;
    };
    for (const Case& c : {Case{-40, 60.0f, true, 20}, {-30, 61.0f, false, 20}, {-20, 10.0f, true, 3}}) {
        set_corner(c.u + 1, -40, 50.0f + c.rise);
    }
    terrain.tree_sites = {{-10.4f, -30.2f}};
    set_corner(-10, -30, 54.0f);  // a gentle slope under the tree
    terrain.build_navigation();
    for (const Case& c : {Case{-40, 60.0f, true, 20}, {-30, 61.0f, false, 20}, {-20, 10.0f, true, 3}}) {
        const int cell = id(c.u, -40);
        EXPECT_EQ(terrain.walkable(cell), c.walkable) << c.rise;
        EXPECT_EQ(int(terrain.cell_weight[size_t(cell)]), c.weight) << c.rise;
    }
    EXPECT_FALSE(terrain.walkable(id(-11, -31))) << "the tree's cell";
    EXPECT_EQ(int(terrain.cell_weight[size_t(id(-11, -31))]), 1);
    EXPECT_TRUE(terrain.walkable(id(-12, -31)));

    // The river is blocked except under the decks; links and components follow.
    const int deck = terrain.id_at(Vector2(float(Landscape::river_center(0.4)), 0.4f));
    const int water = terrain.id_at(Vector2(float(Landscape::river_center(10.5)), 10.5f));
    EXPECT_TRUE(terrain.walkable(deck));
    EXPECT_FALSE(terrain.walkable(water));
    EXPECT_EQ(terrain.component[size_t(water)], -1);
    const int west = terrain.id_at(Vector2(-20.0f, 10.0f)), east = terrain.id_at(Vector2(20.0f, 10.0f));
    EXPECT_EQ(terrain.component[size_t(west)], terrain.component[size_t(east)]) << "joined by the bridges";
    EXPECT_TRUE(terrain.can_step(west, west));
    EXPECT_TRUE(terrain.can_step(west, west + 1 + Terrain::WIDTH)) << "a diagonal needs no free corner";
    EXPECT_FALSE(terrain.can_step(west, west + 2));
    EXPECT_TRUE(terrain.segment_clear({-20.0f, 10.0f}, {-15.0f, 12.0f}));
    EXPECT_FALSE(terrain.segment_clear({-20.0f, 10.0f}, {20.0f, 10.0f})) << "across the water";
    EXPECT_FALSE(terrain.segment_clear({-20.0f, 10.0f}, {200.0f, 10.0f})) << "off the field";
}

TEST(TerrainGeneration, TwoGenerationsGiveTheSameGround) {
    test::RtsView a({64, 48});
    test::RtsView b({64, 48});
    const Terrain& t = *a.terrain;
    EXPECT_EQ(t.heights, b.terrain->heights);
    EXPECT_EQ(t.blocked, b.terrain->blocked);
    EXPECT_EQ(t.cell_weight, b.terrain->cell_weight);
    EXPECT_EQ(t.tree_sites, b.terrain->tree_sites);
    ASSERT_EQ(t.plant_patches.size(), b.terrain->plant_patches.size());
    for (size_t i = 0; i < t.plant_patches.size(); ++i) {
        EXPECT_EQ(t.plant_patches[i].points, b.terrain->plant_patches[i].points);
        EXPECT_EQ(t.plant_patches[i].scales, b.terrain->plant_patches[i].scales);
        EXPECT_EQ(t.plant_patches[i].frame, b.terrain->plant_patches[i].frame);
    }

    // What was built: one row a diagonal, trees only in the woods and off the river, road and wheat,
    // every tree's cell blocked, and the map painted from it.
    int rows = 0;
    for (Node* n : a.world->get_children())
        rows += n->get_name().rfind("SurfaceRow", 0) == 0;
    EXPECT_EQ(rows, Terrain::LAST_ROW - Terrain::FIRST_ROW + 1);
    EXPECT_EQ(a.world->find_children("TimberFootbridge").size(), 2u);
    ASSERT_FALSE(t.tree_sites.empty());
    for (Vector2 s : t.tree_sites) {
        EXPECT_FALSE(Terrain::is_wheat(s));
        EXPECT_GE(std::fabs(s.x - Landscape::river_center(s.y)), 5.0);
        EXPECT_TRUE(s.y > 27.0f || s.x > 76.0f || s.distance_to({-30.0f, 7.0f}) < 9.0f ||
                    s.distance_to({32.0f, -25.0f}) < 7.0f);
        EXPECT_FALSE(t.walkable(t.id_at(s)));
    }
    for (const Terrain::PlantPatch& p : t.plant_patches)
        for (Vector2 g : p.points) {
            ASSERT_EQ(int(std::floor(g.x + g.y)), p.row);
            ASSERT_EQ(Terrain::is_wheat(g), p.frame >= 8 && p.frame <= 11);
        }
    EXPECT_EQ(t.map_image.get_size(), Vector2i(Terrain::WIDTH, Terrain::HEIGHT));
    const int water = t.id_at(Vector2(float(Landscape::river_center(-30.5)), -30.5f));
    EXPECT_EQ(t.map_image.get_pixel(water % Terrain::WIDTH, water / Terrain::WIDTH).to_rgba32(), 0x365b5cffu);
    EXPECT_FALSE(t.grid_node->is_visible());
}

TEST(TerrainGeneration, TheGridReadsTheFootprintAndKeepsItsBorderBlocked) {
    test::RtsView v({64, 48});
    auto* barracks = v.world->make_child<Barracks>();
    barracks->configure(*v.terrain);
    trench::Navigation navigation;
    navigation.configure(*v.terrain);
    const trench::Grid& grid = navigation.grid;
    auto open_at = [&](Vector2 g) { return grid.open(grid.at(grid.to_world({double(g.x), double(g.y)}))); };

    const Vector2 site = Barracks::SITE;
    EXPECT_FALSE(v.terrain->walkable(v.terrain->id_at(site + Vector2(0.3f, 0.3f))));
    EXPECT_FALSE(open_at(site + Vector2(0.3f, 0.3f))) << "the footprint";
    EXPECT_TRUE(open_at(site + Vector2(-4.0f, 0.0f))) << "beside the barracks";
    EXPECT_TRUE(v.terrain->walkable(v.terrain->id_at(barracks->doorway() + Vector2(1.7f, -1.7f))));
    const int map = v.terrain->id_at(site + Vector2(0.3f, 0.3f));
    EXPECT_EQ(v.terrain->map_image.get_pixel(map % Terrain::WIDTH, map / Terrain::WIDTH).to_rgba32(), 0x414b2effu);

    // Ground cells inside the field but on the grid's border ring are never open.
    int border_open = 0, interior_open = 0;
    for (int id = 0; id < grid.count; ++id) {
        const trench::Cell c = grid.cell(id);
        if (!grid.inside(c)) border_open += grid.open(id);
        else interior_open += grid.open(id);
    }
    EXPECT_EQ(border_open, 0);
    EXPECT_GT(interior_open, 0);
}

}  // namespace
}  // namespace qrv::rts
