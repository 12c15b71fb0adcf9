// The death run online through the relay process: a host and a client race with six bots; the
// client's racers and strip follow the host's, the client's trip request freezes a bot on the
// host, and a medkit the host's player takes vanishes from the client's course.
#include <gtest/gtest.h>

#include "coop_players.h"
#include "e2e/relay_harness.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/trials/field_battle.h"
#include "game/trials/field_network.h"
#include "game/trials/race.h"
#include "game/trials/trials_scenes.h"

namespace coop_e2e {
namespace {

using qrv::combat::Runner;
using qrv::trials::FieldBattle;
using qrv::trials::Race;

FieldBattle* field_of(Player& p) {
    auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(p.game->tree().get_current_scene());
    return frame ? dynamic_cast<FieldBattle*>(frame->get_level()) : nullptr;
}

bool racing(Player& p) {
    FieldBattle* f = field_of(p);
    return f && f->race() && f->network() && f->network()->is_live && f->started;
}

void install_trials(Player& p) {
    install_play(p, qrv::trials::register_trials_scenes);
}

TEST(RaceThroughRelay, AHostAndAClientRaceWithBots) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    Player host("host"), guest("guest");
    for (Player* p : {&host, &guest}) {
        p->env["PELLIDOR_COOP_URL"] = "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";
        install_trials(*p);
    }
    Loop loop{{&host, &guest}, {}};
    host.coop->field_scenario = qrv::shell::Rules::DEATH_RUN;
    host.coop->begin("host", 1, false, "fields");
    ASSERT_TRUE(loop.until([&] { return host.coop->waiting_count == 1; })) << host.coop->status;
    guest.coop->begin("join", 0, false, "fields");
    ASSERT_TRUE(loop.until([&] { return host.coop->can_start_room(); })) << host.coop->status;
    host.coop->start_room();
    ASSERT_TRUE(loop.until([&] { return racing(host) && racing(guest); }, 30s))
        << host.coop->status << " / " << guest.coop->status;

    FieldBattle* h = field_of(host);
    FieldBattle* g = field_of(guest);
    ASSERT_EQ(h->squad().size(), 8u);
    ASSERT_EQ(g->squad().size(), 8u);
    EXPECT_EQ(g->race()->loadouts, h->race()->loadouts);
    EXPECT_EQ(g->medkit_drops()->get_child_count(), Race::SUPPLY_POINTS.size());

    // The bots run on the host, and the client's strip shows them going.
    ASSERT_TRUE(loop.until([&] { return g->race()->progress[5] > 0.05f; }, 15s)) << h->race()->progress[5];
    EXPECT_TRUE(h->squad()[5]->remote.bot);
    EXPECT_FALSE(g->squad()[5]->is_physics_processing()) << "a replica only shows the host's";

    // The client's racer stands behind a bot and trips it.
    Runner* bot = h->squad()[6];
    Runner* theirs = h->squad()[1];
    bot->remote.bot = false;
    bot->remote.time = 0.0f;
    const qrv::Vector2 spot = Race::project({10.0f, 1.0f});
    theirs->set_global_position(spot);
    theirs->movement.facing = 1.0f;
    theirs->art->set_scale({Runner::ART_SCALE, Runner::ART_SCALE});
    bot->set_global_position(spot + qrv::Vector2{30.0f, 0.0f});
    loop.run_for(300ms);
    theirs->set_global_position(spot);
    bot->set_global_position(spot + qrv::Vector2{30.0f, 0.0f});
    g->request_trip();
    ASSERT_TRUE(loop.until([&] { return h->race()->trips[1] > 0.0f; })) << "the host took the client's trip";
    EXPECT_GT(bot->movement.stumble_left, 0.0f);
    ASSERT_TRUE(loop.until([&] { return g->race()->trips[1] > 0.0f; }));

    // The host's player, hurt, runs over a kit: it goes on both.
    Runner* mine = h->player();
    mine->receive_hit(40.0f, false);
    qrv::Node2D* kit = dynamic_cast<qrv::Node2D*>(h->medkit_drops()->get_node_or_null("Supply0"));
    ASSERT_NE(kit, nullptr);
    mine->set_global_position(kit->get_global_position());
    ASSERT_TRUE(loop.until([&] { return !g->medkit_drops()->get_node_or_null("Supply0"); }))
        << mine->vitals.health();
    EXPECT_GT(mine->vitals.health(), 60.0f);

    host.coop->leave_battle();
    guest.coop->leave_battle();
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

}  // namespace
}  // namespace coop_e2e
