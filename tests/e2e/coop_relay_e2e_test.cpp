// Games matched through a real relay on loopback: the in-process relay and the relay process.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "coop_players.h"
#include "e2e/relay_harness.h"
#include "game/shell/core/relay.h"

namespace coop_e2e {
namespace {

using Relay = qrv::shell::Relay;

std::string relay_url(uint16_t port) {
    return "ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/";
}

TEST(CoopThroughRelay, AHostAndTwoClientsPlayRoundsOfEveryFrameKind) {
    // Declared before the relay built on it, so it is destroyed after the relay.
    boost::asio::io_context relay_io;
    Relay relay(relay_io);
    // Port 0 lets the system pick a free port, so the address can be built only once listening has
    // succeeded.
    ASSERT_EQ(relay.listen(0, "127.0.0.1"), qrv::NetError::OK);
    const std::string url = relay_url(relay.get_listening_port());

    Player host("host"), first("first"), second("second");
    // Each player's getenv callback searches this map at the time of the call, so the address has
    // to be in place before begin.
    for (Player* p : {&host, &first, &second})
        p->env["PELLIDOR_COOP_URL"] = url;
    // The in-process relay advances only through this callback, once per pass and before the
    // players' frames; outside loop.until it stands still.
    Loop loop{{&host, &first, &second}, [&relay] { relay.step(); }};

    host.coop->begin("host", 0);
    // Waiting here makes the order of arrival certain: the later checks on seats and weapons rely
    // on host, first, second.
    ASSERT_TRUE(loop.until([&] { return host.coop->status == "Интернет · В отряде 1/3"; }))
        << host.coop->status;
    first.coop->begin("join", 5);
    ASSERT_TRUE(loop.until([&] { return first.coop->status == "Интернет · В отряде 2/3"; }))
        << first.coop->status;
    // Two players are enough for a start by hand, but the host does not use it, so the third join
    // is what fills the room.
    EXPECT_TRUE(loop.until([&] { return host.coop->can_start_room(); }));
    second.coop->begin("join", 2);

    // The room is full: everyone is matched and opens the port level in its frame.
    ASSERT_TRUE(loop.until([&] {
        // level() stays null until the port level is inside the current scene, so these checks
        // also guard the dereferences below.
        return host.coop->online && first.coop->online && second.coop->online && host.level() &&
               first.level() && second.level();
    })) << host.coop->status
        << " / " << first.coop->status << " / " << second.coop->status;
    for (Player* p : {&host, &first, &second}) {
        EXPECT_EQ(p->scene(), "dev/pixel_camera/depot_entry");
        // Weapons are listed by seat: the host began with 0, first with 5 and second with 2, hence
        // {0, 5, 2}.
        EXPECT_EQ(p->coop->squad_weapons, (std::vector<int>{0, 5, 2}));
        EXPECT_EQ(p->coop->human_count, 3);
        EXPECT_EQ(p->coop->epoch, 1);
        EXPECT_FALSE(p->coop->busy);
    }
    EXPECT_EQ(host.coop->seat, 0);
    EXPECT_EQ(first.coop->seat, 1);
    EXPECT_EQ(second.coop->seat, 2);
    EXPECT_TRUE(host.coop->authority);
    EXPECT_FALSE(first.coop->authority || second.coop->authority);

    // Readiness, then snapshots one way and input the other.
    ASSERT_TRUE(loop.until([&] { return host.live() && first.live() && second.live(); }));
    ASSERT_TRUE(loop.until([&] {
        return host.level()->get_received_count(Relay::INPUT_PACKET) >= 5 && first.level()->get_received_count(Relay::SNAPSHOT_PACKET) >= 5 &&
               second.level()->get_received_count(Relay::SNAPSHOT_PACKET) >= 5;
    }));
    // Of three players only the two clients are counted; the host does not count itself.
    EXPECT_EQ(host.level()->get_sync()->get_ready_count(), 2);

    // A client asks for a restart: the host moves everyone to round 2 and the levels reload.
    int advances_seen = first.received[5];
    first.level()->restart();
    ASSERT_TRUE(loop.until([&] {
        // The epoch alone is not enough, since the levels must be live again too. level() is
        // looked up on each pass because the reload replaces the object, and a pointer kept from
        // round 1 would dangle.
        return host.coop->epoch == 2 && first.coop->epoch == 2 && second.coop->epoch == 2 && host.live() &&
               first.live() && second.live();
    }));
    EXPECT_EQ(first.received[5], advances_seen + 1);
    EXPECT_GE(host.received[4], 1);
    for (Player* p : {&host, &first, &second})
        EXPECT_EQ(p->level()->get_match().epoch, 2) << "the reloaded level reads the new round";

    // A readiness of the old round reaches the host but counts for nothing.
    int host_ready = host.received[3];
    int counted = host.level()->get_received_count(Relay::READY_PACKET);
    // The payload 1 names the finished round, while everyone is now in epoch 2.
    second.coop->send(Relay::READY_PACKET, qrv::Variant(int64_t(1)));
    // The session's counter proves the packet arrived, so an unchanged level counter means it was
    // ignored and not merely late. The condition is tested between frames, after the packet's
    // handlers have run.
    ASSERT_TRUE(loop.until([&] { return host.received[3] > host_ready; }));
    EXPECT_EQ(host.level()->get_received_count(Relay::READY_PACKET), counted);

    // Every kind travelled its own way.
    EXPECT_GT(host.received[1], 0);
    EXPECT_GT(host.received[3], 0);
    EXPECT_GT(host.received[4], 0);
    // Counts only grow, so a zero sum means that neither kind ever reached the host.
    EXPECT_EQ(host.received[2] + host.received[5], 0);
    for (Player* p : {&first, &second}) {
        EXPECT_GT(p->received[2], 0);
        EXPECT_GT(p->received[5], 0);
        EXPECT_EQ(p->received[1] + p->received[3] + p->received[4], 0);
    }

    // The host leaves: the relay dissolves the room and both clients end on the menu.
    host.coop->leave_battle();
    ASSERT_TRUE(loop.until([&] {
        return first.coop->status == "Игрок вышел из сессии." &&
               second.coop->status == "Игрок вышел из сессии." && first.scene() == Coop::MENU &&
               second.scene() == Coop::MENU;
    })) << first.coop->status;
    EXPECT_EQ(host.scene(), Coop::MENU);
    EXPECT_FALSE(first.coop->online || second.coop->online);
}

TEST(CoopThroughRelay, ThePublicRelayProcessMatchesAnEarlyStartedPair) {
    relay_e2e::RelayProcess process;
    const uint16_t port = relay_e2e::start_on_free_port(process);
    ASSERT_TRUE(process.ready()) << process.ready_line();

    Player host("host"), guest("guest");
    // The padding is deliberate: an address with spaces around it must still lead to the relay.
    for (Player* p : {&host, &guest})
        p->env["PELLIDOR_COOP_URL"] = "  " + relay_url(port) + " ";
    // The relay runs in its own process, so there is nothing to step and the loop skips the empty
    // callback.
    Loop loop{{&host, &guest}, {}};

    // Host and guest choose different scenarios before begin, so the check after matching can tell
    // whose choice won.
    host.coop->field_scenario = qrv::shell::Rules::OFFENSE;
    host.coop->begin("host", 1, false, "fields");
    ASSERT_TRUE(loop.until([&] { return host.coop->waiting_count == 1; })) << host.coop->status;
    guest.coop->field_scenario = qrv::shell::Rules::MASS_ASSAULT;
    guest.coop->begin("join", 0, false, "fields");
    ASSERT_TRUE(loop.until([&] { return host.coop->can_start_room(); })) << host.coop->status;
    host.coop->start_room();
    ASSERT_TRUE(loop.until([&] { return host.live() && guest.live(); }))
        << host.coop->status << " / " << guest.coop->status;
    // The room's trial is the host's, and the squad is filled to three.
    for (Player* p : {&host, &guest}) {
        EXPECT_EQ(p->scene(), "dev/pixel_camera/battle");
        EXPECT_EQ(qrv::shell::Rules::index(p->coop->field_scenario), 2);
        // The host brings 1 and the guest 0; the last 0 belongs to the filled seat, which
        // human_count leaves out.
        EXPECT_EQ(p->coop->squad_weapons, (std::vector<int>{1, 0, 0}));
        EXPECT_EQ(p->coop->human_count, 2);
    }

    // Here a client leaves instead of the host, and the match ends for the one who stays just the
    // same.
    guest.coop->leave_battle();
    ASSERT_TRUE(loop.until([&] { return host.coop->status == "Игрок вышел из сессии."; }))
        << host.coop->status;
    EXPECT_EQ(host.scene(), Coop::MENU);
    // Stopped only after the host has seen the departure, since that news travels through the
    // running relay.
    EXPECT_EQ(process.stop(), 0) << process.stderr_text();
}

}  // namespace
}  // namespace coop_e2e
