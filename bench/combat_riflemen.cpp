// One step of a battle of 256 German riflemen against a squad: the hero and four squadmates (two
// Lewis gunners, a scoped rifleman and a medic). Every soldier steers, pushes its neighbours apart,
// looks for targets and fires; nobody falls, so the field stays as busy for the whole run. Figures
// are CPU time per step (a physics step and a frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "battle_world.h"
#include "engine/core/random_number_generator.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"

namespace qrv::combat {
namespace {

constexpr int RIFLEMEN = 256;
constexpr int SQUADMATES = 4;
constexpr double STEP = 1.0 / 60.0;

struct Field : bench::BattleWorld {
    Runner* hero = nullptr;
    std::vector<Rifleman*> riflemen;
    std::vector<AllyRifleman*> squad;

    Field() {
        RandomNumberGenerator rng(4105);
        std::unique_ptr<Runner> made = Runner::make();
        made->set_position({160, 360});
        made->set_campaign_role(5);
        made->remote.controlled = true;
        made->vitals.invulnerable = true;
        hero = battle->add_child(std::move(made));
        for (int i = 0; i < SQUADMATES; ++i) {
            std::unique_ptr<AllyRifleman> mate = AllyRifleman::make();
            mate->set_position({100.0f, 300.0f + float(i) * 40.0f});
            mate->vitals.invulnerable = true;
            AllyRifleman* m = battle->add_child(std::move(mate));
            m->set_loadout(i == 3 ? 0 : i);
            m->configure(hero, effects, {}, i % 2 == 0 ? 1.0f : -1.0f);
            squad.push_back(m);
        }
        for (int i = 0; i < RIFLEMEN; ++i) {
            std::unique_ptr<Rifleman> soldier = Rifleman::make();
            Vector2 at{rng.randf_range(420, 1260), rng.randf_range(40, 700)};
            soldier->set_position(at);
            Rifleman* r = battle->add_child(std::move(soldier));
            r->configure(hero, effects, i, {}, at);
            for (AllyRifleman* m : squad) r->backup_targets.push_back(m->get_instance_id());
            // Never falls: the field keeps its size for the whole run.
            r->vitals.set_max_health(1e9f);
            riflemen.push_back(r);
        }
        game.iterate(STEP);
    }
};

void BM_RiflemenAgainstSquad(benchmark::State& state) {
    Field field;
    for (auto _ : state) {
        // The hero holds his ground: the squad stays in its slots, the Germans close in.
        field.hero->remote.time = 0.0f;
        field.game.iterate(STEP);
    }
    state.counters["riflemen"] = double(field.riflemen.size());
    state.counters["rounds"] = double(field.effects->get_rounds().size());
}
BENCHMARK(BM_RiflemenAgainstSquad)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qrv::combat

BENCHMARK_MAIN();
