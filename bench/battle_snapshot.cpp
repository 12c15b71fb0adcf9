// The battle snapshot of the largest campaign battle: 512 enemies, every effects list full and the
// sounds at their limit. Writing is the host's part of a send (the record, its trim to the relay's
// frame and its encoding); applying is a client's (decoding and applying it). Counters give the
// bytes per snapshot before and after the trim.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "engine/input/input.h"
#include "engine/net/codec.h"
#include "engine/scene/game.h"
#include "game/battle/battle_snapshot.h"
#include "game/battle/coop_battle.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/placeholder_scene.h"
#include "tests/game/battle/campaign_fixture.h"
#include "game/shell/project_theme.h"

namespace {

using qrv::battle::BattleSnapshot;
using qrv::battle::CoopBattle;

// One side of a two-player session: a complete game with its own tree, Coop state and campaign
// battle. The host peer writes snapshots and the client peer receives them, but the two are never
// joined; the benchmarks carry the bytes across by hand.
struct Peer {
    qrv::Game game;
    // Bound to game during member initialisation, so game has to stay declared above it.
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    battle_test::CampaignFixture* battle = nullptr;

    Peer(bool host, size_t enemies) {
        qrv::shell::PlaceholderScene::register_all(game.registry());
        game.set_service(std::make_unique<qrv::Input>(game.tree()));
        qrv::shell::CoopOptions options;
        options.settings_file = std::filesystem::temp_directory_path() /
                                ("bench_snapshot_" + std::to_string(getpid())) / "absent" / "game_settings.cfg";
        qrv::shell::Coop* coop = qrv::shell::Coop::install(game, std::move(options));
        (void)game.start(qrv::shell::Coop::MENU);
        // The session state is written by hand instead of being negotiated, and before the battle
        // is added below, so the fixture enters the tree with its role already settled. The host
        // takes seat 0 and the client seat 1.
        coop->online = true;
        coop->authority = host;
        coop->seat = host ? 0 : 1;
        coop->human_count = 2;
        battle = game.tree().get_root()->add_child(std::make_unique<battle_test::CampaignFixture>(enemies));
        battle->effects->silent = !host;
        // Only the host's effect lists are filled; the client's stay as the fixture leaves them
        // until a packet arrives.
        if (host) battle_test::fill_effects(*battle->effects, qrv::combat::EffectsRecord::MAX_ROWS);
    }
    void sounds() {
        // Each sound lies one unit to the right of the last (320, 321, 322 and so on), so no two
        // records share a position.
        for (size_t i = 0; i < BattleSnapshot::MAX_AUDIO; ++i)
            battle->sync->record_audio("assets/qrv/sfx/enfield_02.wav", {320.0f + float(i), 410.0f}, -10.0f);
    }
};

void BM_SnapshotWrite(benchmark::State& state) {
    Peer host(true, BattleSnapshot::MAX_ENEMIES);
    size_t before = 0, after = 0;
    for (auto _ : state) {
        // Queued again before every write, so the cost of recording the sounds is part of the
        // measured time.
        host.sounds();
        qrv::battle::SnapshotRecord record = host.battle->sync->write_snapshot();
        // The trim has to come before the encoding: bytes_sent is the real size of the encoded
        // result, while bytes_before comes from the trim's own report.
        BattleSnapshot::TrimReport trim = record.trim(CoopBattle::SNAPSHOT_BUDGET);
        std::vector<uint8_t> bytes = record.encode();
        benchmark::DoNotOptimize(bytes.data());
        before = trim.bytes_before;
        after = bytes.size();
    }
    state.counters["bytes_written"] = double(before);
    state.counters["bytes_sent"] = double(after);
}
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMillisecond);

void BM_SnapshotApply(benchmark::State& state) {
    Peer host(true, BattleSnapshot::MAX_ENEMIES), client(false, 0);
    host.sounds();
    // Written, trimmed and encoded once outside the loop, so that only decoding and applying are
    // timed.
    qrv::battle::SnapshotRecord record = host.battle->sync->write_snapshot();
    (void)record.trim(CoopBattle::SNAPSHOT_BUDGET);
    const std::vector<uint8_t> bytes = record.encode();
    qrv::shell::Coop* coop = qrv::shell::Coop::of(client.battle);
    for (auto _ : state) {
        qrv::DecodeResult decoded = qrv::decode(bytes);
        // Emitting the signal directly takes the relay's place. Every iteration delivers the same
        // bytes, so after the first one the client receives a state it has already been sent.
        coop->packet_received.emit(qrv::shell::Relay::SNAPSHOT_PACKET, decoded.value, 0);
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["enemies"] = double(client.battle->opponents_node->get_child_count());
}
BENCHMARK(BM_SnapshotApply)->Unit(benchmark::kMillisecond);

}  // namespace
