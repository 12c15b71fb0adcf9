// The zombie snapshot at its fullest: 120 zombie bodies, 48 sound rows, 48 weapon reports and every
// effects list full, for three seats. Writing is the host's part of a send (the record, its trim to
// the relay's frame and the encoding); applying is a client's (decoding it and applying every row).
// Counters give the snapshot's bytes.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/mode_game.h"
#include "engine/net/codec.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/models/gear.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/zombies/flanders_style_lab.h"
#include "game/zombies/report_bank.h"
#include "game/zombies/zombie.h"
#include "game/zombies/zombie_attack.h"
#include "game/zombies/zombie_network.h"
#include "game/zombies/zombie_rows.h"
#include "tests/game/battle/campaign_fixture.h"

namespace {

using namespace qrv;
using shell::Relay;
using shell::Rules;
using zombies::zombie_attack;
using zombies::zombie_network;
using zombies::ZombieSnapshot;

constexpr double STEP = bench::ModeGame::STEP;

// A peer of an online zombie attack of three seats.
struct Peer {
    bench::ModeGame peer{"zombies_snapshot", zombies::flanders_style_lab::register_scenes};
    Game& game = peer.game;
    shell::Coop* coop = peer.coop;

    explicit Peer(bool host) {
        coop->online = true;
        coop->authority = host;
        coop->seat = host ? 0 : 1;
        coop->human_count = 3;
        coop->mode = std::string(Relay::FIELD_MODE);
        coop->epoch = 4;
        coop->load_field_round(Rules::index(Rules::ZOMBIE_ATTACK));
        for (int i = 0; i < 3; ++i) game.iterate(STEP);
    }
    zombie_attack* mode() const { return peer.level<zombie_attack>(); }
    zombie_network* net() const { return mode() ? mode()->network() : nullptr; }

    // The host's field at its fullest: every body a snapshot carries, every sound and report row.
    void fill() {
        zombie_attack& m = *mode();
        const Vector2 at = m.runner()->get_global_position();
        for (int64_t id = 0; id < int64_t(ZombieSnapshot::MAX_ZOMBIES); ++id) {
            const Vector2 place = at + Vector2(float(id % 12) * 40.0f - 240.0f, float(id / 12) * 30.0f - 150.0f);
            zombies::Zombie* z = m.add_zombie(id, place, m.runner());
            z->set_physics_process(false);
            if (id % 3 == 0) z->vitals.set_downed(true);
        }
        battle_test::fill_effects(*m.flanders_style_lab::gun_effects(), combat::EffectsRecord::MAX_ROWS);
        refill();
    }
    void refill() {
        zombie_attack& m = *mode();
        const Vector2 at = m.runner()->get_global_position();
        net()->audio_events.clear();
        m.weapon_audio.clear();
        for (size_t i = 0; i < ZombieSnapshot::MAX_AUDIO; ++i)
            net()->record_audio(zombies::ReportBank::IMPACTS[i % 3].first, at, -18.5f);
        for (size_t i = 0; i < ZombieSnapshot::MAX_REPORTS; ++i)
            m.weapon_audio.push_back({int(i % 3), models::Gear::id(models::Gear::COLT), at, 1.02f});
    }
};

// The frame the host sends; `written` gets the record's bytes before the trim.
std::vector<uint8_t> sent(Peer& host, size_t* written = nullptr) {
    host.refill();
    battle::SnapshotRecord record = host.net()->write_snapshot();
    const battle::BattleSnapshot::TrimReport report = host.net()->trim_snapshot(record, battle::CoopBattle::SNAPSHOT_BUDGET);
    if (written) *written = report.bytes_before;
    return record.encode();
}

void BM_ZombieSnapshotWrite(benchmark::State& state) {
    Peer host(true);
    if (!host.net()) {
        state.SkipWithError("no zombie network");
        return;
    }
    host.fill();
    size_t bytes = 0, written = 0;
    for (auto _ : state) {
        std::vector<uint8_t> frame = sent(host, &written);
        benchmark::DoNotOptimize(frame.data());
        bytes = frame.size();
    }
    state.counters["zombies"] = double(host.mode()->zombie_ids().size());
    state.counters["written_bytes"] = double(written);
    state.counters["snapshot_bytes"] = double(bytes);
}
BENCHMARK(BM_ZombieSnapshotWrite)->Unit(benchmark::kMillisecond);

// A client decoding and applying the full snapshot, every frame after the first: the first makes the
// replicas (and loads their art), which would swamp a run that stops after one iteration.
void BM_ZombieSnapshotApply(benchmark::State& state) {
    Peer host(true), client(false);
    if (!host.net() || !client.net()) {
        state.SkipWithError("no zombie network");
        return;
    }
    host.fill();
    const std::vector<uint8_t> frame = sent(host);
    client.coop->packet_received.emit(Relay::SNAPSHOT_PACKET, decode(frame).value, 0);
    for (auto _ : state) {
        DecodeResult decoded = decode(frame);
        client.coop->packet_received.emit(Relay::SNAPSHOT_PACKET, decoded.value, 0);
    }
    state.counters["snapshot_bytes"] = double(frame.size());
    state.counters["replicas"] = double(client.mode()->zombie_ids().size());
    state.counters["taken"] = client.net()->is_live ? 1.0 : 0.0;
}
BENCHMARK(BM_ZombieSnapshotApply)->Unit(benchmark::kMillisecond);

}  // namespace
