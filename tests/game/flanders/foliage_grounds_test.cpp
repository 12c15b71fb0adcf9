// The populate operations for other grounds and the range's level of detail: the open meadow with
// and without a race track, the defense map's trees and wheat, the range's belt, and the baked tiles
// that replace far chunks when the view zooms out.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine/physics/static_body2d.h"
#include "engine/render/region_texture.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/flanders/artillery_plant_lod.h"
#include "game/flanders/foliage.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/landscape.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::flanders;

// A game with a Viewport root and one Foliage layer, still unpopulated. Members are built in
// declaration order, so the game exists before the theme is installed in it, and the layer is made
// last in the constructor body. The arrow reaches the layer, while m.game reaches the game.
struct Map {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Foliage* layer = nullptr;
    Map() { layer = game.tree().get_root()->make_child<Foliage>(); }
    Foliage* operator->() const { return layer; }
};

// Recovers the frame number from the region's left edge. Frames are 24 wide and start every 26
// pixels from x = 2, so x = 80 gives (80 - 2) / 26 = 3. A sprite without a region texture gives
// -1.
int frame_of(const Sprite2D& s) {
    const auto* region = dynamic_cast<const RegionTexture*>(s.get_texture().get());
    return region ? int(std::lround((region->get_region().position.x - 2.0f) / 26.0f)) : -1;
}

// Gathers the plants of all chunks into one flat list. The cast is unchecked and relies on chunks
// holding nothing but sprites. The pointers are borrowed and last only as long as the plants do.
std::vector<Sprite2D*> plants(const Foliage& layer) {
    std::vector<Sprite2D*> out;
    for (const auto& [key, chunk] : layer.get_chunks())
        for (Node* n : chunk->get_children())
            out.push_back(static_cast<Sprite2D*>(n));
    return out;
}

// With no edge passed there is no track, so no trees are expected and the plants must use grass
// frames 0 to 3 with the meadow material.
TEST(FoliageGrounds, AnOpenMeadowWithoutATrackIsGrassByNoise) {
    Map m;
    m->populate_open_meadow({{-25.0f, -25.0f}, {50.0f, 50.0f}});
    EXPECT_TRUE(m->get_trees().empty());
    const auto all = plants(*m.layer);
    // 86 × 86 grid points at densities 0.09 to 0.59.
    EXPECT_GT(all.size(), size_t(86 * 86 * 0.09));
    // Of 7396 grid points, the two bounds allow from 666 to 4363 plants.
    EXPECT_LT(all.size(), size_t(86 * 86 * 0.59));
    for (Sprite2D* s : all) {
        EXPECT_LE(frame_of(*s), 3);
        EXPECT_EQ(s->get_material(), m->get_meadow_material());
        EXPECT_GE(s->get_scale().y, 0.67f);
    }
}

TEST(FoliageGrounds, TheDeathRunMeadowKeepsOffTheRoadAndWaterThinsTheTrackAndRowsPoplars) {
    Map m;
    // The edge is half the track's width in cells: the track is where |y| is below 7.4.
    const double edge = 7.4, scale = 0.57;
    m->populate_open_meadow({{-20.0f, -17.0f}, {158.8f, 34.0f}}, edge, scale);
    // Both counts are divided by their width across the field, since the two zones share the same
    // length: the track is 2 × 7.4 = 14.8 cells wide and the rest 34 - 14.8 = 19.2. The limit of
    // 0.75 leaves room for chance around the intended half.
    int inside = 0, outside = 0;
    for (Sprite2D* s : plants(*m.layer)) {
        const Vector2 c = Landscape::cell_at(s->get_position());
        // The positions were projected from cells and are turned back here, so the limits give way
        // by 0.001 for float rounding.
        ASSERT_GE(std::fabs(c.y - Landscape::trail_center(c.x, true)), 1.02 - 1e-3);
        ASSERT_GE(Landscape::bank_distance(c, true, scale), 0.31 - 1e-3);
        // The two size ranges do not overlap: at most 0.64 high on the track and at least 0.67
        // beside it.
        if (std::fabs(c.y) < edge) {
            ++inside;
            EXPECT_LE(s->get_scale().y, 0.64f);
        } else {
            ++outside;
            EXPECT_GE(s->get_scale().y, 0.67f);
        }
    }
    // The track covers 14.8 of 34 cells across but gets half the plants a cell.
    EXPECT_LT(double(inside) / 14.8, 0.75 * double(outside) / 19.2);
    const auto trees = m->get_trees();
    ASSERT_GT(trees.size(), 30u);
    for (Node2D* t : trees) {
        const Vector2 c = Landscape::cell_at(t->get_position());
        // The poplars stand in a band on each side of the track, with |y| between 7.4 + 3.2 = 10.6
        // and 7.4 + 6.1 = 13.5.
        EXPECT_GE(std::fabs(c.y), edge + 3.2 - 1e-3);
        EXPECT_LE(std::fabs(c.y), edge + 6.1 + 1e-3);
        EXPECT_GT(Landscape::bank_distance(c, true, scale), 0.95);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; names may carry any suffix.
        EXPECT_EQ(t->get_name().rfind("Poplar", 0), 0u);
        EXPECT_NE(static_cast<StaticBody2D*>(t)->get_collision_layer(), 0u);
    }
}

