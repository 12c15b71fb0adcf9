// CPU time of one frame of a 200 x 200 isometric tile layer (64 x 32 tiles from a four-tile atlas)
// seen through a 1920 x 1080 camera that pans every frame. "zoom 1" shows a screenful, so chunk
// culling leaves most of the ground out; "whole ground" zooms out until every tile is in view,
// which is what every frame cost before the layer was culled in chunks. On the null device the
// time is the renderer's own work; on the GL device (SDL's offscreen driver, Mesa's llvmpipe) it
// also holds the upload, the driver and the rasterising.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/render/camera2d.h"
#include "engine/render/image_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "render_bench.h"

using namespace qrv;

namespace {

constexpr int SIDE = 200;

std::shared_ptr<TileSet> make_tile_set() {
    // Four diamond tiles of grass shades side by side.
    Image img(256, 32, Image::Format::RGBA8);
    for (int t = 0; t < 4; ++t)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const float dx = std::abs(float(x) + 0.5f - 32.0f) / 32.0f, dy = std::abs(float(y) + 0.5f - 16.0f) / 16.0f;
                if (dx + dy <= 1.0f)
                    img.set_pixel(t * 64 + x, y, Color::from_rgba8(uint8_t(70 + t * 8), uint8_t(110 + t * 6), 50));
            }
    auto src = TileSetAtlasSource::create();
    src->set_texture(ImageTexture::create_from_image(std::move(img)));
    src->set_texture_region_size({64, 32});
    for (int t = 0; t < 4; ++t)
        (void)src->create_tile({t, 0});
    auto set = TileSet::create();
    set->set_tile_shape(TileSet::TileShape::ISOMETRIC);
    set->set_tile_size({64, 32});
    (void)set->add_source(src, 0);
    return set;
}

void run(benchmark::State& state, Renderer& renderer) {
    SceneTree tree(std::make_unique<Viewport>("root"));
    Viewport* root = tree.get_root()->as_viewport();
    root->set_size({1920, 1080});
    auto* layer = root->make_child<TileMapLayer>("Ground");
    layer->set_tile_set(make_tile_set());
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x)
            layer->set_cell({x, y}, 0, {(x * 7 + y * 13) % 4, 0});
    auto* cam = root->make_child<Camera2D>();
    const Vector2 centre = layer->map_to_local({SIDE / 2, SIDE / 2});
    const bool whole = state.range(0) == 0;
    if (whole) cam->set_zoom({0.14f, 0.14f});
    cam->set_position(centre);
    renderer.draw_frame(*root);  // the first frame records the layer
    float t = 0.0f;
    for (auto _ : state) {
        t += 1.0f;
        cam->set_position(centre + Vector2{std::fmod(t * 7.0f, 1200.0f) - 600.0f, std::fmod(t * 3.0f, 600.0f) - 300.0f});
        renderer.draw_frame(*root);
    }
    state.counters["draw_calls"] = double(renderer.get_frame_stats().draw_calls);
    state.counters["triangles"] = double(renderer.get_frame_stats().primitives);
    state.counters["culled_chunks"] = double(renderer.get_canvas_stats().culled_chunks);
    state.SetLabel(whole ? "whole ground" : "zoom 1");
}

void BM_TilesNullDevice(benchmark::State& state) {
    Renderer renderer = bench::null_renderer();
    run(state, renderer);
}
BENCHMARK(BM_TilesNullDevice)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_TilesGlOffscreen(benchmark::State& state) {
    if (Renderer* renderer = bench::gl_renderer(state)) run(state, *renderer);
}
BENCHMARK(BM_TilesGlOffscreen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
