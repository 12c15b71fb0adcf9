// What an idle main menu costs the machine: the real menu in a real window (the X display when there
// is one, else SDL's offscreen driver) for a fixed number of frames, run by the game's own frame
// source. The figure is "cores": CPU seconds of the whole process (the software renderer's threads
// included) per second of the run. mode 0 is the game as shipped (paced, an unchanged picture not
// drawn again); 1 draws every frame anyway, the cost of a screen that changes all the time; 2 also
// lifts pacing, the loop as fast as it goes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/render/render_frame_source.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/main_loop.h"
#include "engine/scene/scene_registry.h"
#include "game/shell/coop.h"
#include "game/shell/screens/main_menu.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace {

constexpr int FRAMES = 240;

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void BM_IdleMenu(benchmark::State& state) {
    const int64_t mode = state.range(0);
    qrv::GameOptions game_options;
    game_options.make_root = [] { return std::make_unique<qrv::Viewport>("root"); };
    qrv::Game game(std::move(game_options));
    qrv::shell::ProjectTheme::install(game);
    qrv::shell::PlaceholderScene::register_all(game.registry());
    game.registry().set_scene(qrv::shell::Coop::MENU, [](qrv::Game&) {
        auto m = std::make_unique<qrv::shell::MainMenu>();
        m->set_platform(qrv::shell::MenuView::Platform::DESKTOP);
        return m;
    });
    qrv::Renderer::Options o;
    o.window.size = qrv::shell::Settings::DESKTOP_WINDOW_SIZE;
    qrv::Renderer* renderer = game.set_service(qrv::Renderer::create(o));
    if (!renderer->get_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    qrv::shell::CoopOptions coop;
    coop.settings_file = std::filesystem::temp_directory_path() /
                         ("bench_menu_idle_" + std::to_string(getpid())) / "game_settings.cfg";
    coop.lan_relay_port = 0;
    coop.lan_discovery_port = 0;
    qrv::shell::Coop::install(game, std::move(coop));
    if (!game.start(qrv::shell::Coop::MENU)) {
        state.SkipWithError("no menu");
        return;
    }
    // Warm up: fonts, pictures and the first layouts are not the idle cost.
    {
        qrv::RenderFrameSource warm(*renderer, 30);
        qrv::run_main_loop(game, warm);
    }
    for (auto _ : state) {
        qrv::RenderFrameSource source(*renderer, FRAMES);
        source.set_pacing(mode != 2);
        if (mode != 0) game.tree().idle_frame.connect([renderer] { renderer->force_redraw(); });
        const double cpu0 = cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        qrv::run_main_loop(game, source);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = cpu_seconds() - cpu0;
        state.SetIterationTime(wall);
        state.counters["cores"] = cpu / wall;
        state.counters["fps"] = FRAMES / wall;
        state.counters["draws"] = double(renderer->get_frame_stats().draw_calls);
        state.counters["passes"] = double(renderer->get_frame_stats().passes);
        state.counters["records"] = double(renderer->get_canvas_stats().records);
        state.counters["items"] = double(renderer->get_canvas_stats().items);
    }
}

}  // namespace

BENCHMARK(BM_IdleMenu)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
