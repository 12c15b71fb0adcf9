// Games meeting on the local network: a host opens a relay inside itself, a joiner finds it on
// this machine first, or on another machine through the broadcast query.
#include <gtest/gtest.h>

#include "coop_players.h"
#include "e2e/net_namespaces.h"
#include "e2e/relay_harness.h"

namespace coop_e2e {
namespace {

qrv::shell::CoopOptions lan_options(uint16_t relay_port, uint16_t discovery_port, std::string broadcast) {
    qrv::shell::CoopOptions o;
    o.lan_relay_port = relay_port;
    o.lan_discovery_port = discovery_port;
    o.lan_broadcast_address = std::move(broadcast);
    return o;
}

TEST(CoopOnTheLocalNetwork, AJoinerFindsAHostOnTheSameMachine) {
    // The host's relay takes ports the system picks; the guest looks where it got them.
    Player host("host", lan_options(0, 0, "127.0.0.1"));
    host.coop->begin("host", 0, true, "pvp", 0);
    ASSERT_NE(host.coop->get_lan_relay(), nullptr);
    EXPECT_TRUE(host.coop->get_lan_relay()->is_announcing());
    Player guest("guest", lan_options(host.coop->get_lan_relay_port(),
                                      host.coop->get_lan_relay()->get_discovery_port(), "127.0.0.1"));
    Loop loop{{&host, &guest}, {}};
    ASSERT_TRUE(loop.until([&] { return host.coop->status == "Британцы 1/2   ·   Немцы 0/2"; }))
        << host.coop->status;

    guest.coop->begin("join", 1, true, "pvp", 1);
    EXPECT_EQ(guest.coop->status, "Поиск в локальной сети…");
    ASSERT_TRUE(loop.until([&] { return host.coop->can_start_room(); })) << host.coop->status;
    EXPECT_EQ(guest.coop->status, "Британцы 1/2   ·   Немцы 1/2");
    // The relay's answer to the query came from this machine, which was tried first anyway.
    EXPECT_TRUE(guest.coop->get_candidates().empty());

    host.coop->start_room();
    ASSERT_TRUE(loop.until([&] { return host.live() && guest.live(); }))
        << host.coop->status << " / " << guest.coop->status;
    for (Player* p : {&host, &guest}) {
        EXPECT_EQ(p->scene(), "dev/pixel_camera/pvp_arena");
        EXPECT_EQ(p->coop->squad_weapons, (std::vector<int>{0, 1, 1, 0})) << "a duo with a bot on each side";
        EXPECT_EQ(p->coop->teams, (std::vector<int>{0, 1, 0, 1}));
        EXPECT_FALSE(p->coop->has_discovery_socket());
    }
    EXPECT_EQ(guest.coop->seat, 1);

    // The host's relay goes with the host: the guest's match ends as a lost connection.
    host.coop->finish("Вы вышли из сессии.");
    EXPECT_EQ(host.coop->get_lan_relay(), nullptr);
    ASSERT_TRUE(loop.until([&] { return !guest.coop->online && guest.scene() == Coop::MENU; }));
    EXPECT_EQ(guest.coop->status, "Соединение прервалось.");
}

// Two machines on one network: each game runs in its own network namespace with the wire's own
// ports and the real broadcast address, so nothing else on this machine can hear or answer.
TEST(CoopOnTheLocalNetwork, AJoinerOnAnotherMachineFindsTheHostByBroadcast) {
    if (std::string reason = netns::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    netns::NamespacePair network;
    std::string error;
    bool refused = false;
    if (!network.create(&error, &refused)) {
        if (refused) GTEST_SKIP() << "this process may not make network namespaces: " << error;
        FAIL() << error;
    }
    const std::string host_address = network.address(0);

    // The host opens a trials room on the local network and waits for the test's word to leave.
    netns::Machine host_machine;
    ASSERT_TRUE(
        host_machine.start(network.name(0), [](const netns::Machine::Channel& channel) -> std::string {
            Player host("host");
            Loop loop{{&host}, {}};
            host.coop->field_scenario = qrv::shell::Rules::REAR_LIFE;
            host.coop->begin("host", 1, true, "fields");
            if (!host.coop->get_lan_relay() || !host.coop->get_lan_relay()->is_announcing())
                return "the host's relay does not announce its room";
            if (!loop.until([&] { return host.coop->waiting_count == 1; }))
                return "no room: " + host.coop->status;
            channel.signal('W');
            if (!loop.until([&] { return host.coop->can_start_room(); }, 20s))
                return "nobody joined: " + host.coop->status;
            host.coop->start_room();
            // The guest sends input only once it is live.
            if (!loop.until([&] { return host.live() && host.received[1] > 0 && host.last_sender == 1; }))
                return "no input from the guest: " + host.coop->status;
            channel.signal('L');
            loop.until([&] { return channel.has_word(); }, 20s);
            return {};
        }));
    ASSERT_EQ(host_machine.wait_signal(20s), 'W') << host_machine.finish(1s).failure;

    netns::Machine guest_machine;
    ASSERT_TRUE(
        guest_machine.start(network.name(1), [host_address](const netns::Machine::Channel& channel) -> std::string {
            Player guest("guest");
            Loop loop{{&guest}, {}};
            guest.coop->field_scenario = qrv::shell::Rules::REAR_LIFE;
            guest.coop->begin("join", 2, true, "fields");
            if (!guest.coop->has_discovery_socket()) return "no discovery socket";
            const std::string candidate = "ws://" + host_address + ":9040";
            if (!loop.until([&] { return guest.coop->get_connected_url() == candidate; }))
                return "the host was not found: " + guest.coop->status + " at " +
                       guest.coop->get_connected_url();
            if (!loop.until([&] { return guest.coop->waiting_count == 2; }))
                return "not in the room: " + guest.coop->status;
            if (guest.coop->status != "Локальная сеть · В отряде 2/3") return "status " + guest.coop->status;
            if (!loop.until([&] { return guest.live() && guest.received[2] > 0; }))
                return "not live: " + guest.coop->status;
            if (guest.scene() != "dev/pixel_camera/fields") return "scene " + guest.scene();
            if (guest.coop->squad_weapons != std::vector<int>{1, 2, 0}) return "the squad is not the room's";
            if (guest.coop->seat != 1 || guest.last_sender != 0) return "seats mixed up";
            if (guest.coop->has_discovery_socket()) return "the discovery socket outlived the match";
            // Stay in the match until the host has had our input: leaving at once can close the link
            // before the first input frame reaches a host slowed down by a loaded machine.
            loop.until([&] { return channel.has_word(); }, 30s);
            return {};
        }));
    std::optional<char> host_word = host_machine.wait_signal(40s);
    guest_machine.say('x');
    netns::Outcome guest = guest_machine.finish(40s);
    host_machine.say('x');
    netns::Outcome host = host_machine.finish(10s);
    EXPECT_TRUE(guest.finished) << "the guest crashed or did not report in time";
    EXPECT_EQ(guest.failure, "");
    EXPECT_TRUE(host.finished) << "the host crashed or did not report in time";
    EXPECT_EQ(host.failure, "");
    EXPECT_EQ(host_word, std::optional<char>('L')) << "the host never had the guest's input";
}

TEST(CoopOnTheLocalNetwork, AJoinerThatFindsNobodyGivesUp) {
    // Port 0 on both: no relay and no host can be there.
    Player guest("guest", lan_options(0, 0, "127.0.0.1"));
    Loop loop{{&guest}, {}};
    guest.coop->begin("join", 1, true);
    ASSERT_TRUE(loop.until([&] { return !guest.coop->busy; }, 10s));
    EXPECT_EQ(guest.coop->status, "Свободных сессий нет.");
}

}  // namespace
}  // namespace coop_e2e
