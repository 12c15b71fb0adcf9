// PvP 2×2 played online by two games through the relay process: a British host and a German
// guest with a bot on each side. The guest draws the host's round (the fighters, the capture bar,
// the reinforcements), the host's end of the round reaches it, and its restart request starts the
// next round on both.
#include <gtest/gtest.h>

#include "coop_players.h"
#include "e2e/relay_harness.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/battle_scenes.h"
#include "game/battle/coop_battle.h"
#include "game/battle/pvp_arena.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/shell/core/relay.h"

namespace coop_e2e {
namespace {

using qrv::battle::pvp_arena;
using Relay = qrv::shell::Relay;

pvp_arena* arena_of(Player& p) {
    auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(p.game->tree().get_current_scene());
    return frame ? dynamic_cast<pvp_arena*>(frame->get_level()) : nullptr;
}

bool live(Player& p) {
    pvp_arena* a = arena_of(p);
    auto* sync = a ? qrv::ObjectDB::get_as<qrv::battle::CoopBattle>(a->coop_battle) : nullptr;
    return sync && sync->is_live;
}

void install_arena(Player& p) {
    install_play(p);
}

TEST(PvpArenaOnline, AHostAndAGuestPlayARoundAndTheNextThroughTheRelayProcess) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";

    Player host("host"), guest("guest");
    for (Player* p : {&host, &guest}) {
        p->env["PELLIDOR_COOP_URL"] = url;
        install_arena(*p);
    }
    Loop loop{{&host, &guest}, {}};
    host.coop->begin("host", 0, false, "pvp", 0);
    ASSERT_TRUE(loop.until([&] { return host.coop->waiting_count == 1; })) << host.coop->status;
    guest.coop->begin("join", 1, false, "pvp", 1);
    ASSERT_TRUE(loop.until([&] { return host.coop->can_start_room(); })) << host.coop->status;
    host.coop->start_room();
    ASSERT_TRUE(loop.until([&] { return live(host) && live(guest); }))
        << host.coop->status << " / " << guest.coop->status;

    pvp_arena* h = arena_of(host);
    pvp_arena* g = arena_of(guest);
    ASSERT_TRUE(h && g);
    EXPECT_NE(h->bot_controller, nullptr) << "the host drives the bots";
    EXPECT_EQ(g->bot_controller, nullptr);
    EXPECT_FALSE(h->round.held()) << "released by the handshake";
    ASSERT_EQ(g->seat_fighters().size(), 4u);
    EXPECT_EQ(g->local_fighter()->team, 1);
    EXPECT_EQ(g->hud_label("Line/LocalTeam")->get_text(), "Ваша команда · Немцы");

    // The guest's bar and its reinforcements follow the host's.
    h->reinforcement_delay = 0.0f;
    ASSERT_TRUE(loop.until([&] { return !g->round.held() && g->reserves.size() == 6 && !h->reserves.empty(); }))
        << g->reserves.size();
    EXPECT_EQ(g->reinforcement("Reserve0")->team, 0);
    EXPECT_EQ(g->reinforcement("Reserve5")->team, 1);
    EXPECT_FALSE(g->reinforcement("Reserve0")->is_physics_processing()) << "a replica only shows the host's";
    h->capture_progress = 0.8;
    ASSERT_TRUE(loop.until([&] { return std::abs(g->capture_progress - h->capture_progress) < 0.01; }))
        << g->capture_progress;

    // A restart request before the end is not sent: the guest's inputs sent after it reach the host
    // in order, and no request came before them. The host's end reaches the guest.
    const int host_requests = host.received[size_t(Relay::REQUEST_PACKET)];
    const int host_inputs = host.received[size_t(Relay::INPUT_PACKET)];
    g->restart_battle();
    ASSERT_TRUE(loop.until([&] { return host.received[size_t(Relay::INPUT_PACKET)] > host_inputs + 2; }));
    EXPECT_EQ(host.received[size_t(Relay::REQUEST_PACKET)], host_requests);
    EXPECT_EQ(host.coop->epoch, 1);
    h->capture_progress = 1.0;
    ASSERT_TRUE(loop.until([&] { return h->battle_finished() && g->battle_finished(); }));
    EXPECT_EQ(g->death_title()->get_text(), "Британцы захватили танк");
    EXPECT_EQ(g->restart_button()->get_text(), "Новый раунд");

    // The guest asks for the next round; both games start it.
    g->restart_battle();
    ASSERT_TRUE(loop.until([&] { return host.coop->epoch == 2 && guest.coop->epoch == 2 && live(host) && live(guest); }))
        << host.coop->epoch << " " << guest.coop->epoch;
    EXPECT_FALSE(arena_of(host)->battle_finished());
    EXPECT_FALSE(arena_of(guest)->battle_finished());
    EXPECT_EQ(arena_of(guest)->capture_progress, 0.5);
    EXPECT_TRUE(host.coop->online && guest.coop->online);
    host.coop->leave_battle();
    guest.coop->leave_battle();
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

}  // namespace
}  // namespace coop_e2e
