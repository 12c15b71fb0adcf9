// 100 campaign riflemen finding their way over the port level ("scenes/depot_entry" on the port's
// map "CoastalDepot", with its water, scenery footprints, boundary walls and defence-line posts):
// every rifleman asks for its route every 0.18 s and for a cover post every 0.65 s, the two
// squadmates for their rear route every 0.13 s, as the actors do. Figures: CPU per physics step, and the A* searches that step
// needs per second of battle ("searches/s"). The grid rebuilds after a change are measured apart.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "battle_world.h"
#include "engine/core/random_number_generator.h"
#include "engine/input/input.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/depot.h"
#include "game/battle/depot_opening.h"
#include "game/battle/depot_paths.h"
#include "game/battle/depot_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/shell/core/arena.h"
#include "game/shell/placeholder_scene.h"

namespace qrv::battle {
namespace {

using shell::Arena;

constexpr int RIFLEMEN = 100;
constexpr int SEATS = 3;
constexpr double STEP = 1.0 / 60.0;
constexpr double STEER_INTERVAL = 0.18;
constexpr double COVER_INTERVAL = 0.65;
constexpr double REAR_INTERVAL = 0.13;
constexpr float MARCH_SPEED = 70.0f;

struct Port : bench::BattleWorld {
    depot* level = nullptr;
    DepotPaths* paths = nullptr;
    std::vector<Vector2> riflemen;
    std::vector<Vector2> squad;
    std::vector<double> steer_left, cover_left, rear_left;
    RandomNumberGenerator rng;

    Port() {
        game.set_service(std::make_unique<Input>(game.tree()));
        shell::PlaceholderScene::register_all(game.registry());
        combat::register_combat_scenes(game.registry());
        register_battle_scenes(game.registry());
        depot_opening::run_flags(game).seen_this_run = true;
        level = battle->add_child(DepotScenes::make_port(game, false));
        // The level's first physics step builds the enemy grid over its blockers.
        game.iterate(STEP);
        paths = &level->paths;
        paths->update_paths();

        rng.set_seed(1914);
        for (int i = 0; i < RIFLEMEN; ++i) {
            riflemen.push_back(far_side());
            steer_left.push_back(rng.randf_range(0.0f, float(STEER_INTERVAL)));
            cover_left.push_back(rng.randf_range(0.0f, float(COVER_INTERVAL)));
        }
        for (int seat = 0; seat < SEATS; ++seat) {
            Node2D* member = level->squad_member(seat);
            squad.push_back(member ? member->get_global_position() : Arena::to_world({300.0f, 420.0f}));
            rear_left.push_back(REAR_INTERVAL * double(seat) / SEATS);
        }
    }

    Vector2 far_side() { return Arena::to_world({rng.randf_range(1500.0f, 2950.0f), rng.randf_range(-250.0f, 900.0f)}); }

    // One physics step: the actors whose timers ran out ask, and the riflemen walk on.
    void step() {
        for (size_t i = 0; i < riflemen.size(); ++i) {
            const Vector2 target = squad[i % squad.size()];
            steer_left[i] -= STEP;
            if (steer_left[i] <= 0.0) {
                steer_left[i] += STEER_INTERVAL;
                riflemen[i] += paths->chase_direction(riflemen[i], target) * MARCH_SPEED * float(STEER_INTERVAL);
            }
            cover_left[i] -= STEP;
            if (cover_left[i] <= 0.0) {
                cover_left[i] += COVER_INTERVAL;
                benchmark::DoNotOptimize(paths->find_cover(riflemen[i], target));
            }
            // A rifleman who reached the squad starts again from the far side.
            if (riflemen[i].distance_to(target) < 60.0f) riflemen[i] = far_side();
        }
        for (size_t seat = 1; seat < squad.size(); ++seat) {
            rear_left[seat] -= STEP;
            if (rear_left[seat] > 0.0) continue;
            rear_left[seat] += REAR_INTERVAL;
            // Formation slots well ahead of the player, across whatever stands between.
            const Vector2 slot =
                Arena::to_world(Arena::to_layout(squad[0]) + Vector2{420.0f, -160.0f + 320.0f * float(seat - 1)});
            benchmark::DoNotOptimize(paths->rear_waypoint(squad[seat], slot, squad[0], true));
        }
    }
};

Port& port() {
    static Port p;
    return p;
}

void BM_RoutesAndCover(benchmark::State& state) {
    Port& p = port();
    const int64_t before = p.paths->get_searches();
    int64_t steps = 0;
    for (auto _ : state) {
        p.step();
        ++steps;
    }
    state.counters["searches/s"] = double(p.paths->get_searches() - before) / (double(steps) * STEP);
}
BENCHMARK(BM_RoutesAndCover)->Unit(benchmark::kMicrosecond);

void BM_EnemyGridRebuild(benchmark::State& state) {
    Port& p = port();
    for (auto _ : state) p.paths->rebuild_paths();
}
BENCHMARK(BM_EnemyGridRebuild)->Unit(benchmark::kMillisecond);

void BM_SquadmateGridRebuild(benchmark::State& state) {
    Port& p = port();
    for (auto _ : state) p.paths->rebuild_ally_paths();
}
BENCHMARK(BM_SquadmateGridRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qrv::battle

BENCHMARK_MAIN();
