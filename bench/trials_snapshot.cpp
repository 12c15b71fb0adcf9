// The trials snapshot with a roster of several hundred troopers and every effects list full. Writing
// is the host's part of a send (the record with its troop page, the trim to the relay's frame and
// the encoding); applying is a client's (decoding a whole pass of pages and applying them).
// Counters give a page's bytes before and after compression and the bytes of a snapshot.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/net/codec.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/trials/field_battle.h"
#include "game/trials/field_network.h"
#include "game/trials/trials_scenes.h"
#include "mode_game.h"
#include "tests/game/battle/campaign_fixture.h"

namespace {

using namespace qrv;
using shell::Relay;
using shell::Rules;
using trials::FieldBattle;
using trials::FieldNetwork;

// A peer of an online offense; the host musters `extra` more troopers on each side.
struct Peer : bench::ModeGame {
    Peer(bool host, int extra) : ModeGame("trials", trials::register_trials_scenes) {
        coop->online = true;
        coop->authority = host;
        coop->seat = host ? 0 : 1;
        coop->human_count = 2;
        coop->mode = std::string(Relay::FIELD_MODE);
        coop->epoch = 4;
        coop->load_field_round(Rules::index(Rules::OFFENSE));
        frames(2);
        if (host && field()) {
            field()->muster(FieldBattle::BLUE, extra / 2, -300.0f);
            field()->muster(FieldBattle::RED, extra - extra / 2, 300.0f);
            battle_test::fill_effects(*field()->effects(), combat::EffectsRecord::MAX_ROWS);
        }
    }
    FieldBattle* field() const { return level<FieldBattle>(); }
    FieldNetwork* net() const { return field() ? field()->network() : nullptr; }
};

void BM_TrialsSnapshotWrite(benchmark::State& state) {
    Peer host(true, int(state.range(0)));
    if (!host.net()) {
        state.SkipWithError("no trials network");
        return;
    }
    size_t sent = 0, raw = 0, packed = 0;
    for (auto _ : state) {
        battle::SnapshotRecord record = host.net()->write_snapshot();
        (void)record.trim(battle::CoopBattle::SNAPSHOT_BUDGET);
        std::vector<uint8_t> bytes = record.encode();
        benchmark::DoNotOptimize(bytes.data());
        sent = bytes.size();
    }
    // One page on its own, for its sizes.
    host.net()->force_offset = 0;
    const Array page = host.net()->troop_page();
    if (page.size() == 6) {
        raw = size_t(page[4].get_if<int64_t>() ? *page[4].get_if<int64_t>() : 0);
        if (const auto* bytes = page[5].get_if<PackedByteArray>()) packed = bytes->size();
    }
    state.counters["troopers"] = double(host.field()->troopers().size());
    state.counters["page_raw_bytes"] = double(raw);
    state.counters["page_packed_bytes"] = double(packed);
    state.counters["snapshot_bytes"] = double(sent);
}
BENCHMARK(BM_TrialsSnapshotWrite)->Arg(300)->Arg(600)->Arg(1000)->Unit(benchmark::kMillisecond);

// A client applying a whole pass: as many snapshots as the roster has pages.
void BM_TrialsSnapshotApply(benchmark::State& state) {
    Peer host(true, int(state.range(0))), client(false, 0);
    if (!host.net() || !client.net()) {
        state.SkipWithError("no trials network");
        return;
    }
    std::vector<std::vector<uint8_t>> pass;
    do {
        battle::SnapshotRecord record = host.net()->write_snapshot();
        (void)record.trim(battle::CoopBattle::SNAPSHOT_BUDGET);
        pass.push_back(record.encode());
    } while (host.net()->force_offset != 0);
    for (auto _ : state) {
        for (const std::vector<uint8_t>& bytes : pass) {
            DecodeResult decoded = decode(bytes);
            client.coop->packet_received.emit(Relay::SNAPSHOT_PACKET, decoded.value, 0);
        }
    }
    state.counters["pages"] = double(pass.size());
    state.counters["troopers"] = double(client.field()->troopers().size());
}
BENCHMARK(BM_TrialsSnapshotApply)->Arg(300)->Arg(600)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