TEST(FoliageGrounds, TheDefenseMapPlantsVariantsInTurnWithoutCollidersAndRampsItsWheat) {
    Map m;
    const LandscapeCurves curves = Landscape::curves(0);
    // A straight road along y = 0, which lets the test measure the distance to the road as |y|.
    auto road = [](double) { return 0.0; };
    const std::vector<Vector3> sites = {{-10, 8, 0.8f}, {-6, 9, 0.7f}, {-2, 8, 0.8f},
                                        {2, 9, 0.7f},   {6, 8, 0.8f},  {10, 9, 0.7f}};
    // Corner and size: the field covers x from 2 to 12 and y from -12 to -4, the numbers the edge
    // distance below is built from.
    const Rect2 field{{2.0f, -12.0f}, {10.0f, 8.0f}};
    m->populate_defense({{-16.0f, -14.0f}, {32.0f, 28.0f}}, {field}, {{-12.0f, -12.0f}, {6.0f, 5.0f}},
                        {{-12.0f, 2.0f}, {6.0f, 5.0f}}, sites, curves.project, road, 1.38);
    const auto trees = m->get_trees();
    ASSERT_EQ(trees.size(), 6u);
    // The variants repeat after four, so the fifth and sixth sites start again with willows.
    const char* names[] = {"Willow", "Willow", "Poplar", "Poplar", "Willow", "Willow"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(trees[i]->get_name().rfind(names[i], 0), 0u) << i;
        EXPECT_EQ(static_cast<StaticBody2D*>(trees[i])->get_collision_layer(), 0u);
        EXPECT_EQ(trees[i]->get_child_count(), 1) << "a crown and no collider";
    }
    int wheat_deep = 0, wheat_edge = 0, poppies = 0;
    for (Sprite2D* s : plants(*m.layer)) {
        const Vector2 c = Landscape::cell_at(s->get_position());
        // Plants may reach 0.08 of a cell into the road's half width, so nothing stands nearer
        // than 1.30, less the rounding allowance.
        EXPECT_GT(std::fabs(c.y), 1.38 - 0.08 - 1e-3) << "on the road";
        const int f = frame_of(*s);
        poppies += f >= 12 && f <= 14;
        if (f >= 8 && f <= 11) {
            ASSERT_TRUE(field.grow(0.01f).has_point(c));
            // Distance to the nearest of the field's four sides. Cell (5, -5) gives min(3, 7, 7,
            // 1) = 1, which counts as deep; cell (2.5, -8) gives 0.5, which counts as edge.
            const double e = std::min({c.x - 2.0, 12.0 - c.x, c.y + 12.0, -4.0 - c.y});
            (e > 0.66 ? wheat_deep : wheat_edge)++;
        }
    }
    EXPECT_GT(wheat_deep, 200);
    EXPECT_GT(wheat_edge, 0);
    EXPECT_GT(poppies, 20);
}

