// The zombie attack's host late in a match: three fighters (the host's own and two remote seats),
// the 64 living zombies of the cap on the field and the 36 buildings of the supply's limit around
// them. One frame of the whole tree per iteration: the fighters, the zombies' steering and strikes,
// the wire, the clock, the spawner at its cap and the replication's host side (no peer is connected,
// so the snapshots go nowhere; their writing has its own benchmark).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/mode_game.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/runner.h"
#include "game/flanders/landscape.h"
#include "game/models/gear.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/zombies/flanders_style_lab.h"
#include "game/zombies/zombie.h"
#include "game/zombies/zombie_attack.h"
#include "game/zombies/zombie_waves.h"

namespace {

using namespace qrv;
using flanders::Landscape;
using models::Gear;
using zombies::zombie_attack;

constexpr double STEP = bench::ModeGame::STEP;

struct LateMatch {
    bench::ModeGame host{"zombies_host", zombies::flanders_style_lab::register_scenes};
    Game& game = host.game;
    shell::Coop* coop = host.coop;
    zombie_attack* mode = nullptr;

    LateMatch() {
        // Three seats, this peer the host.
        coop->online = true;
        coop->authority = true;
        coop->human_count = 3;
        coop->seat = 0;
        coop->mode = std::string(shell::Relay::FIELD_MODE);
        coop->load_field_round(shell::Rules::index(shell::Rules::ZOMBIE_ATTACK));
        for (int i = 0; i < 3; ++i) game.iterate(STEP);
        // Both clients report ready: the hold ends and the host simulates.
        for (int seat = 1; seat < 3; ++seat)
            coop->packet_received.emit(shell::Relay::READY_PACKET, Variant(coop->epoch), seat);
        game.iterate(STEP);
        mode = host.level<zombie_attack>();
        if (!mode || mode->fighters().size() != 3 || mode->opening_hold()) {
            mode = nullptr;
            return;
        }
        for (Node2D* node : mode->fighters())
            if (auto* f = dynamic_cast<combat::Runner*>(node)) f->vitals.invulnerable = true;
        // The buildings on a ring of cells around the squad: sandbags, wires and barrels.
        const Vector2 centre = Landscape::cell_at(mode->runner()->get_position());
        const int64_t kinds[] = {Gear::id(Gear::BAGS), Gear::id(Gear::WIRE), Gear::id(Gear::WIDE_WIRE),
                                 Gear::id(Gear::BARREL)};
        for (int i = 0; i < 36; ++i) {
            const float a = float(i) * 6.2831853f / 36.0f;
            const Vector2 cell = centre + Vector2(std::cos(a), std::sin(a)) * (5.0f + float(i % 3) * 2.5f);
            mode->supply().add_structure(mode->supply().next_structure++, kinds[i % 4], cell, i % 2 == 1);
        }
        // The living cap, spread round the squad and walking in.
        for (int64_t i = 0; i < zombies::ZombieWaves::MAX_LIVE_ZOMBIES; ++i) {
            const float a = float(i) * 2.39996f;
            const Vector2 at = mode->runner()->get_position() + Vector2(std::cos(a), std::sin(a) * 0.6f) * (260.0f + float(i % 7) * 45.0f);
            zombies::Zombie* z = mode->add_zombie(mode->next_zombie, at, mode->fighters()[size_t(i % 3)]);
            z->vitals.invulnerable = true;  // the wire slows them but leaves the cap standing
            mode->next_zombie += 1;
        }
        // A few seconds in, so the zombies have reached the fighters and the wire.
        for (int i = 0; i < 240; ++i) game.iterate(STEP);
    }

    int living() const {
        int n = 0;
        for (zombies::Zombie* z : mode->zombies()) n += !z->downed();
        return n;
    }
};

void BM_ZombieAttackHostStep(benchmark::State& state) {
    LateMatch m;
    if (!m.mode) {
        state.SkipWithError("the host's level did not open with three seats");
        return;
    }
    for (auto _ : state) m.game.iterate(STEP);
    state.counters["fighters"] = double(m.mode->fighters().size());
    state.counters["living"] = double(m.living());
    state.counters["bodies"] = double(m.mode->zombie_ids().size());
    state.counters["structures"] = double(m.mode->supply().structures.size());
}
BENCHMARK(BM_ZombieAttackHostStep)->Unit(benchmark::kMillisecond);

}  // namespace
