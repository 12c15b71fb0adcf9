// The campaign's Flanders ground: building it (the tile field, the bank and rail boundaries, two
// river ribbons and two footbridges, as a map does when it enters the scene), and one 1920 x 1080
// frame of it around the first bridge, on the null device (the renderer's own work) and on the GL
// device (SDL's offscreen driver, Mesa's llvmpipe: upload, driver and rasterising too). Wall time is
// reported beside CPU time, since llvmpipe rasterises on its own threads.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/render/camera2d.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/flanders/bridge.h"
#include "game/flanders/landscape.h"
#include "game/flanders/river.h"
#include "render_bench.h"

using namespace qrv;
using namespace qrv::flanders;

namespace {

void build_campaign(Node2D& map) {
    Landscape::build_ground(map, true);
    Landscape::add_boundaries(map, true);
    for (int river = 0; river < 2; ++river) {
        const LandscapeCurves curves = Landscape::curves(river, true);
        River::populate(map, curves.river_center, curves.half_width);
        Bridge::populate(map, Landscape::project(Landscape::crossing(river)),
                         Landscape::bridge_half_span(river), Landscape::HALF_DECK);
    }
}

void BM_BuildCampaignGround(benchmark::State& state) {
    SceneTree tree(std::make_unique<Viewport>("root"));
    Node* root = tree.get_root();
    for (auto _ : state) {
        auto* map = root->make_child<Node2D>("Map");
        build_campaign(*map);
        benchmark::DoNotOptimize(map);
        state.PauseTiming();
        std::unique_ptr<Node> gone = root->remove_child(map);
        gone.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildCampaignGround)->Unit(benchmark::kMillisecond)->UseRealTime();

void frame(benchmark::State& state, Renderer& renderer) {
    SceneTree tree(std::make_unique<Viewport>("root"));
    Viewport* root = tree.get_root()->as_viewport();
    root->set_size({1920, 1080});
    auto* map = root->make_child<Node2D>("Map");
    map->set_y_sort_enabled(true);
    build_campaign(*map);
    auto* camera = root->make_child<Camera2D>();
    camera->set_position(Landscape::project(Landscape::crossing(0)));
    renderer.draw_frame(*root);  // the first frame records the layer and uploads the pictures
    for (auto _ : state)
        renderer.draw_frame(*root);
    state.counters["draw_calls"] = double(renderer.get_frame_stats().draw_calls);
    state.counters["triangles"] = double(renderer.get_frame_stats().primitives);
}

void BM_CampaignFrameNullDevice(benchmark::State& state) {
    Renderer renderer = bench::null_renderer();
    frame(state, renderer);
}
BENCHMARK(BM_CampaignFrameNullDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CampaignFrameGlOffscreen(benchmark::State& state) {
    if (Renderer* renderer = bench::gl_renderer(state)) frame(state, *renderer);
}
BENCHMARK(BM_CampaignFrameGlOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
