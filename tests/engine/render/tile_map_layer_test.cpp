#include "engine/render/tile_map_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "canvas_fixture.h"
#include "engine/render/camera2d.h"
#include "engine/render/image_texture.h"
#include "engine/render/sub_viewport.h"
#include "gl_context.h"

using namespace qrv;

namespace {

std::shared_ptr<TileSet> iso_set(TileSet::TileLayout layout = TileSet::TileLayout::DIAMOND_DOWN) {
    auto set = TileSet::create();
    set->set_tile_shape(TileSet::TileShape::ISOMETRIC);
    set->set_tile_layout(layout);
    set->set_tile_size({80, 40});
    return set;
}

// Inside the diamond of a w x h tile centred on the origin, with a margin.
bool in_diamond(Vector2 d, Vector2 size, float margin) {
    return std::fabs(d.x) / (size.x * 0.5f) + std::fabs(d.y) / (size.y * 0.5f) < 1.0f - margin;
}

}  // namespace

TEST(TileMapLayer, CellsAndLocalPointsMapBothWays) {
    using Shape = TileSet::TileShape;
    using Layout = TileSet::TileLayout;
    struct Case {
        Shape shape;
        Layout layout;
        Vector2i tile;
        Vector2i cell;
        Vector2 centre;
        Vector2i right_neighbour;  // the cell just past the centre's right-hand corner
    };
    const Case cases[] = {
        {Shape::ISOMETRIC, Layout::DIAMOND_DOWN, {80, 40}, {0, 0}, {40, 20}, {1, -1}},
        {Shape::ISOMETRIC, Layout::DIAMOND_DOWN, {80, 40}, {1, 0}, {80, 40}, {2, -1}},
        {Shape::ISOMETRIC, Layout::DIAMOND_DOWN, {80, 40}, {0, 1}, {0, 40}, {1, 0}},
        {Shape::ISOMETRIC, Layout::DIAMOND_DOWN, {80, 40}, {2, -3}, {240, 0}, {3, -4}},
        {Shape::ISOMETRIC, Layout::DIAMOND_RIGHT, {80, 40}, {0, 0}, {40, 20}, {1, 1}},
        {Shape::ISOMETRIC, Layout::DIAMOND_RIGHT, {80, 40}, {1, 0}, {80, 0}, {2, 1}},
        {Shape::ISOMETRIC, Layout::DIAMOND_RIGHT, {80, 40}, {0, 1}, {80, 40}, {1, 2}},
        {Shape::SQUARE, Layout::DIAMOND_DOWN, {16, 16}, {-1, 2}, {-8, 40}, {0, 2}},
    };
    for (const Case& k : cases) {
        TileSet set;
        set.set_tile_shape(k.shape);
        set.set_tile_layout(k.layout);
        set.set_tile_size(k.tile);
        const Vector2 half = Vector2(k.tile) * 0.5f;
        EXPECT_EQ(set.map_to_local(k.cell), k.centre) << k.cell.x << "," << k.cell.y;
        // Points well inside the cell's diamond (or square) come back to it, even near its corners.
        for (Vector2 d : {Vector2{0, 0}, Vector2{half.x - 2, 0}, Vector2{0, -(half.y - 2)},
                          Vector2{-(half.x - 2), 0}, Vector2{0, half.y - 2}})
            EXPECT_EQ(set.local_to_map(k.centre + d), k.cell) << d.x << "," << d.y;
        EXPECT_EQ(set.local_to_map(k.centre + Vector2{half.x + 2, 0}), k.right_neighbour);
    }
    TileSet set;
    EXPECT_EQ(set.local_to_map({std::nanf(""), 0}), Vector2i(0, 0));
    EXPECT_EQ(set.local_to_map({1e30f, -1e30f}), Vector2i(INT32_MAX, INT32_MIN));
}

