// Battles played headless as a player plays them, drawn on llvmpipe in a 1280 x 720 window: the port
// level past its briefing with a scripted fighter (it walks at the nearest enemy and fires at it,
// through the waves), and PvP training with its bots. 3600 frames (a minute of play) of a 1/60 s
// step and one drawn picture each. Reported: the process's CPU per frame (llvmpipe draws on threads
// of its own), the worst frame's wall time, and how far the port battle got.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/depot.h"
#include "game/battle/depot_opening.h"
#include "game/battle/pvp_arena.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "render_bench.h"
#include "game/shell/project_theme.h"

namespace qrv::battle {
namespace {

constexpr double STEP = 1.0 / 60.0;
// A minute of play; QRV_PLAYED_FRAMES asks for another length (a quick look, a profile).
const int FRAMES = [] {
    const char* n = std::getenv("QRV_PLAYED_FRAMES");
    const int asked = n ? std::atoi(n) : 0;
    return asked > 0 ? asked : 3600;
}();

// One 1280 x 720 window for the program; null when no GL context can be made.
Renderer* window_renderer() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    static std::unique_ptr<Renderer> renderer = [] {
        Renderer::Options o;
        o.headless = true;
        o.window.size = {1280, 720};
        return Renderer::create(o);
    }();
    return renderer->is_null() ? nullptr : renderer.get();
}

struct Session {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    shell::Coop* coop = nullptr;
    Renderer* renderer = nullptr;

    explicit Session(Renderer& gl) {
        renderer = game.set_service(std::make_unique<Renderer>(gl.get_device(), gl.get_window()));
        game.tree().get_root()->as_viewport()->set_size({1280, 720});
        shell::PlaceholderScene::register_all(game.registry());
        combat::register_combat_scenes(game.registry());
        register_battle_scenes(game.registry());
        game.set_service(std::make_unique<Input>(game.tree()));
        AudioServer* audio = game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(game.tree());
        // The briefing counts as seen: the battle starts at once.
        depot_opening::run_flags(game).seen_this_run = true;
        shell::CoopOptions options;
        // A store of its own for every session (the one-thread run shares the process id).
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        options.settings_file = std::filesystem::temp_directory_path() /
                                ("qrv_bench_played_" + std::to_string(getpid()) + "_" + std::to_string(stamp)) /
                                "absent" / "game_settings.cfg";
        coop = shell::Coop::install(game, std::move(options));
        (void)game.start(shell::Coop::MENU);
    }
    void frame() {
        game.iterate(STEP);
        renderer->draw_frame(*game.tree().get_root()->as_viewport());
    }
    Node* level() const {
        auto* frame = dynamic_cast<combat::pixel_battle*>(game.tree().get_current_scene());
        return frame ? frame->get_level() : nullptr;
    }
};

// Walks at the nearest standing enemy and fires at it once it is in reach.
void drive(combat::Runner& fighter, Node* opponents) {
    // Steered as a peer's fighter is, its commands fresh every frame.
    fighter.remote.controlled = true;
    fighter.remote.time = 1.0f;
    Node2D* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    if (opponents)
        for (Node* child : opponents->get_children()) {
            auto* enemy = dynamic_cast<Node2D*>(child);
            auto* receiver = dynamic_cast<combat::HitReceiver*>(child);
            if (!enemy || !receiver || receiver->is_downed() || receiver->is_destroyed()) continue;
            const float d = enemy->get_global_position().distance_to(fighter.get_global_position());
            if (d < best) best = d, nearest = enemy;
        }
    if (!nearest) {
        fighter.remote.direction = {};
        fighter.remote.fire = false;
        return;
    }
    const Vector2 to = nearest->get_global_position() - fighter.get_global_position();
    fighter.remote.direction = best > 260.0f ? to.normalized() : Vector2{};
    fighter.remote.aim = nearest->get_global_position() - Vector2{0, 30};
    fighter.remote.fire = best < 420.0f;
}

template <class Play>
void play(benchmark::State& state, Play&& play_frame, Session& s) {
    double worst = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        play_frame();
        s.frame();
        worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_frame_ms"] = worst * 1e3;
    state.SetLabel(bench::llvmpipe_label());
}

void BM_PortBattlePlayedGl(benchmark::State& state) {
    Renderer* gl = window_renderer();
    if (!gl) return state.SkipWithError("no GL context");
    Session s(*gl);
    s.coop->start_solo(5);
    for (int i = 0; i < 3; ++i) s.frame();
    auto* level = dynamic_cast<depot*>(s.level());
    if (!level) return state.SkipWithError("the port did not open");
    play(
        state,
        [&] {
            if (combat::Runner* fighter = level->local_fighter()) drive(*fighter, level->opponents());
        },
        s);
    state.counters["wave"] = double(level->wave_index());
}
BENCHMARK(BM_PortBattlePlayedGl)->Unit(benchmark::kMillisecond)->Iterations(FRAMES)->MeasureProcessCPUTime();

void BM_PvpTrainingPlayedGl(benchmark::State& state) {
    Renderer* gl = window_renderer();
    if (!gl) return state.SkipWithError("no GL context");
    Session s(*gl);
    s.coop->start_pvp_training(0, 0);
    for (int i = 0; i < 3; ++i) s.frame();
    if (!dynamic_cast<pvp_arena*>(s.level())) return state.SkipWithError("the arena did not open");
    play(state, [] {}, s);
}
BENCHMARK(BM_PvpTrainingPlayedGl)->Unit(benchmark::kMillisecond)->Iterations(FRAMES)->MeasureProcessCPUTime();

}  // namespace
}  // namespace qrv::battle

QRV_GL_BENCH_MAIN();