TEST(FoliageGrounds, TheRangeBeltHasFiveRowsOfChoppablePoplars) {
    // The row length follows the belt's half width: 17.86 gives 26 trees a row and 130 in all,
    // while 1.0 gives 2 a row and 10 in all.
    for (double belt : {17.86, 1.0}) {
        Map m;
        const auto trees = m->populate_artillery_range({{4.0f, -14.0f}, {16.0f, 28.0f}},
                                                       {{-2.0f, -20.0f}, {26.0f, 40.0f}}, belt);
        const size_t n = belt > 2 ? 26 : 2;
        ASSERT_EQ(trees.size(), 5 * n) << belt;
        EXPECT_TRUE(m->artillery_range);
        EXPECT_TRUE(m->harvestable);
        ASSERT_NE(m->get_artillery_lod(), nullptr);
        for (size_t i = 0; i < trees.size(); ++i) {
            // The position in the row is taken first, then its parity, so each row starts again at
            // variant 2. With 26 a row, tree 27 is second in its row: 27 % 26 % 2 = 1, variant 3.
            EXPECT_EQ(trees[i]->variant, 2 + int(i % n % 2));
            EXPECT_TRUE(trees[i]->is_in_group("harvest_trees"));
            const Vector2 c = Landscape::cell_at(trees[i]->get_position());
            // The division is done in integers and gives the row. Row 2 is expected near x = -2.75
            // + 2.76 = 0.01, and the tolerance covers the scatter of single trees.
            EXPECT_NEAR(c.x, -2.75 + 1.38 * double(i / n), 0.26);
        }
        // The ends of the first row must lie near -belt and +belt, so the row spans the full width
        // whatever its tree count.
        const Vector2 first = Landscape::cell_at(trees[0]->get_position());
        const Vector2 last = Landscape::cell_at(trees[n - 1]->get_position());
        EXPECT_NEAR(first.y, -belt, 0.37);
        EXPECT_NEAR(last.y, belt, 0.37);
    }
}

// A range layer whose level of detail is driven by hand.
struct Range {
    Map m;
    ArtilleryPlantLOD* lod = nullptr;
    ChunkRect all;
    Range() {
        m->populate_artillery_range({{4.0f, -14.0f}, {16.0f, 28.0f}}, {{-2.0f, -20.0f}, {26.0f, 40.0f}},
                                    17.86);
        lod = m->get_artillery_lod();
        // Wide enough to take in every chunk, so the outcome depends on zoom, actor and budget and
        // not on what is in view.
        all = {{-100, -100}, {100, 100}};
    }
    // One call stands for one frame of the level of detail, without running the game.
    void view(const ChunkRect& cells, float zoom) { lod->update_view(m->get_chunks(), cells, zoom); }
    // Counts chunks whose tile is showing. A tile that exists but is hidden does not count, and
    // the end test must come first because the iterator cannot be read there.
    int tiled() const {
        int n = 0;
        for (const auto& [key, chunk] : m->get_chunks()) {
            auto t = lod->tiles.find({key.x, key.y});
            n += t != lod->tiles.end() && t->second->is_visible();
        }
        return n;
    }
};

TEST(FoliageLevelOfDetail, ZoomHysteresis) {
    Range r;
    // The order matters because each step starts from the state the last one left. 0.5 stays near
    // when coming from 0.6, while 0.52 stays distant when coming from 0.48. The switch out
    // therefore lies between 0.5 and 0.48, and the switch back between 0.52 and 0.55.
    const float zooms[] = {0.6f, 0.5f, 0.48f, 0.52f, 0.55f};
    const bool distant[] = {false, false, true, true, false};
    for (size_t i = 0; i < 5; ++i) {
        r.view(r.all, zooms[i]);
        EXPECT_EQ(r.lod->distant, distant[i]) << zooms[i];
    }
}

TEST(FoliageLevelOfDetail, TheBudgetBakesNineAFrameAndTheNearChunksStayLive) {
    Range r;
    r.lod->actor = {100000.0f, 100000.0f};  // far from every chunk
    const int chunks = int(r.m->get_chunks().size());
    ASSERT_GT(chunks, 30);
    r.view(r.all, 0.3f);
    EXPECT_EQ(r.lod->get_bake_count(), 9);
    EXPECT_EQ(r.tiled(), 9);
    int live = 0;
    for (const auto& [key, chunk] : r.m->get_chunks())
        live += chunk->is_visible();
    EXPECT_EQ(live, chunks - 9) << "waiting chunks keep their live plants";
    EXPECT_TRUE(r.lod->pending);
    // Rounds up: 40 chunks need (40 + 8) / 9 = 5 frames. The loop starts at 1 because one frame
    // has already been run.
    const int frames = (chunks + 8) / 9;
    for (int i = 1; i < frames; ++i)
        r.view(r.all, 0.3f);
    EXPECT_EQ(r.tiled(), chunks) << "all tiled after " << frames << " frames of a still view";
    EXPECT_FALSE(r.lod->pending);
    // With everything tiled, one more identical view must leave this count unchanged.
    const int bakes = r.lod->get_bake_count();
    r.view(r.all, 0.3f);
    EXPECT_EQ(r.lod->get_bake_count(), bakes) << "a still view costs only the early test";

    // The player's 5 × 5 chunks go live again; the others keep their tiles.
    r.lod->actor = Landscape::project({8.0f, 0.0f});
    r.view(r.all, 0.3f);
    const Vector2i a = Foliage::chunk_key(r.lod->actor);
    for (const auto& [key, chunk] : r.m->get_chunks()) {
        // The larger of the two axis distances, at most 2, marks a square of 5 × 5 chunks around
        // the actor.
        const bool near = std::max(std::abs(key.x - a.x), std::abs(key.y - a.y)) <= 2;
        EXPECT_EQ(chunk->is_visible(), near);
    }
    // Zoomed back in, every chunk is live and no tile shows.
    r.view(r.all, 0.8f);
    EXPECT_EQ(r.tiled(), 0);
    for (const auto& [key, chunk] : r.m->get_chunks())
        EXPECT_TRUE(chunk->is_visible());
}

