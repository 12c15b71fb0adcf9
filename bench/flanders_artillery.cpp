// The artillery range: one strike (the blast, the cleared grass, the mask stamp and the trees), a
// client's catch-up frame that fires the whole barrage and a fire line at once, the whole range at
// its lowest zoom (0.24) on llvmpipe while the vegetation's tiles bake and after (CPU, wall time and
// draw calls), and the first leaf-loss pictures of each poplar variant.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/render/camera2d.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/depot_camera.h"
#include "game/flanders/artillery.h"
#include "game/flanders/artillery_plant_lod.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/flanders/tree_art.h"
#include "game/rig/rig_pictures.h"
#include "render_bench.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using namespace qrv::flanders;

namespace {

struct Scene {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Viewport* root = nullptr;
    Artillery* range = nullptr;

    Scene() {
        root = game.tree().get_root()->as_viewport();
        root->set_size({1920, 1080});
        range = root->add_child(Artillery::make());
        game.iterate(1.0 / 60.0);
    }
};

void BM_ArtilleryStrike(benchmark::State& state) {
    auto scene = std::make_unique<Scene>();
    const std::vector<Artillery::Shell> plan = scene->range->get_schedule();
    size_t next = 0;
    for (auto _ : state) {
        if (next == plan.size()) {
            state.PauseTiming();
            scene = std::make_unique<Scene>();
            next = 0;
            state.ResumeTiming();
        }
        scene->range->strike(plan[next++]);
    }
    state.counters["standing"] = double(scene->range->standing_count());
}
BENCHMARK(BM_ArtilleryStrike)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a client does on a snapshot after missing the whole barrage and a line: 80 strikes, then one
// frame, whose one mask upload follows them all.
void BM_ArtilleryCatchUpFrame(benchmark::State& state) {
    const Variant line(Array{Variant(int64_t(1)), Variant(int64_t(9021)), Variant(int64_t(30)), Variant(false)});
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        scene->range->apply_shells(30.0, 50, line);
        scene->game.iterate(1.0 / 60.0);
        benchmark::DoNotOptimize(scene->range->mask_uploads());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ArtilleryCatchUpFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole range at its lowest zoom: while baking (a fresh range every 30 frames, so most frames
// bake their budget) and once every tile is baked.
void range_frame(benchmark::State& state, Renderer& renderer, bool baking) {
    auto make = [] {
        auto scene = std::make_unique<Scene>();
        if (combat::DepotCamera* cam = scene->range->camera()) {
            cam->set_runner(nullptr);
            cam->widen_view(combat::DepotCamera::DEFAULT_ZOOM / Artillery::MINIMUM_ZOOM);
            cam->set_position(Landscape::project({0.0f, 0.0f}));
        }
        return scene;
    };
    auto scene = make();
    if (!baking)
        for (int i = 0; i < 90; ++i) {
            scene->game.iterate(1.0 / 60.0);
            renderer.draw_frame(*scene->root);
        }
    renderer.draw_frame(*scene->root);
    int frames = 0;
    for (auto _ : state) {
        if (baking && ++frames % 30 == 0) {
            state.PauseTiming();
            scene = make();
            state.ResumeTiming();
        }
        scene->game.iterate(1.0 / 60.0);
        renderer.draw_frame(*scene->root);
    }
    state.counters["draw_calls"] = double(renderer.get_frame_stats().draw_calls);
    state.counters["zoom"] = scene->range->camera() ? double(scene->range->camera()->get_current_zoom()) : 0.0;
}

void BM_ArtilleryRangeFarBakingGlOffscreen(benchmark::State& state) {
    if (Renderer* renderer = bench::gl_renderer(state)) range_frame(state, *renderer, true);
}
BENCHMARK(BM_ArtilleryRangeFarBakingGlOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArtilleryRangeFarBakedGlOffscreen(benchmark::State& state) {
    if (Renderer* renderer = bench::gl_renderer(state)) range_frame(state, *renderer, false);
}
BENCHMARK(BM_ArtilleryRangeFarBakedGlOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The thinned and bare pictures of one variant, painted on its first leaf loss.
void BM_LeafLossFirstPicture(benchmark::State& state) {
    const int variant = int(state.range(0));
    rig::RigPictures pictures;
    std::shared_ptr<const Image> intact = pictures.image(Foliage::TREES[size_t(variant)]);
    for (auto _ : state) {
        TreeArt art([&intact](int) { return intact; });
        benchmark::DoNotOptimize(art.get_texture(variant, TreeArt::THINNED));
    }
}
BENCHMARK(BM_LeafLossFirstPicture)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
