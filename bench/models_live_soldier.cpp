// Model soldiers as the game draws them: N sprites at 60 frames a second, pose rate 16 and 16
// facings; half walk in slow circles, half stand (or all stand). Each frame every soldier presents its pose, and
// only those whose picture changed draw. Reported: the process's CPU time of one frame (posing,
// skinning, drawing, and on llvmpipe its rasterising threads) over a fixed number of frames after
// the first pictures, pictures drawn per frame, and the frame's draw calls.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/node2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/models/live_soldier.h"
#include "render_bench.h"
#include "game/shell/project_theme.h"

using namespace qrv;

namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr int WARM_UP = 30;
constexpr int FRAMES = 240;

void run(benchmark::State& state, std::unique_ptr<Renderer> renderer) {
    GameOptions options;
    options.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(options));
    qrv::shell::ProjectTheme::install(game);
    Viewport* root = game.tree().get_root()->as_viewport();
    root->set_size({1920, 1080});
    Renderer* drawing = game.set_service(std::move(renderer));
    auto* level = root->make_child<Node2D>("Level");
    const int64_t count = state.range(0);
    const bool walking = state.range(1) != 0;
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
    double time = 0.0;
    auto step = [&] {
        time += FRAME;
        for (size_t i = 0; i < soldiers.size(); ++i) {
            models::live_soldier* s = soldiers[i];
            if (walking && i % 2 == 0) {
                // A slow circle: half a turn in 6 s, so facings change about 1.3 times a second.
                const double heading = time * 0.52 + double(i);
                s->face_screen_direction({float(std::cos(heading)), float(std::sin(heading))});
                s->present("rifle_walk", std::fmod(time + 0.01 * double(i), 1.0), "enfield");
            } else {
                s->present("rifle_ready", 0.0, "enfield");
            }
        }
        drawing->draw_frame(*root);
    };
    for (int i = 0; i < WARM_UP; ++i) step();
    uint64_t before = 0;
    for (auto* s : soldiers) before += s->get_render_count();
    double draw_calls = 0, triangles = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        step();
        draw_calls += double(drawing->get_frame_stats().draw_calls);
        triangles += double(drawing->get_frame_stats().primitives);
        ++frames;
    }
    uint64_t after = 0;
    for (auto* s : soldiers) after += s->get_render_count();
    state.counters["soldiers"] = double(count);
    state.counters["renders_per_frame"] = double(after - before) / double(frames);
    state.counters["draw_calls_per_frame"] = draw_calls / double(frames);
    state.counters["triangles_per_frame"] = triangles / double(frames);
}

void BM_ModelSoldiersNull(benchmark::State& state) {
    auto device = std::make_unique<NullRenderDevice>();
    device->set_record_vertices(false);
    run(state, std::make_unique<Renderer>(std::move(device), nullptr));
}

void BM_ModelSoldiersGl(benchmark::State& state) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    run(state, std::make_unique<Renderer>(gl->get_device(), gl->get_window()));
}

}  // namespace

// Arguments: soldiers, and whether half of them walk (0: all stand, which is what still soldiers
// alone cost).
BENCHMARK(BM_ModelSoldiersNull)
    ->ArgNames({"soldiers", "walking"})
    ->Args({50, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FRAMES);
BENCHMARK(BM_ModelSoldiersGl)
    ->ArgNames({"soldiers", "walking"})
    ->Args({25, 1})
    ->Args({50, 1})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Args({200, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FRAMES)
    ->MeasureProcessCPUTime();

QRV_GL_BENCH_MAIN();