TEST(TileMapLayer, CellsCarryTheirTilesData) {
    auto set = iso_set();
    EXPECT_EQ(set->add_custom_data_layer("surface", VariantType::STRING), 0);
    EXPECT_EQ(set->add_custom_data_layer("surface"), 0);
    auto src = TileSetAtlasSource::create();
    src->set_texture(test::solid_texture({160, 40}, {1, 1, 1, 1}));
    src->set_texture_region_size({80, 40});
    ASSERT_TRUE(src->create_tile({0, 0}));
    ASSERT_TRUE(src->create_tile({1, 0}));
    EXPECT_FALSE(src->create_tile({1, 0}));
    src->get_tile_data({0, 0})->set_custom_data("surface", "Water");
    src->get_tile_data({1, 0})->set_custom_data("surface", "Sand");
    EXPECT_EQ(src->get_tile_texture_region({1, 0}), Rect2i(80, 0, 80, 40));
    ASSERT_EQ(set->add_source(src), 0);

    test::NullCanvas c;
    auto* layer = c.root->make_child<TileMapLayer>();
    layer->set_tile_set(set);
    layer->set_cell({1, 1}, 0, {0, 0});
    layer->set_cell({0, 0}, 0, {1, 0});
    layer->set_cell({0, 1}, 0, {0, 0});
    layer->set_cell({5, 5}, 0, {7, 7});  // no such tile: kept, but without data and not drawn
    layer->set_cell({0, 1}, -1);         // erased
    EXPECT_EQ(layer->get_cell_count(), 3);
    EXPECT_EQ(layer->get_cell_source_id({0, 1}), -1);
    EXPECT_EQ(layer->get_cell_atlas_coords({0, 1}), Vector2i(-1, -1));
    EXPECT_EQ(layer->get_cell_tile_data({1, 1})->get_custom_data("surface"), Variant("Water"));
    EXPECT_EQ(layer->get_cell_tile_data({0, 0})->get_custom_data("surface"), Variant("Sand"));
    EXPECT_TRUE(layer->get_cell_tile_data({0, 0})->get_custom_data("height").is_nil());
    EXPECT_EQ(layer->get_cell_tile_data({5, 5}), nullptr);
    // Back to front: (0, 0) centres at y 20, (1, 1) at y 60, (5, 5) at y 220.
    EXPECT_EQ(layer->get_used_cells(), (std::vector<Vector2i>{{0, 0}, {1, 1}, {5, 5}}));
    EXPECT_EQ(layer->get_used_cells_by_id(0, {0, 0}), (std::vector<Vector2i>{{1, 1}}));
    EXPECT_EQ(layer->get_used_rect(), Rect2i(0, 0, 6, 6));
    c.frame();
    EXPECT_EQ(c.renderer.get_frame_stats().primitives, 4u);  // two drawn tiles
}

TEST(TileMapLayer, ALargeGroundBatchesOnlyTheTilesInView) {
    // 120 x 120 isometric cells of 80 x 40, each tile a 80 x 56 picture rising above its cell, so
    // neighbours overlap across chunk edges and the drawing order shows.
    auto set = iso_set();
    auto src = TileSetAtlasSource::create();
    src->set_texture(test::solid_texture({80, 56}, {1, 1, 1, 1}));
    src->set_texture_region_size({80, 56});
    ASSERT_TRUE(src->create_tile({0, 0}));
    src->get_tile_data({0, 0})->set_texture_origin({0, 8});
    set->add_source(src, 0);
    test::NullCanvas c;  // a 200 x 100 view
    auto* layer = c.root->make_child<TileMapLayer>();
    layer->set_tile_set(set);
    constexpr int N = 120;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            layer->set_cell({x, y}, 0, {0, 0});
    auto* cam = c.root->make_child<Camera2D>();

    for (Vector2 at : {Vector2{0, 2400}, Vector2{-3000, 2500}, Vector2{4700, 2390}, Vector2{-20000, 0}}) {
        cam->set_position(at);
        c.frame();
        const Rect2 view = c.root->get_visible_world_rect();
        const auto* pass = c.screen_pass();
        ASSERT_NE(pass, nullptr);
        // The drawn quads, by their top-left corners.
        std::vector<Vector2> drawn;
        for (size_t i = 0; i + 3 < pass->vertices.size(); i += 4)
            drawn.push_back({pass->vertices[i].x, pass->vertices[i].y});
        // Every tile that reaches into the view is drawn, and in the layer's order.
        std::vector<Vector2> wanted;
        for (Vector2i cell : layer->get_used_cells()) {
            const Rect2 r{layer->map_to_local(cell) - Vector2{40, 28} - Vector2{0, 8}, {80, 56}};
            if (r.intersects(view)) wanted.push_back(r.position);
        }
        size_t k = 0;
        for (Vector2 p : drawn)
            if (k < wanted.size() && p.is_equal_approx(wanted[k], 1e-3f)) ++k;
        EXPECT_EQ(k, wanted.size()) << at.x << "," << at.y;
        // Little beyond: at most two chunks of each row in view (the view is narrower than one).
        std::set<float> rows;
        for (Vector2 p : wanted)
            rows.insert(p.y);
        EXPECT_LE(drawn.size(), rows.size() * 2 * TileMapLayer::CHUNK_CELLS) << at.x << "," << at.y;
        if (!wanted.empty()) {
            EXPECT_GT(c.renderer.get_canvas_stats().culled_chunks, 0u);
        }
    }
}

class TileMapLayerGl : public test::GlCanvasTest {};

