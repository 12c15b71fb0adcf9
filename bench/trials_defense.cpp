// The wave defense late in a round: the attacker cap on the field, ten defenders and forty
// structures. The host's physics step (the whole tree: bots, fighters, crews, the wave clock) and
// the walk-grid rebuild that a purchase asks for.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/bots.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/core/rules.h"
#include "game/shell/placeholder_scene.h"
#include "game/trials/field_battle.h"
#include "game/trials/ground.h"
#include "game/trials/trials_scenes.h"
#include "game/trials/wave_defense.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using shell::Rules;
using trials::FieldBattle;
using trials::Ground;
using trials::WaveDefense;
using Order = WaveDefense::Order;

constexpr double STEP = 1.0 / 60.0;

GameOptions options() {
    GameOptions o;
    o.make_root = [] { return std::make_unique<Viewport>("root"); };
    return o;
}

// A solo defense at wave 20 with every limit reached.
struct LateWave {
    Game game{options()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    shell::Coop* coop = nullptr;
    FieldBattle* field = nullptr;
    WaveDefense* defense = nullptr;

    LateWave() {
        game.tree().get_root()->as_viewport()->set_size({1280, 720});
        shell::PlaceholderScene::register_all(game.registry());
        combat::register_combat_scenes(game.registry());
        battle::register_battle_scenes(game.registry());
        trials::register_trials_scenes(game.registry());
        game.set_service(std::make_unique<Input>(game.tree()));
        AudioServer* audio = game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(game.tree());
        shell::CoopOptions o;
        o.settings_file = std::filesystem::temp_directory_path() /
                          ("bench_defense_" + std::to_string(getpid())) / "absent" / "game_settings.cfg";
        coop = shell::Coop::install(game, std::move(o));
        (void)game.start(shell::Coop::MENU);
        coop->start_field_solo(0, Rules::index(Rules::DEFENSE), 0, shell::Coop::MENU);
        for (int i = 0; i < 2; ++i) game.iterate(STEP);
        auto* frame = dynamic_cast<combat::pixel_battle*>(game.tree().get_current_scene());
        field = frame ? dynamic_cast<FieldBattle*>(frame->get_level()) : nullptr;
        defense = field ? field->defense() : nullptr;
        if (!defense) return;
        field->player()->set_global_position(Ground::project({-460.0f, 0.0f}));
        defense->coins = 100000;
        for (int i = 0; i < WaveDefense::MAX_TROOPS; ++i) (void)defense->purchase(0, Order::SOLDIER);
        // Forty structures over the build area: nests and mortars, bags, wire and barrels.
        const Order kinds[] = {Order::MG, Order::BAGS, Order::BARREL, Order::MORTAR, Order::WIRE};
        for (int i = 0; i < 400 && defense->structures.size() < size_t(WaveDefense::MAX_STRUCTURES); ++i) {
            const Order order = kinds[i % 5];
            const Vector2 at{-360.0f + 70.0f * float(i % 7), -400.0f + 60.0f * float(i / 7 % 14)};
            (void)defense->purchase(0, order, at);
        }
        // A late wave without its barrage, its squads sent at once until the cap stands.
        defense->wave = 29;
        defense->start_wave();
        defense->shells_left = 0;
        defense->bombardment_left = 0.0;
        for (int i = 0; i < 600 && field->alive_count(FieldBattle::RED) < WaveDefense::ATTACKER_CAP; ++i) {
            defense->squad_time = 0.0;
            game.iterate(STEP);
        }
    }
};

void BM_DefenseLateWaveStep(benchmark::State& state) {
    LateWave w;
    if (!w.defense) {
        state.SkipWithError("no defense");
        return;
    }
    for (auto _ : state) w.game.iterate(STEP);
    state.counters["attackers"] = double(w.field->alive_count(FieldBattle::RED));
    state.counters["defenders"] = double(w.defense->live_defender_count());
    state.counters["structures"] = double(w.defense->structures.size());
}
BENCHMARK(BM_DefenseLateWaveStep)->Unit(benchmark::kMillisecond);

// What a purchase costs the next bot tick: the walk grid rebuilt over every structure.
void BM_DefenseWalkGridRebuild(benchmark::State& state) {
    LateWave w;
    if (!w.defense || !w.field->bots) {
        state.SkipWithError("no defense");
        return;
    }
    for (auto _ : state) {
        w.field->bots->invalidate_paths();
        w.field->bots->tick(STEP);
    }
    state.counters["structures"] = double(w.defense->structures.size());
}
BENCHMARK(BM_DefenseWalkGridRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
