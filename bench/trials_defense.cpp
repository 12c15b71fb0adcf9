// The wave defense late in a round: the attacker cap on the field, ten defenders and forty
// structures. The host's physics step (the whole tree: bots, fighters, crews, the wave clock), the
// host's step right after a structure is bought (the walk grid sampled again and every route
// planned again), a bot tick that plans every route again, and the grid's sampling alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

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

// Nests and mortars, bags, wire and barrels, in turn.
constexpr Order KINDS[] = {Order::MG, Order::BAGS, Order::BARREL, Order::MORTAR, Order::WIRE};

// A solo defense at wave 20 with every limit reached (or `structures` structures).
struct LateWave : bench::ModeGame {
    FieldBattle* field = nullptr;
    WaveDefense* defense = nullptr;

    explicit LateWave(int structures = WaveDefense::MAX_STRUCTURES)
        : ModeGame("defense", trials::register_trials_scenes) {
        coop->start_field_solo(0, Rules::index(Rules::DEFENSE), 0, shell::Coop::MENU);
        frames(2);
        field = level<FieldBattle>();
        defense = field ? field->defense() : nullptr;
        if (!defense) return;
        field->player()->set_global_position(Ground::project({-460.0f, 0.0f}));
        defense->coins = 100000;
        for (int i = 0; i < WaveDefense::MAX_TROOPS; ++i) (void)defense->purchase(0, Order::SOLDIER);
        // The structures spread over the build area.
        for (int i = 0; i < 400 && defense->structures.size() < size_t(structures); ++i) {
            const Order order = KINDS[i % 5];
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

// The host's step right after a structure is bought in front of the attack (ten stand already; each
// iteration buys the next, wide wire across the lanes among them), and the slowest such step.
void BM_DefensePurchaseStep(benchmark::State& state) {
    LateWave w(10);
    if (!w.defense) {
        state.SkipWithError("no defense");
        return;
    }
    std::vector<std::pair<Order, Vector2>> spots;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            spots.push_back({row % 2 ? Order::WIDE_WIRE : KINDS[size_t(column) % 5],
                             {80.0f - 62.0f * float(row), -330.0f + 94.0f * float(column)}});
    size_t next = 0;
    int bought = 0;
    double worst = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        while (next < spots.size()) {
            const auto [order, at] = spots[next++];
            if (w.defense->purchase(0, order, at) == WaveDefense::Purchase::BOUGHT) {
                ++bought;
                break;
            }
        }
        w.game.iterate(STEP);
        worst = std::max(
            worst,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["bought"] = double(bought);
    state.counters["worst_ms"] = worst;
    state.counters["attackers"] = double(w.field->alive_count(FieldBattle::RED));
}
BENCHMARK(BM_DefensePurchaseStep)->Unit(benchmark::kMillisecond)->Iterations(30);

// The most a bot tick can cost: the walk grid sampled again and every bot planning its route again.
void BM_DefenseWalkGridRebuild(benchmark::State& state) {
    LateWave w;
    if (!w.defense || !w.field->bots) {
        state.SkipWithError("no defense");
        return;
    }
    // A rebuild resets every route, so the tick after it plans them all.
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
