// The rendering benchmark's soldiers on their own: 200 of them running in a 1920 × 1080 view at the
// default pose rate, as the benchmark screen lays them out. `Pose` times one soldier's `present`
// (posing and skinning its model and asking its view to redraw); `Frame` times a whole frame of the
// 200 advancing their clocks and the frame drawn, with the poses and redraws it took.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/render/node2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/labs/benchmark_actor.h"
#include "game/shell/settings.h"
#include "render_bench.h"
#include "game/shell/project_theme.h"

using namespace qrv;

namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr int SOLDIERS = 200;

struct Field {
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("qrv_bench_actor_" + std::to_string(getpid()) + ".cfg");
    shell::Settings settings{file};
    Game game{options()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Viewport* root = nullptr;
    Renderer* drawing = nullptr;
    std::vector<labs::Actor*> soldiers;

    static GameOptions options() {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }
    Field(std::unique_ptr<Renderer> renderer, benchmark::State& state) {
        root = game.tree().get_root()->as_viewport();
        root->set_size({1920, 1080});
        drawing = game.set_service(std::move(renderer));
        auto* level = root->make_child<Node2D>("Level");
        for (int i = 0; i < SOLDIERS; ++i) {
            auto* holder = level->make_child<Node2D>();
            holder->set_position({float(60 + (i % 20) * 92), float(120 + (i / 20) * 96)});
            auto* a = holder->make_child<labs::Actor>();
            a->settings = &settings;
            if (!a->configure(i, models::ModelCatalog::BRITISH, true)) {
                state.SkipWithError("the soldier model could not be set up");
                return;
            }
            soldiers.push_back(a);
        }
    }
    ~Field() { std::filesystem::remove(file); }
    bool ready() const { return soldiers.size() == size_t(SOLDIERS); }
};

void run_pose(benchmark::State& state, std::unique_ptr<Renderer> renderer) {
    Field field(std::move(renderer), state);
    if (!field.ready()) return;
    size_t i = 0;
    double time = 0.0;
    for (auto _ : state) {
        labs::Actor* a = field.soldiers[i];
        time += 0.031;
        a->present(a->clip, std::fmod(time, labs::Actor::RUN_LOOP), "mauser");
        i = (i + 1) % field.soldiers.size();
        if (i == 0) field.drawing->draw_frame(*field.root);
    }
}

void run_frame(benchmark::State& state, std::unique_ptr<Renderer> renderer) {
    Field field(std::move(renderer), state);
    if (!field.ready()) return;
    auto step = [&] {
        field.game.iterate(FRAME);
        field.drawing->draw_frame(*field.root);
    };
    for (int i = 0; i < 30; ++i) step();
    int64_t poses = 0, redraws = 0;
    for (labs::Actor* a : field.soldiers) poses -= a->pose_requests, redraws -= a->redraw_requests;
    int64_t frames = 0;
    for (auto _ : state) {
        step();
        ++frames;
    }
    for (labs::Actor* a : field.soldiers) poses += a->pose_requests, redraws += a->redraw_requests;
    state.counters["poses_per_frame"] = double(poses) / double(frames);
    state.counters["redraws_per_frame"] = double(redraws) / double(frames);
    state.counters["draw_calls"] = double(field.drawing->get_frame_stats().draw_calls);
}

std::unique_ptr<Renderer> null_renderer() {
    auto device = std::make_unique<NullRenderDevice>();
    device->set_record_vertices(false);
    return std::make_unique<Renderer>(std::move(device), nullptr);
}

void BM_ActorPoseNull(benchmark::State& state) { run_pose(state, null_renderer()); }
void BM_ActorFrameNull(benchmark::State& state) { run_frame(state, null_renderer()); }

void BM_ActorPoseGl(benchmark::State& state) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    run_pose(state, std::make_unique<Renderer>(gl->get_device(), gl->get_window()));
}
void BM_ActorFrameGl(benchmark::State& state) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    run_frame(state, std::make_unique<Renderer>(gl->get_device(), gl->get_window()));
}

}  // namespace

BENCHMARK(BM_ActorPoseNull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActorFrameNull)->Unit(benchmark::kMillisecond)->Iterations(240);
BENCHMARK(BM_ActorPoseGl)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ActorFrameGl)->Unit(benchmark::kMillisecond)->Iterations(240)->MeasureProcessCPUTime();

QRV_GL_BENCH_MAIN();
