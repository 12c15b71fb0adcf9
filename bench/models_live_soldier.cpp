// Model soldiers as the game draws them: N sprites at 60 frames a second, pose rate 16 and 16
// facings; half walk in slow circles, half stand. Each frame every soldier presents its pose, and
// only those whose picture changed draw. Reported: pictures drawn per second, per walking soldier,
// and the CPU time of one frame (posing, skinning, drawing), on the null device and on llvmpipe.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/node2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/models/live_soldier.h"
#include "render_bench.h"

using namespace qrv;

namespace {

constexpr double FRAME = 1.0 / 60.0;

void run(benchmark::State& state, Renderer& renderer) {
    SceneTree tree(std::make_unique<Viewport>("root"));
    Viewport* root = tree.get_root()->as_viewport();
    root->set_size({1920, 1080});
    auto* level = root->make_child<Node2D>("Level");
    const int64_t count = state.range(0);
    std::vector<models::live_soldier*> soldiers;
    for (int64_t i = 0; i < count; ++i) {
        auto* owner = level->make_child<Node2D>();
        owner->set_position({float(40 + (i % 20) * 90), float(120 + (i / 20) * 90)});
        auto* art = owner->make_child<models::live_soldier>();
        if (!art->setup({244, 218}, 0.3096, models::live_soldier::PORT_STYLE)) {
            state.SkipWithError("the soldier model could not be set up");
            return;
        }
        art->animation_fps = 16;
        art->facing_steps = 16;
        art->set_style_controls(0.5, 0.0, 1.2, 1.0, 1.0);
        soldiers.push_back(art);
    }
    renderer.draw_frame(*root);
    uint64_t before = 0;
    for (auto* s : soldiers) before += s->get_render_count();
    double time = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        time += FRAME;
        ++frames;
        for (size_t i = 0; i < soldiers.size(); ++i) {
            models::live_soldier* s = soldiers[i];
            if (i % 2 == 0) {
                // A slow circle: half a turn in 6 s, so facings change about 1.3 times a second.
                const double heading = time * 0.52 + double(i);
                s->face_screen_direction({float(std::cos(heading)), float(std::sin(heading))});
                s->present("rifle_walk", std::fmod(time + 0.01 * double(i), 1.0), "enfield");
            } else {
                s->present("rifle_ready", 0.0, "enfield");
            }
        }
        renderer.draw_frame(*root);
    }
    uint64_t after = 0;
    for (auto* s : soldiers) after += s->get_render_count();
    const double seconds = double(frames) * FRAME;
    const double renders = double(after - before);
    state.counters["soldiers"] = double(count);
    state.counters["renders_per_s"] = renders / seconds;
    state.counters["renders_per_s_per_walker"] = renders / seconds / double((count + 1) / 2);
}

void BM_ModelSoldiersNull(benchmark::State& state) {
    Renderer renderer = bench::null_renderer();
    run(state, renderer);
}

void BM_ModelSoldiersGl(benchmark::State& state) {
    Renderer* renderer = bench::gl_renderer(state);
    if (!renderer) return;
    run(state, *renderer);
}

}  // namespace

BENCHMARK(BM_ModelSoldiersNull)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModelSoldiersGl)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);
