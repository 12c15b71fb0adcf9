// The trials snapshot with a roster of several hundred troopers and every effects list full. Writing
// is the host's part of a send (the record with its troop page, the trim to the relay's frame and
// the encoding); applying is a client's (decoding a whole pass of pages and applying them).
// Counters give a page's bytes before and after compression and the bytes of a snapshot.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/net/codec.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "game/shell/placeholder_scene.h"
#include "game/trials/field_battle.h"
#include "game/trials/field_network.h"
#include "game/trials/trials_scenes.h"
#include "tests/game/battle/campaign_fixture.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using shell::Relay;
using shell::Rules;
using trials::FieldBattle;
using trials::FieldNetwork;

constexpr double STEP = 1.0 / 60.0;

GameOptions options() {
    GameOptions o;
    o.make_root = [] { return std::make_unique<Viewport>("root"); };
    return o;
}

// A peer of an online offense; the host musters `extra` more troopers on each side.
struct Peer {
    Game game{options()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    shell::Coop* coop = nullptr;

    Peer(bool host, int extra) {
        game.tree().get_root()->as_viewport()->set_size({1280, 720});
        shell::PlaceholderScene::register_all(game.registry());
        combat::register_combat_scenes(game.registry());
        battle::register_battle_scenes(game.registry());
        trials::register_trials_scenes(game.registry());
        game.set_service(std::make_unique<Input>(game.tree()));
        AudioServer* audio = game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(game.tree());
        shell::CoopOptions o;
        o.settings_file = std::filesystem::temp_directory_path() /
                          ("bench_trials_" + std::to_string(getpid())) / "absent" / "game_settings.cfg";
        coop = shell::Coop::install(game, std::move(o));
        (void)game.start(shell::Coop::MENU);
        coop->online = true;
        coop->authority = host;
        coop->seat = host ? 0 : 1;
        coop->human_count = 2;
        coop->mode = std::string(Relay::FIELD_MODE);
        coop->epoch = 4;
        coop->load_field_round(Rules::index(Rules::OFFENSE));
        for (int i = 0; i < 2; ++i) game.iterate(STEP);
        if (host && field()) {
            field()->muster(FieldBattle::BLUE, extra / 2, -300.0f);
            field()->muster(FieldBattle::RED, extra - extra / 2, 300.0f);
            battle_test::fill_effects(*field()->effects(), combat::EffectsRecord::MAX_ROWS);
        }
    }
    FieldBattle* field() const {
        auto* frame = dynamic_cast<combat::pixel_battle*>(game.tree().get_current_scene());
        return frame ? dynamic_cast<FieldBattle*>(frame->get_level()) : nullptr;
    }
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
