// The Flanders campaign map ("scenes/flanders_battle") played headless past its briefing: both
// alarms raised, so both camp pairs send their waves of 11, and the battle run until the waves
// have reached their size before anything is measured; the squad cannot fall. Figures: CPU per
// battle step with the whole level (enemies routing over the field, crews, tank, the wading
// overlay), the A* searches those steps need per second of battle ("searches/s") and the enemies
// standing; the wading overlay's own frame over the same battle with every enemy in a river; and
// the enemy grid's rebuild over
// the whole field after a wire section is ruined.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/depot_opening.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/runner.h"
#include "game/flanders/flanders_battle.h"
#include "game/flanders/flanders_scenes.h"
#include "game/flanders/landscape.h"
#include "game/flanders/wading.h"
#include "mode_game.h"

namespace qrv::flanders {
namespace {

constexpr double STEP = 1.0 / 60.0;
// Past the first waves of both pairs: every opened camp has sent its full wave.
constexpr double WARM_UP = 20.0;

struct Fields : bench::ModeGame {
    flanders_battle* level = nullptr;

    Fields() : ModeGame("flanders", register_flanders_scenes) {
        battle::depot_opening::run_flags(game).flanders_seen = true;
        coop->start_solo(5, "flanders");
        frames(2);
        level = ModeGame::level<flanders_battle>();
        if (!level) return;
        for (Node2D* member : level->fighters()) {
            if (auto* f = dynamic_cast<combat::Runner*>(member)) f->vitals.invulnerable = true;
            if (auto* m = dynamic_cast<combat::AllyRifleman*>(member)) m->vitals.invulnerable = true;
        }
        level->raise_alarm(0);
        level->raise_alarm(1);
        for (int i = 0; i < int(WARM_UP / STEP); ++i) game.iterate(STEP);
    }
};

void BM_FlandersBattleStep(benchmark::State& state) {
    Fields f;
    if (!f.level) return state.SkipWithError("the Flanders map did not open");
    const int64_t searches = f.level->paths.get_searches();
    int64_t steps = 0;
    for (auto _ : state) {
        f.game.iterate(STEP);
        ++steps;
    }
    const double seconds = double(steps) * STEP;
    state.counters["searches/s"] = double(f.level->paths.get_searches() - searches) / seconds;
    state.counters["enemies"] = double(f.level->opponents()->get_child_count());
    state.counters["open_camps"] = double(f.level->active_camps.size());
}
BENCHMARK(BM_FlandersBattleStep)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_FlandersWadingOverlayFrame(benchmark::State& state) {
    Fields f;
    if (!f.level || !f.level->wading) return state.SkipWithError("the Flanders map did not open");
    // Every enemy wades, spread along both rivers.
    int i = 0;
    for (Node* child : f.level->opponents()->get_children())
        if (auto* enemy = dynamic_cast<Node2D*>(child)) {
            const int river = i % 2;
            const double v = -12.0 + double(i % 24);
            enemy->set_global_position(Landscape::project({float(Landscape::river_center(v, river)), float(v)}));
            ++i;
        }
    for (auto _ : state) f.level->wading->step(STEP);
    state.counters["waders"] = double(f.level->wading->swimmers().size());
}
BENCHMARK(BM_FlandersWadingOverlayFrame)->Unit(benchmark::kMicrosecond);

void BM_FlandersGridRebuildAfterRuinedWire(benchmark::State& state) {
    Fields f;
    if (!f.level) return state.SkipWithError("the Flanders map did not open");
    // A shell on the first wire line: its sections there are cut and the grid is marked.
    battle::barbed_wire* wire = nullptr;
    for (Node* n : f.game.tree().get_nodes_in_group(battle::barbed_wire::GROUP))
        if ((wire = dynamic_cast<battle::barbed_wire*>(n))) break;
    if (!wire) return state.SkipWithError("no wire");
    wire->receive_blast(wire->get_global_position(), {1.0f, 0.65f}, 60.0f);
    f.game.iterate(STEP);
    for (auto _ : state) {
        f.level->paths.invalidate_paths();
        f.level->paths.update_paths();
    }
    state.counters["ruined"] = wire->destroyed ? 1.0 : 0.0;
}
BENCHMARK(BM_FlandersGridRebuildAfterRuinedWire)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qrv::flanders

BENCHMARK_MAIN();
