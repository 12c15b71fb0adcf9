// A battle root played online by a host and two clients, over the in-process relay and over the
// relay process: the ready handshake, input applied on the host, a restart and an advance to the
// next map reaching every peer, and payloads of another round dropped.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "coop_players.h"
#include "e2e/relay_harness.h"
#include "engine/core/log_capture.h"
#include "engine/input/input.h"
#include "engine/scene/scene_registry.h"
#include "game/battle/battle_input.h"
#include "game/battle/coop_battle.h"
#include "game/shell/core/relay.h"
#include "game/shell/scene_ids.h"
#include "game/battle/battle_root_fixture.h"

namespace coop_e2e {
namespace {

using battle_test::FixtureBattle;
using qrv::battle::BattleInput;
using qrv::battle::CoopBattle;
using Relay = qrv::shell::Relay;

std::string relay_url(uint16_t port) {
    return "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";
}

FixtureBattle* battle_of(Player& p) {
    qrv::Node* current = p.game->tree().get_current_scene();
    if (!current || current->get_child_count() == 0) return nullptr;
    return dynamic_cast<FixtureBattle*>(current->get_child(0));
}

bool live(Player& p) {
    FixtureBattle* b = battle_of(p);
    return b && b->sync && b->sync->is_live;
}

void install_battle(Player& p) {
    p.game->set_service(std::make_unique<qrv::Input>(p.game->tree()));
    p.game->registry().set_scene(qrv::shell::scene_ids::DEPOT_ENTRY,
                                 [](qrv::Game&) -> std::unique_ptr<qrv::Node> { return std::make_unique<FixtureBattle>(); });
}

// Matches the three players as host and two joiners through the relay at `url`, then plays a
// battle: live, input, restart, stale payloads, and the advance to the next map.
void play_battle(const std::string& url, const std::function<void()>& relay_step) {
    Player host("host"), first("first"), second("second");
    for (Player* p : {&host, &first, &second}) {
        p->env["PELLIDOR_COOP_URL"] = url;
        install_battle(*p);
    }
    Loop loop{{&host, &first, &second}, relay_step};

    host.coop->begin("host", 0);
    ASSERT_TRUE(loop.until([&] { return host.coop->waiting_count == 1; })) << host.coop->status;
    first.coop->begin("join", 5);
    ASSERT_TRUE(loop.until([&] { return host.coop->waiting_count == 2; })) << host.coop->status;
    second.coop->begin("join", 2);
    ASSERT_TRUE(loop.until([&] { return battle_of(host) && battle_of(first) && battle_of(second); }))
        << host.coop->status << " / " << first.coop->status;

    // Held at entry, then live everywhere: the host on the last ready report, clients on a snapshot.
    for (Player* p : {&host, &first, &second})
        EXPECT_TRUE(battle_of(*p)->hold);
    ASSERT_TRUE(loop.until([&] { return live(host) && live(first) && live(second); }));
    EXPECT_FALSE(battle_of(host)->hold) << "the host releases the opening hold";
    EXPECT_EQ(battle_of(host)->sync->ready_seats, (std::set<int>{1, 2}));
    EXPECT_FALSE(battle_of(first)->is_physics_processing()) << "a client's own simulation is off";
    EXPECT_FALSE(battle_of(first)->effects->is_physics_processing());

    // The first client walks right and the host's fighter of its seat follows.
    qrv::combat::Runner* remote = battle_of(host)->seats[1];
    const float start_x = remote->get_global_position().x;
    qrv::Input::of(&first.game->tree())->action_press("move_right");
    ASSERT_TRUE(loop.until([&] { return remote->get_global_position().x > start_x + 20.0f; }));
    EXPECT_GT(battle_of(host)->sync->get_inputs_applied(), 3);
    EXPECT_GT(remote->remote.direction.x, 0.9f);
    qrv::Input::of(&first.game->tree())->action_release("move_right");
    // A queued throw goes out with the point of the release, however the pointer moves after.
    CoopBattle* second_sync = battle_of(second)->sync;
    second_sync->last_aim = {520.0f, 380.0f};
    second_sync->queued_grenade = true;
    qrv::combat::Runner* thrower = battle_of(host)->seats[2];
    ASSERT_TRUE(loop.until([&] { return thrower->remote.grenade || thrower->is_throwing(); }));
    EXPECT_EQ(thrower->remote.grenade_target, (qrv::Vector2{520.0f, 380.0f}));
    ASSERT_TRUE(loop.until([&] { return battle_of(first)->sync->get_snapshots_applied() >= 5; }));

    // A restart request during the battle is ignored once it has reached the host; after the end
    // every peer moves to round 2.
    const int host_requests = host.received[size_t(Relay::REQUEST_PACKET)];
    battle_of(first)->restart_battle();
    ASSERT_TRUE(loop.until([&] { return host.received[size_t(Relay::REQUEST_PACKET)] > host_requests; }))
        << "the request reaches the host";
    EXPECT_EQ(host.coop->epoch, 1);
    EXPECT_EQ(battle_of(host)->restarts, 0);
    battle_of(host)->finished = true;
    battle_of(first)->restart_battle();
    battle_of(second)->restart_battle();
    ASSERT_TRUE(loop.until([&] {
        return host.coop->epoch == 2 && first.coop->epoch == 2 && second.coop->epoch == 2 && live(host) &&
               live(first) && live(second);
    })) << host.coop->epoch << first.coop->epoch << second.coop->epoch;
    EXPECT_EQ(battle_of(host)->restarts, 0) << "a new root after the reload";
    EXPECT_FALSE(battle_of(host)->finished);

    // Payloads of the old round, or one too far ahead, change nothing.
    FixtureBattle* fresh = battle_of(host);
    const int host_ready_frames = host.received[3];
    first.coop->send(Relay::READY_PACKET, qrv::Variant(int64_t(1)));
    BattleInput stale;
    stale.epoch = 1;
    stale.move = {-1.0f, 0.0f};
    const int applied = fresh->sync->get_inputs_applied();
    const int host_inputs = host.received[1];
    first.coop->send(Relay::INPUT_PACKET, stale.to_variant());
    host.coop->send(Relay::ADVANCE_PACKET, qrv::Variant(int64_t(4)));
    ASSERT_TRUE(loop.until([&] { return host.received[3] > host_ready_frames && host.received[1] > host_inputs + 3; }));
    EXPECT_EQ(first.coop->epoch, 2);
    EXPECT_EQ(second.coop->epoch, 2);
    EXPECT_TRUE(live(first));
    EXPECT_EQ(fresh->sync->get_inputs_applied() - applied, host.received[1] - host_inputs - 1)
        << "every input but the stale one applied";

    // The next map: the advance carries it, and the clients follow only to their own next map.
    for (Player* p : {&host, &first, &second})
        battle_of(*p)->next_map = "flanders";
    fresh->finished = true;
    fresh->restart_battle();
    ASSERT_TRUE(loop.until([&] {
        return host.coop->epoch == 3 && first.coop->epoch == 3 && second.coop->epoch == 3 &&
               first.scene() == "dev/pixel_camera/flanders_battle" &&
               second.scene() == "dev/pixel_camera/flanders_battle";
    })) << first.scene();
    EXPECT_EQ(host.scene(), "dev/pixel_camera/flanders_battle");
}

TEST(BattleReplication, AHostAndTwoClientsPlayThroughTheInProcessRelay) {
    boost::asio::io_context relay_io;
    Relay relay(relay_io);
    ASSERT_EQ(relay.listen(0, "127.0.0.1"), qrv::NetError::OK);
    play_battle(relay_url(relay.get_listening_port()), [&relay] { relay.step(); });
}

// A host whose records outgrow a frame: the clients still go live (on the round alone) instead of
// leaving after the load time with a message that blames a player, and the host's log says why.
class OversizedBattle : public CoopBattle {
  public:
    qrv::battle::SnapshotRecord write_snapshot() override {
        qrv::battle::SnapshotRecord d = CoopBattle::write_snapshot();
        d.set("rows", qrv::Variant(std::string(Relay::MAX_FRAME + 64, 'x')));
        return d;
    }
};

TEST(BattleReplication, AClientOfAHostWithOversizedSnapshotsStillGoesLive) {
    boost::asio::io_context relay_io;
    Relay relay(relay_io);
    ASSERT_EQ(relay.listen(0, "127.0.0.1"), qrv::NetError::OK);
    Player host("host"), guest("guest");
    for (Player* p : {&host, &guest}) {
        p->env["PELLIDOR_COOP_URL"] = relay_url(relay.get_listening_port());
        install_battle(*p);
    }
    host.game->registry().set_scene(qrv::shell::scene_ids::DEPOT_ENTRY, [](qrv::Game&) -> std::unique_ptr<qrv::Node> {
        auto battle = std::make_unique<FixtureBattle>();
        battle->make_sync = [] { return std::make_unique<OversizedBattle>(); };
        return battle;
    });
    Loop loop{{&host, &guest}, [&relay] { relay.step(); }};
    qrv::LogCapture log;
    host.coop->begin("host", 0);
    ASSERT_TRUE(loop.until([&] { return host.coop->waiting_count == 1; })) << host.coop->status;
    guest.coop->begin("join", 5);
    ASSERT_TRUE(loop.until([&] { return host.coop->can_start_room(); })) << host.coop->status;
    host.coop->start_room();
    ASSERT_TRUE(loop.until([&] { return live(host) && live(guest); })) << guest.coop->status;
    EXPECT_GT(battle_of(guest)->sync->get_snapshots_applied(), 0);
    EXPECT_GT(battle_of(host)->sync->get_snapshots_shrunk(), 0);
    EXPECT_TRUE(log.contains(qrv::LogLevel::WARNING, "exceeds the 131072-byte frame limit"));
    EXPECT_TRUE(guest.coop->online);
}

TEST(BattleReplication, AHostAndTwoClientsPlayThroughTheRelayProcess) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();
    play_battle(relay_url(port), {});
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

}  // namespace
}  // namespace coop_e2e
