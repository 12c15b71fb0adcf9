// The death run between a host and a client in one process, the host's records handed to the
// client as the relay would: the client draws the host's race, its trip request trips on the host,
// and a medkit taken on the host goes from the client's field.
#include <gtest/gtest.h>

#include "engine/ui/label.h"
#include "game/combat/depot_camera.h"
#include "game/combat/medkit.h"
#include "game/shell/core/relay.h"
#include "game/trials/field_network.h"
#include "game/trials/hud.h"
#include "game/trials/race.h"
#include "game/trials/race_progress.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using combat::Runner;
using qrv::trials::FieldBattle;
using qrv::trials::FieldNetwork;
using qrv::trials::Race;
using shell::Relay;
using shell::Rules;
using trials_test::Trial;

struct Peer : Trial {
    explicit Peer(int seat) {
        battle_test::go_online(*coop, seat == 0, 2, std::string(Relay::FIELD_MODE));
        coop->seat = seat;
        coop->epoch = 3;
        coop->load_field_round(Rules::index(Rules::DEATH_RUN));
        steps(2);
    }
    FieldNetwork* net() const { return battle() ? battle()->network() : nullptr; }
    Race* race() const { return battle() ? battle()->race() : nullptr; }
    void frame(shell::PacketKind kind, Variant payload, int sender) { coop->packet_received.emit(kind, payload, sender); }
    void take(Peer& host) { frame(Relay::SNAPSHOT_PACKET, Variant(host.net()->snapshot()), 0); }
};

TEST(RaceOnline, TheClientDrawsTheHostsRaceAndTripsThroughIt) {
    Peer host(0), client(1);
    ASSERT_NE(host.race(), nullptr);
    ASSERT_NE(client.race(), nullptr);
    EXPECT_EQ(client.battle()->player()->get_name(), "Runner");
    EXPECT_EQ(client.battle()->squad()[0]->get_name(), "Squad0");
    EXPECT_TRUE(client.battle()->squad()[0]->remote.controlled);
    EXPECT_TRUE(client.race()->pickup_positions.empty()) << "a client lays no medkits of its own";
    host.frame(Relay::READY_PACKET, Variant(int64_t(3)), 1);
    ASSERT_TRUE(host.net()->is_live);
    client.take(host);
    EXPECT_EQ(client.race()->loadouts, host.race()->loadouts);
    EXPECT_EQ(client.battle()->medkit_drops()->get_child_count(), Race::SUPPLY_POINTS.size());

    // A trip sent during the countdown is dropped; the race starts on the host's clock.
    host.frame(Relay::REQUEST_PACKET, Variant(Array{Variant(int64_t(3)), Variant("trip")}), 1);
    EXPECT_EQ(host.race()->trips[1], 0.0f);
    host.seconds(Race::COUNTDOWN + 0.2);
    ASSERT_TRUE(host.battle()->started);
    EXPECT_EQ(client.battle()->camera()->get_runner(), nullptr) << "the start line in view";
    client.take(host);
    EXPECT_TRUE(client.battle()->started);
    EXPECT_EQ(client.battle()->camera()->get_runner(), client.battle()->player()) << "the whistle hands it the racer";
    EXPECT_EQ(client.race()->countdown, 0.0);

    // The client's racer stands beside a bot and asks for a trip; the host trips the bot.
    for (Runner* r : host.battle()->squad()) r->remote.bot = false;
    Runner* mine = host.battle()->squad()[1];
    Runner* bot = host.battle()->squad()[4];
    mine->set_global_position(Race::project({20.0f, 0.0f}));
    mine->movement.facing = 1.0f;
    mine->art->set_scale({Runner::ART_SCALE, Runner::ART_SCALE});
    bot->set_global_position(mine->get_global_position() + Vector2{30.0f, 0.0f});
    host.frame(Relay::REQUEST_PACKET, Variant(Array{Variant(int64_t(3)), Variant("trip")}), 1);
    EXPECT_FLOAT_EQ(host.race()->trips[1], float(Race::TRIP_COOLDOWN));
    EXPECT_FLOAT_EQ(bot->movement.stumble_left, Race::TRIP_DURATION);
    client.take(host);
    EXPECT_FLOAT_EQ(client.race()->trips[1], float(Race::TRIP_COOLDOWN));
    EXPECT_FLOAT_EQ(client.battle()->squad()[4]->movement.stumble_left, Race::TRIP_DURATION);
    // Cooling down, the client's own request goes nowhere.
    client.battle()->request_trip();

    // A kit taken on the host leaves the client's field with the next record.
    Node* kit = host.battle()->medkit_drops()->get_child(0);
    const std::string name = kit->get_name();
    kit->queue_free();
    host.steps(1);
    client.take(host);
    client.steps(1);
    EXPECT_EQ(client.battle()->medkit_drops()->get_node_or_null(name), nullptr);
    EXPECT_EQ(client.battle()->medkit_drops()->get_child_count(), Race::SUPPLY_POINTS.size() - 1);

    // The host's end reaches the client with its result line.
    for (Runner* r : host.battle()->squad()) Trial::kill(r);
    host.steps(2);
    ASSERT_TRUE(host.battle()->battle_finished());
    client.take(host);
    EXPECT_TRUE(client.battle()->battle_finished());
    EXPECT_EQ(client.battle()->result_title()->get_text(), Race::NOBODY_TEXT);
    EXPECT_EQ(client.battle()->hud()->race_progress->leader(), -1);
}

}  // namespace