TEST_F(TileMapLayerGl, EachDiamondLiesWhereItsCellSays) {
    // Diamond tiles painted with the same rule as the grid's cells, one colour per tile.
    Image img(160, 40, Image::Format::RGBA8);
    const Color colours[2] = {Color::from_rgba8(200, 40, 40), Color::from_rgba8(40, 40, 200)};
    for (int t = 0; t < 2; ++t)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x)
                if (in_diamond({x + 0.5f - 40, y + 0.5f - 20}, {80, 40}, 0.0f))
                    img.set_pixel(t * 80 + x, y, colours[t]);
    auto set = iso_set();
    auto src = TileSetAtlasSource::create();
    src->set_texture(ImageTexture::create_from_image(img));
    src->set_texture_region_size({80, 40});
    src->create_tile({0, 0});
    src->create_tile({1, 0});
    set->add_source(src, 3);

    auto* view = root()->make_child<SubViewport>();
    view->set_size({240, 120});
    view->set_transparent_background(true);
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    auto* layer = view->make_child<TileMapLayer>();
    layer->set_tile_set(set);
    layer->set_position({80, 20});
    const Vector2i cells[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    for (size_t i = 0; i < std::size(cells); ++i)
        layer->set_cell(cells[i], 3, {int(i % 2), 0});
    frame();
    Image out = view->get_image();
    test::save_picture(out, "iso_tiles");
    int checked = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 240; ++x) {
            const Vector2 local = Vector2{x + 0.5f, y + 0.5f} - layer->get_position();
            const Vector2i cell = layer->local_to_map(local);
            // Skip pixels on a diamond's edge, which neither neighbour owns for sure.
            if (!in_diamond(local - layer->map_to_local(cell), {80, 40}, 0.05f)) continue;
            int tile = -1;
            for (size_t i = 0; i < std::size(cells); ++i)
                if (cells[i] == cell) tile = int(i % 2);
            const uint32_t want = tile < 0 ? 0u : colours[tile].to_rgba32();
            ASSERT_EQ(out.get_pixel(x, y).to_rgba32(), want)
                << x << "," << y << " cell " << cell.x << "," << cell.y;
            ++checked;
        }
    EXPECT_GT(checked, 240 * 120 * 3 / 4);
}

TEST_F(TileMapLayerGl, ABakedGroundLooksAsOneDrawnTileByTile) {
    // Diamond tiles with soft, half-clear rims (which show where neighbours overlap), a ground of
    // them across several baked pictures, seen through a camera that shrinks it and sits between
    // pixels: the same picture either way.
    Image img(160, 40, Image::Format::RGBA8);
    for (int t = 0; t < 2; ++t)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x) {
                const Vector2 d{x + 0.5f - 40, y + 0.5f - 20};
                if (!in_diamond(d, {84, 44}, 0.0f)) continue;
                const float rim = in_diamond(d, {76, 36}, 0.0f) ? 1.0f : 0.5f;
                img.set_pixel(t * 80 + x, y, Color(0.2f + 0.6f * t, 0.3f + float(x % 7) * 0.05f, 0.5f, rim));
            }
    auto set = iso_set();
    auto src = TileSetAtlasSource::create();
    src->set_texture(ImageTexture::create_from_image(img));
    src->set_texture_region_size({80, 40});
    src->create_tile({0, 0});
    src->create_tile({1, 0});
    set->add_source(src, 0);
    TileMapLayer* layers[2] = {};
    SubViewport* views[2] = {};
    for (int k = 0; k < 2; ++k) {
        views[k] = root()->make_child<SubViewport>();
        views[k]->set_size({300, 200});
        views[k]->set_clear_color(Color(0.1f, 0.1f, 0.1f, 1));
        views[k]->set_update_mode(SubViewport::UpdateMode::ALWAYS);
        layers[k] = views[k]->make_child<TileMapLayer>();
        layers[k]->set_tile_set(set);
        layers[k]->set_position({3, -2});
        for (int u = -14; u <= 14; ++u)
            for (int v = -14; v <= 14; ++v) layers[k]->set_cell({u, v}, 0, {(u * 3 + v) % 2 == 0 ? 0 : 1, 0});
        auto* camera = views[k]->make_child<Camera2D>();
        camera->set_zoom({0.85f, 0.85f});
        camera->set_position({40.3f, 17.6f});
    }
    layers[1]->set_baked(true);
    auto compare = [&](const char* when) {
        frame();
        const Image a = views[0]->get_image(), b = views[1]->get_image();
        ASSERT_EQ(a.get_size(), b.get_size());
        int worst = 0;
        for (int y = 0; y < a.get_height(); ++y)
            for (int x = 0; x < a.get_width(); ++x) {
                const Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
                const int d = int(std::lround(255 * std::max({std::fabs(p.r - q.r), std::fabs(p.g - q.g), std::fabs(p.b - q.b)})));
                worst = std::max(worst, d);
            }
        // Composed on the CPU, a blend can round the other way: never more than a level.
        EXPECT_LE(worst, 1) << when;
    };
    compare("first picture");
    EXPECT_GT(layers[1]->get_bake_count(), 4u) << "the ground spans several pictures";
    EXPECT_LT(renderer().get_frame_stats().draw_calls, 20u);
    // A changed cell composes only the pictures around it again.
    const uint64_t before = layers[1]->get_bake_count();
    for (TileMapLayer* l : layers) l->set_cell({2, 1}, 0, {1, 0});
    for (TileMapLayer* l : layers) l->erase_cell({-3, 4});
    compare("after changes");
    EXPECT_GT(layers[1]->get_bake_count(), before);
    EXPECT_LE(layers[1]->get_bake_count(), before + 8);
    // A tinted tile cannot be composed plainly: the layer draws tile by tile again.
    src->get_tile_data({1, 0}, 0)->set_modulate(Color(1, 0.8f, 0.8f, 1));
    for (TileMapLayer* l : layers) l->queue_redraw();
    compare("tinted");
}
