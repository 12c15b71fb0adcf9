// The wave defense late in a round: the attacker cap on the field, ten defenders and forty
// structures. The host's physics step (the whole tree: bots, fighters, crews, the wave clock), what
// a purchase costs the next bot tick (the walk grid sampled again and every bot's route planned
// again), and the grid's sampling on its own.
#include <benchmark/benchmark.h>

#include "engine/core/astar_grid2d.h"
#include "engine/physics/physics_world2d.h"
#include "game/battle/bots.h"
#include "game/combat/runner.h"
#include "game/shell/arena_walk.h"
#include "game/shell/core/rules.h"
#include "game/trials/field_battle.h"
#include "game/trials/ground.h"
#include "game/trials/trials_scenes.h"
#include "game/trials/wave_defense.h"
#include "mode_game.h"

namespace {

using namespace qrv;
using shell::Rules;
using trials::FieldBattle;
using trials::Ground;
using trials::WaveDefense;
using Order = WaveDefense::Order;

constexpr double STEP = bench::ModeGame::STEP;

// A solo defense at wave 20 with every limit reached.
struct LateWave : bench::ModeGame {
    FieldBattle* field = nullptr;
    WaveDefense* defense = nullptr;

    LateWave() : ModeGame("defense", trials::register_trials_scenes) {
        coop->start_field_solo(0, Rules::index(Rules::DEFENSE), 0, shell::Coop::MENU);
        frames(2);
        field = level<FieldBattle>();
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
            frame();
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

// What a purchase costs the next bot tick: the walk grid rebuilt over every structure, then every
// bot plans its route again.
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

// The walk grid alone: every cell's foot circle tested against the scenery and the structures.
void BM_DefenseWalkGridSample(benchmark::State& state) {
    LateWave w;
    PhysicsWorld2D* space = w.field ? PhysicsWorld2D::of(*w.field) : nullptr;
    if (!w.defense || !w.field->bots || !space) {
        state.SkipWithError("no defense");
        return;
    }
    const battle::Bots& bots = *w.field->bots;
    AStarGrid2D grid;
    for (auto _ : state)
        shell::ArenaWalk::build_walk_grid(grid, *space, bots.bounds.position, bots.bounds.end(), battle::Bots::STEP,
                                          battle::Bots::FOOT_RADIUS, battle::Bots::WALK_MASK);
    int64_t solid = 0;
    const Rect2i region = grid.get_region();
    for (int32_t y = 0; y < region.size.y; ++y)
        for (int32_t x = 0; x < region.size.x; ++x) solid += grid.is_point_solid({x, y}) ? 1 : 0;
    state.counters["cells"] = double(int64_t(region.size.x) * region.size.y);
    state.counters["solid"] = double(solid);
}
BENCHMARK(BM_DefenseWalkGridSample)->Unit(benchmark::kMillisecond);

}  // namespace
