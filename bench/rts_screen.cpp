// The RTS screen's own costs. One simulation step (the finder's step, every formation and every
// motor) with the 24 soldiers of the start marching in one formation, and with 400 soldiers
// marching in several formations of about 24: CPU time a step. And a 1920 x 1080 frame of the whole
// screen at its starting zoom on llvmpipe, with the 24 of the start and with 124 soldiers, all of
// them walking to and fro.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/rts/rts.h"
#include "game/rts/unit.h"
#include "render_bench.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using Screen_ = qrv::rts::rts;
using qrv::rts::Unit;

namespace {

struct Screen {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Screen_* screen = nullptr;

    explicit Screen(std::unique_ptr<Renderer> renderer = nullptr) {
        game.tree().get_root()->as_viewport()->set_size({1920, 1080});
        if (renderer) game.set_service(std::move(renderer));
        game.registry().set_scene(Screen_::MENU, [](Game&) { return std::make_unique<Node>("Menu"); });
        Screen_::register_scenes(game.registry());
        if (!game.start(Screen_::SCENE_ID)) return;
        for (int i = 0; i < 4 && !(screen && screen->ready_world); ++i) {
            game.iterate(1.0 / 60.0);
            screen = dynamic_cast<Screen_*>(game.tree().get_current_scene());
        }
    }
    bool ready() const { return screen && screen->ready_world; }

    // Recruits placed at once near the start, unselected.
    void grow_to(int count) {
        for (int i = int(screen->units.size()); i < count; ++i)
            screen->spawn_unit({-30.0f + float(i % 40) * 0.8f, -30.0f + float(i / 40) * 0.8f}, false);
    }
    // Formations of about 24 marching across a few cells, the other way each time.
    void march(bool back) {
        const size_t n = screen->units.size();
        for (size_t first = 0; first < n; first += 24) {
            std::vector<Unit*> bucket(screen->units.begin() + long(first),
                                      screen->units.begin() + long(std::min(n, first + 24)));
            const Vector2 at = bucket.front()->ground();
            screen->order_units(bucket, at + Vector2(back ? -6.0f : 6.0f, 0.0f));
        }
    }
};

void steps(benchmark::State& state, int soldiers) {
    Screen s;
    if (!s.ready()) {
        state.SkipWithError("the screen did not start");
        return;
    }
    s.grow_to(soldiers);
    int64_t done = 0;
    bool back = false;
    s.march(back);
    for (auto _ : state) {
        s.screen->advance_simulation(Screen_::SIM_STEP);
        if (++done % 300 == 0) {
            state.PauseTiming();
            back = !back;
            s.march(back);
            state.ResumeTiming();
        }
    }
    state.counters["soldiers"] = double(s.screen->units.size());
    state.counters["formations"] = double(s.screen->groups.size());
}

void BM_StepTwentyFourInOneFormation(benchmark::State& state) {
    steps(state, 24);
}
BENCHMARK(BM_StepTwentyFourInOneFormation)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_StepFourHundredInSeveralFormations(benchmark::State& state) {
    steps(state, Screen_::MAX_UNITS);
}
BENCHMARK(BM_StepFourHundredInSeveralFormations)->Unit(benchmark::kMicrosecond)->Iterations(600);

void frames(benchmark::State& state, int soldiers) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    Screen s(std::make_unique<Renderer>(gl->get_device(), gl->get_window()));
    if (!s.ready()) {
        state.SkipWithError("the screen did not start");
        return;
    }
    s.grow_to(soldiers);
    s.march(false);
    Renderer* drawing = s.game.service<Renderer>();
    for (int i = 0; i < 20; ++i)
        s.game.iterate(1.0 / 60.0);
    double draw_calls = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        s.game.iterate(1.0 / 60.0);
        drawing->draw_frame(*s.game.tree().get_root()->as_viewport());
        draw_calls += double(drawing->get_frame_stats().draw_calls);
        ++frames;
    }
    state.counters["soldiers"] = double(s.screen->units.size());
    state.counters["draw_calls_per_frame"] = draw_calls / double(frames);
}

void BM_FrameAtTheStartingZoomGl(benchmark::State& state) {
    frames(state, int(state.range(0)));
}
BENCHMARK(BM_FrameAtTheStartingZoomGl)
    ->ArgName("soldiers")
    ->Arg(24)
    ->Arg(124)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->MeasureProcessCPUTime();

}  // namespace

QRV_GL_BENCH_MAIN();