TEST(FoliageLevelOfDetail, ABlastedTileShowsLivePlantsUntilItsRebake) {
    Range r;
    r.lod->actor = {100000.0f, 100000.0f};
    // Ten frames at nine bakes each cover up to 90 chunks, so the chunk picked next already has
    // its tile.
    for (int i = 0; i < 10; ++i)
        r.view(r.all, 0.3f);
    // A chunk with plants near the middle of the field.
    const auto& [key, chunk] = r.m->get_chunks()[r.m->get_chunks().size() / 2];
    // Centring the blast on one of the chunk's own plants ensures that this chunk is hit.
    const Vector2 centre = static_cast<Sprite2D*>(chunk->get_child(0))->get_position();
    const int bakes = r.lod->get_bake_count();
    r.m->clear_blast(centre, 60.0);
    EXPECT_TRUE(r.lod->dirty.count({key.x, key.y}));
    EXPECT_TRUE(r.lod->pending);
    // This must run before the next view, so that the rebake draws the chunk without the cleared
    // plants.
    r.m.game.iterate(1.0 / 60.0);  // the cleared clumps are freed
    r.view(r.all, 0.3f);
    EXPECT_GT(r.lod->get_bake_count(), bakes);
    EXPECT_FALSE(r.lod->dirty.count({key.x, key.y}));
    EXPECT_FALSE(chunk->is_visible());

    // A chunk never baked is not marked dirty.
    Range fresh;
    // No view has run on this range, so no chunk has a tile that a blast could make stale.
    const auto& [k2, c2] = fresh.m->get_chunks()[0];
    fresh.m->clear_blast(static_cast<Sprite2D*>(c2->get_child(0))->get_position(), 60.0);
    EXPECT_TRUE(fresh.lod->dirty.empty());
}

TEST(FoliageLevelOfDetail, BrushesScaleMirrorAndDimButNeverVanish) {
    Range r;
    const auto frames = Foliage::_grass_frames();
    Sprite2D tiny;
    tiny.set_texture(frames[3].art);
    // The brush is half the drawn size, so 24 × 30 at scale 0.05 comes to 0.6 × 0.75 pixels. It
    // must still measure 1 × 1.
    tiny.set_scale({0.05f, 0.05f});
    const auto brush = r.lod->get_brush(tiny);
    EXPECT_EQ(brush->get_size(), Vector2i(1, 1));
    Sprite2D plant;
    plant.set_texture(frames[12].art);
    plant.set_scale({1.0f, 1.0f});
    plant.set_modulate({1.0f, 0.5f, 1.0f, 1.0f});
    const auto half = r.lod->get_brush(plant);
    EXPECT_EQ(half->get_size(), Vector2i(12, 15));
    // The same pointer must come back for an unchanged sprite, and flipping it must give another
    // one, so the mirror state is part of what tells cached brushes apart.
    EXPECT_EQ(r.lod->get_brush(plant), half) << "cached";
    plant.set_flip_h(true);
    EXPECT_NE(r.lod->get_brush(plant), half);
    // Dimmed to 6/12 of the frame's colours, read from the region of the shared picture.
    Image expected = frames[12].image;
    (void)expected.resize(12, 15, Image::Interpolation::NEAREST);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 12; ++x) {
            const Color e = expected.get_pixel(x, y), got = half->get_pixel(x, y);
            // Only green was dimmed on the sprite, so only green is compared: 0.8 in the frame
            // should come out near 0.4. Alpha must match exactly, or the plant's outline would
            // change.
            EXPECT_NEAR(got.g, e.g * 0.5f, 0.01f);
            EXPECT_EQ(got.a, e.a);
        }
}

}  // namespace
