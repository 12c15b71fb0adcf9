// CPU time of one frame of N sprites from one atlas (different regions, positions and tints), with
// the exact draw-call and triangle counts of that frame as counters. On the null device the time is
// the renderer's own work (walk, sort, record check, batching); on the GL device (SDL's offscreen
// driver, Mesa's llvmpipe) it also holds the upload and the driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/gl_render_device.h"
#include "engine/render/image_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/render/window.h"
#include "engine/scene/scene_tree.h"
#include "render_bench.h"

using namespace qrv;

namespace {

std::shared_ptr<ImageTexture> make_atlas() {
    Image img(256, 256, Image::Format::RGBA8);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            img.set_pixel(x, y, Color::from_rgba8(uint8_t(x), uint8_t(y), 128, 255));
    return ImageTexture::create_from_image(std::move(img));
}

void build(SceneTree& tree, int64_t n, bool y_sort) {
    Viewport* root = tree.get_root()->as_viewport();
    root->set_size({1920, 1080});
    auto atlas = make_atlas();
    auto* holder = root->make_child<Node2D>("Sprites");
    holder->set_y_sort_enabled(y_sort);
    for (int64_t i = 0; i < n; ++i) {
        // Appended, not "s" + to_string(i): GCC 12 mis-reports that form as an overlapping copy.
        std::string name = "s";
        name += std::to_string(i);
        auto* s = holder->make_child<Sprite2D>(name);
        s->set_texture(atlas);
        s->set_region_enabled(true);
        s->set_region_rect({float(i % 16) * 16, float(i / 16 % 16) * 16, 16, 16});
        s->set_position({float((i * 37) % 1900) + 10, float((i * 53) % 1060) + 10});
        s->set_modulate({1, 1, float(i % 7) / 7.0f, 1});
    }
}

void run(benchmark::State& state, Renderer& renderer, bool y_sort) {
    SceneTree tree(std::make_unique<Viewport>("root"));
    build(tree, state.range(0), y_sort);
    Viewport* root = tree.get_root()->as_viewport();
    renderer.draw_frame(*root);  // first frame records every sprite
    for (auto _ : state)
        renderer.draw_frame(*root);
    state.counters["draw_calls"] = double(renderer.get_frame_stats().draw_calls);
    state.counters["primitives"] = double(renderer.get_frame_stats().primitives);
    state.counters["sprites"] = double(state.range(0));
}

void BM_SpritesNullDevice(benchmark::State& state) {
    Renderer renderer = bench::null_renderer();
    run(state, renderer, false);
}
BENCHMARK(BM_SpritesNullDevice)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_SpritesNullDeviceYSorted(benchmark::State& state) {
    Renderer renderer = bench::null_renderer();
    run(state, renderer, true);
}
BENCHMARK(BM_SpritesNullDeviceYSorted)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_SpritesGlOffscreen(benchmark::State& state) {
    if (Renderer* renderer = bench::gl_renderer(state)) run(state, *renderer, false);
}
BENCHMARK(BM_SpritesGlOffscreen)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
