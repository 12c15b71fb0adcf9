// 64 fighters driven by bots in one battle world, two sides of 32 among walls and sandbag posts:
// every 0.25 s each bot picks a direction and an opponent to fire at, and now and then throws a
// grenade; the fallen are put back at once so the field stays full. Figures are CPU time per
// physics step (one step of the fighters, their shots and the effects, and one frame), with the
// fighters on flat sheets and with each drawn by its own rig art.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "battle_world.h"
#include "engine/core/random_number_generator.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"

namespace qrv::combat {
namespace {

constexpr int FIGHTERS = 64;
constexpr double STEP = 1.0 / 60.0;
constexpr int DECISION_STEPS = 15;  // a bot decides every 0.25 s
constexpr float BOT_INPUT_TIME = 0.25f;

struct Battle : bench::BattleWorld {
    std::vector<Runner*> fighters;
    RandomNumberGenerator rng{2501};
    uint64_t step_count = 0;
    int shots = 0;

    explicit Battle(bool rig_art = false) {
        for (int i = 0; i < 16; ++i) {
            auto post = SandbagCover::make_2x1();
            post->set_position({rng.randf_range(100, 1180), rng.randf_range(80, 640)});
            battle->add_child(std::move(post));
            auto* wall = battle->make_child<StaticBody2D>();
            wall->set_position({rng.randf_range(100, 1180), rng.randf_range(80, 640)});
            wall->set_collision_mask(0);
            wall->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{40, 14}));
        }
        // Both sides' loadouts in turn: Lewis, scoped Enfield, Webley, Enfield.
        const int loadouts[4] = {0, 1, 2, 5};
        for (int i = 0; i < FIGHTERS; ++i) {
            int side = i % 2;
            std::unique_ptr<Runner> made = Runner::make();
            made->set_position({side == 0 ? rng.randf_range(80, 560) : rng.randf_range(720, 1200),
                                rng.randf_range(80, 640)});
            made->set_collision_layer(Runner::TEAM_BODY_LAYERS[size_t(side)]);
            made->set_campaign_role(loadouts[(i / 2) % 4]);
            made->remote.controlled = true;
            made->remote.bot = true;
            Runner* r = battle->add_child(std::move(made));
            r->configure_team(side);
            r->set_weapon(r->weapon.kind);
            r->weapon_fired.connect([this] { ++shots; });
            if (rig_art) r->enable_rig_art();
            fighters.push_back(r);
        }
        game.iterate(STEP);
    }

    void decide(Runner& r) {
        Runner* foe = fighters[size_t(rng.randi_range(0, FIGHTERS / 2 - 1) * 2 + (1 - r.team))];
        r.remote.direction = Vector2{rng.randf_range(-1, 1), rng.randf_range(-1, 1)}.limit_length(1.0f);
        // Keep to the field.
        Vector2 p = r.get_position();
        if (p.x < 60 || p.x > 1220 || p.y < 60 || p.y > 660) r.remote.direction = (Vector2{640, 360} - p).normalized();
        r.remote.aim = foe->get_position() + Vector2{0, -30};
        r.remote.fire = true;
        r.remote.auto_fire = true;
        if (rng.randi_range(0, 19) == 0) {
            r.remote.grenade = true;
            r.remote.grenade_target = foe->get_position();
        }
        r.remote.time = BOT_INPUT_TIME;
    }

    void step() {
        for (size_t i = 0; i < fighters.size(); ++i) {
            Runner& r = *fighters[i];
            if (r.vitals.downed()) r.respawn();
            // The bots' decisions are spread over the steps, as a real bot controller's are.
            if ((step_count + i) % DECISION_STEPS == 0) decide(r);
        }
        ++step_count;
        game.iterate(STEP);
    }
};

void BM_RunnerBots(benchmark::State& state) {
    Battle battle;
    for (auto _ : state) battle.step();
    state.counters["fighters"] = double(FIGHTERS);
    state.counters["shots_per_step"] = double(battle.shots) / double(std::max<uint64_t>(battle.step_count, 1));
    state.counters["rounds"] = double(battle.effects->get_rounds().size());
}
BENCHMARK(BM_RunnerBots)->Unit(benchmark::kMicrosecond);

// The same battle with every fighter drawn by its own rig art: the posing, head tracking, falls and
// throws on the rigs (the canvases' GL renders are not part of a physics step).
void BM_RunnerBotsRigArt(benchmark::State& state) {
    Battle battle(true);
    for (auto _ : state) battle.step();
    state.counters["fighters"] = double(FIGHTERS);
    state.counters["shots_per_step"] = double(battle.shots) / double(std::max<uint64_t>(battle.step_count, 1));
}
BENCHMARK(BM_RunnerBotsRigArt)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qrv::combat

BENCHMARK_MAIN();
