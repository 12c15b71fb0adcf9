// A full PvP arena in training: the four seat fighters (three of them bots), twelve barracks
// reinforcements besieging the other side, six barracks, fourteen crews and every prop of the
// mirrored quay. Figures are CPU time per 60 Hz step of the whole scene (physics, bots, crews,
// effects, the round), and per frame with the picture drawn by the GLES 3 renderer on the
// offscreen context (llvmpipe in CI) at 1280 × 720.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/pvp_arena.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace qrv::battle {
namespace {

constexpr double STEP = 1.0 / 60.0;

struct FullArena {
    std::unique_ptr<Game> game;
    Renderer* renderer = nullptr;
    pvp_arena* arena = nullptr;

    explicit FullArena(bool draw) {
        GameOptions options;
        options.make_root = [] { return std::make_unique<Viewport>("root"); };
        game = std::make_unique<Game>(std::move(options));
        qrv::shell::ProjectTheme::install(*game);
        if (draw) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            Renderer::Options ro;
            ro.headless = true;
            ro.window.size = {1280, 720};
            ro.window.hidden = true;
            ro.window.vsync = false;
            std::unique_ptr<Renderer> made = Renderer::create(ro);
            if (made->is_null()) return;
            renderer = game->set_service(std::move(made));
        }
        game->tree().get_root()->as_viewport()->set_size({1280, 720});
        shell::PlaceholderScene::register_all(game->registry());
        combat::register_combat_scenes(game->registry());
        register_battle_scenes(game->registry());
        game->set_service(std::make_unique<Input>(game->tree()));
        AudioServer* audio = game->set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(game->tree());
        shell::CoopOptions co;
        co.settings_file = std::filesystem::temp_directory_path() / ("pvp_bench_" + std::to_string(getpid())) /
                           "absent" / "game_settings.cfg";
        shell::Coop* coop = shell::Coop::install(*game, std::move(co));
        if (!game->start(shell::Coop::MENU)) return;
        coop->start_pvp_training(0, 0);
        game->iterate(STEP);
        game->iterate(STEP);
        auto* frame = dynamic_cast<combat::pixel_battle*>(game->tree().get_current_scene());
        arena = frame ? dynamic_cast<pvp_arena*>(frame->get_level()) : nullptr;
        if (!arena) return;
        // Six reinforcements a side at once, as after two waves.
        for (int team = 0; team < 2; ++team) {
            for (int n = 0; n < pvp_arena::REINFORCEMENTS_PER_TEAM; ++n) {
                const int lane = n % 3;
                Vector2 exit = pvp_arena::mirrored_point(pvp_arena::BARRACKS_ANCHORS[size_t(lane)] +
                                                             pvp_arena::RESERVE_EXIT + Vector2{0, float(n / 3) * 30},
                                                         team);
                arena->add_reinforcement(arena->reserves.next_label(), team, exit,
                                         arena->barracks_at((1 - team) * 3 + lane));
            }
        }
        // Into the fight before measuring.
        for (int i = 0; i < 120; ++i) step();
    }

    void step() {
        // The round is held open and nobody falls, so every iteration measures the full battle:
        // shots still fly and land, they only take no health.
        arena->capture_progress = 0.5;
        for (Node* node : game->tree().get_nodes_in_group("pvp_fighters"))
            if (auto* f = dynamic_cast<combat::Runner*>(node)) f->vitals.invulnerable = true;
        game->iterate(STEP);
    }
};

void BM_PvpArenaStep(benchmark::State& state) {
    FullArena world(false);
    if (!world.arena) {
        state.SkipWithError("no arena");
        return;
    }
    for (auto _ : state) world.step();
    state.counters["reinforcements"] = double(world.arena->reserves.size());
    state.counters["crews"] = double(world.arena->emplacements()->get_children().size());
}
BENCHMARK(BM_PvpArenaStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PvpArenaFrame(benchmark::State& state) {
    FullArena world(true);
    if (!world.renderer) {
        state.SkipWithError("no GLES 3 context");
        return;
    }
    if (!world.arena) {
        state.SkipWithError("no arena");
        return;
    }
    Viewport* root = world.game->tree().get_root()->as_viewport();
    for (auto _ : state) {
        world.step();
        world.renderer->draw_frame(*root);
    }
    state.counters["reinforcements"] = double(world.arena->reserves.size());
}
BENCHMARK(BM_PvpArenaFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace qrv::battle
