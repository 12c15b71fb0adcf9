// The artillery range played online by a host and two clients through the relay process: the
// waiting line until every client is ready, the host's shells on every client, a fire line asked by
// a client, a restart asked by a client that moves all three to the next round together, and the
// load time-out when a client never loads the next range.
#include <gtest/gtest.h>

#include "coop_players.h"
#include "e2e/relay_harness.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/ui/label.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/flanders/artillery.h"
#include "game/flanders/artillery_network.h"
#include "game/flanders/flanders_scenes.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"

namespace coop_e2e {
namespace {

using qrv::flanders::Artillery;
using qrv::shell::Relay;
using qrv::shell::Rules;

Artillery* range_of(Player& p) {
    auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(p.game->tree().get_current_scene());
    return frame ? dynamic_cast<Artillery*>(frame->get_level()) : nullptr;
}

bool live(Player& p) {
    Artillery* r = range_of(p);
    return r && r->network() && r->network()->live;
}

void install_range(Player& p) {
    install_play(p, qrv::flanders::register_flanders_scenes);
}

TEST(ArtilleryOnline, AHostAndTwoClientsShareTheShellsRestartAndTimeOutThroughTheRelayProcess) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";

    Player host("host"), first("first"), second("second");
    for (Player* p : {&host, &first, &second}) {
        p->env["PELLIDOR_COOP_URL"] = url;
        install_range(*p);
        // A standalone trial meets only joiners who picked it too.
        p->coop->field_scenario = Rules::ARTILLERY_LANDSCAPE;
    }
    Loop loop{{&host, &first, &second}, {}};
    ASSERT_TRUE(open_field_room(loop, host, {&first, &second})) << host.coop->status;
    ASSERT_TRUE(loop.until([&] { return range_of(host) && range_of(first) && range_of(second); }))
        << host.coop->status << " / " << first.coop->status;
    for (Player* p : {&host, &first, &second}) {
        EXPECT_EQ(p->scene(), "dev/pixel_camera/artillery_landscape");
        EXPECT_EQ(range_of(*p)->players.size(), 3u);
    }

    // Ready, then live everywhere; the clients replay the host's barrage.
    ASSERT_TRUE(loop.until([&] { return live(host) && live(first) && live(second); }));
    ASSERT_TRUE(loop.until([&] {
        const int n = range_of(host)->impact_count();
        return n > 2 && range_of(first)->impact_count() >= 2 && range_of(second)->impact_count() >= 2;
    }, 30s));
    EXPECT_EQ(range_of(first)->status_label()->get_text().rfind("Обстрел · ", 0), 0u)
        << range_of(first)->status_label()->get_text();

    // A client's "Огненный вал" starts the line on the host, and its seed reaches every peer.
    range_of(first)->request_fire_line();
    ASSERT_TRUE(loop.until([&] {
        return range_of(host)->line_number() == 1 && range_of(second)->line_number() == 1 &&
               range_of(first)->line_number() == 1;
    }));
    EXPECT_EQ(range_of(second)->line_seed(), range_of(host)->line_seed());
    EXPECT_EQ(range_of(first)->line_seed(), range_of(host)->line_seed());

    // A client's "Заново всем": all three in the next round, live again on a fresh range.
    range_of(second)->restart();
    ASSERT_TRUE(loop.until([&] {
        return host.coop->epoch == 2 && first.coop->epoch == 2 && second.coop->epoch == 2 && live(host) &&
               live(first) && live(second);
    })) << host.coop->epoch << " " << first.coop->epoch << " " << second.coop->epoch;
    for (Player* p : {&host, &first, &second}) EXPECT_EQ(range_of(*p)->line_number(), 0) << "a new range";

    // The next round with a client whose range never gets ready (its sync is stopped before its
    // first step): every peer leaves with the load line.
    range_of(host)->restart();
    ASSERT_TRUE(loop.until([&] {
        Artillery* stuck = second.coop->epoch == 3 ? range_of(second) : nullptr;
        if (stuck && stuck->network()) stuck->network()->set_physics_process(false);
        return stuck && stuck->network();
    }));
    ASSERT_TRUE(loop.until([&] { return host.scene() == qrv::shell::Coop::MENU && first.scene() == qrv::shell::Coop::MENU; },
                           45s))
        << host.coop->status << " / " << first.coop->status;
    EXPECT_EQ(host.coop->status, "Не все игроки загрузили полигон.");
    EXPECT_EQ(first.coop->status, "Не все игроки загрузили полигон.");
    second.coop->leave_battle();
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

}  // namespace
}  // namespace coop_e2e
