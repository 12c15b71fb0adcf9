// One frame of the shading lab through its pixel-camera frame with its rendering extras on (the
// inner-contour mask and both pistol views drawing every frame) against all of them off. The soldier
// turns a little every frame, so every view has a new picture to draw. Figures per frame on llvmpipe:
// the benchmark thread's CPU time (the "CPU" column) and, as "gpu_ms", the CPU time llvmpipe's own
// rasteriser threads spent beyond it, which is this software GPU's time; the picture is swapped each
// frame so the GPU's work is finished inside the frame it belongs to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/models/flanders_rifle_art.h"
#include "game/zombies/arm_outline.h"
#include "game/zombies/flanders_style_lab.h"
#include "game/zombies/weapon_style.h"
#include "render_bench.h"
#include "game/shell/project_theme.h"

namespace qrv::zombies {
namespace {

constexpr double STEP = 1.0 / 60.0;

double seconds_of(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void run_lab(benchmark::State& state, bool extras) {
    Renderer* gl = bench::gl_renderer(state);
    if (!gl) return;
    GameOptions options;
    options.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(options));
    qrv::shell::ProjectTheme::install(game);
    Viewport* root = game.tree().get_root()->as_viewport();
    root->set_size({1280, 720});
    Renderer* drawing = game.set_service(std::make_unique<Renderer>(gl->get_device(), gl->get_window()));
    combat::register_combat_scenes(game.registry());
    battle::register_battle_scenes(game.registry());
    flanders_style_lab::register_scenes(game.registry());
    if (!game.start("dev/pixel_camera/flanders_style_lab")) {
        state.SkipWithError("the lab did not open");
        return;
    }
    auto* frame = dynamic_cast<combat::pixel_battle*>(game.tree().get_current_scene());
    auto* lab = frame ? dynamic_cast<flanders_style_lab*>(frame->get_level()) : nullptr;
    if (!lab || !lab->soldier() || !lab->arm_outline() || !lab->pistol_style()) {
        state.SkipWithError("the lab has no soldier or extras");
        return;
    }
    for (int i = 0; i < 3; ++i) {
        game.iterate(STEP);
        drawing->draw_frame(*root);
    }
    lab->arm_outline()->set_parts(extras, extras, extras);
    lab->pistol_style()->set_enabled(extras);
    lab->pistol_style()->set_style(0.5, 0.0, 1.2, 1.0, 1.0);
    if (extras && (!lab->arm_outline()->active || !lab->pistol_style()->active)) {
        state.SkipWithError("the extras did not switch on");
        return;
    }
    models::flanders_rifle_art* art = lab->soldier();
    art->set_facing_steps(0);
    double yaw = 0.0;
    double beyond = 0.0;
    for (auto _ : state) {
        yaw += 0.05;
        art->wanted_yaw = yaw;
        const double process_before = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
        const double thread_before = seconds_of(CLOCK_THREAD_CPUTIME_ID);
        game.iterate(STEP);
        art->request_render();
        drawing->draw_frame(*root);
        drawing->present();
        // With one llvmpipe thread the rasteriser runs on this one: only clock noise is left.
        beyond += std::max(0.0, (seconds_of(CLOCK_PROCESS_CPUTIME_ID) - process_before) -
                                    (seconds_of(CLOCK_THREAD_CPUTIME_ID) - thread_before));
    }
    state.counters["gpu_ms"] = benchmark::Counter(beyond * 1000.0 / double(state.iterations()));
}

void BM_StyleLabFrame_AllOff_Llvmpipe(benchmark::State& state) { run_lab(state, false); }
BENCHMARK(BM_StyleLabFrame_AllOff_Llvmpipe)->Unit(benchmark::kMillisecond);

void BM_StyleLabFrame_MaskAndPistolViews_Llvmpipe(benchmark::State& state) { run_lab(state, true); }
BENCHMARK(BM_StyleLabFrame_MaskAndPistolViews_Llvmpipe)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qrv::zombies

int main(int argc, char** argv) { return qrv::bench::gl_bench_main(argc, argv); }
