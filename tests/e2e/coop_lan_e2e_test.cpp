// Games meeting on the local network: a host opens a relay inside itself, a joiner finds it on
// this machine first, or through the broadcast query when the machine can deliver one to itself.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <span>

#include "coop_players.h"
#include "e2e/relay_harness.h"
#include "engine/net/udp_socket.h"

namespace coop_e2e {
namespace {

qrv::shell::CoopOptions lan_options(uint16_t relay_port, uint16_t discovery_port, std::string broadcast) {
    qrv::shell::CoopOptions o;
    o.lan_relay_port = relay_port;
    o.lan_discovery_port = discovery_port;
    o.lan_broadcast_address = std::move(broadcast);
    return o;
}

// Whether a datagram sent to `address` comes back to a socket of this machine, and from where.
std::string broadcast_echo_source(const std::string& address) {
    boost::asio::io_context io;
    qrv::UDPSocket receiver(io), sender(io);
    if (receiver.bind(0, "*") != qrv::NetError::OK || sender.bind(0, "*") != qrv::NetError::OK) return {};
    sender.set_broadcast_enabled(true);
    const std::string probe = "probe";
    if (sender.send_to(std::span(reinterpret_cast<const uint8_t*>(probe.data()), probe.size()), address,
                       receiver.get_local_port()) != qrv::NetError::OK) {
        return {};
    }
    qrv::UDPSocket::Datagram d;
    for (int i = 0; i < 200; ++i) {
        if (io.stopped()) io.restart();
        io.poll();
        if (receiver.receive(d)) return d.address;
        usleep(1000);
    }
    return {};
}

TEST(CoopOnTheLocalNetwork, AJoinerFindsAHostOnTheSameMachine) {
    const uint16_t relay_port = relay_e2e::free_port();
    const uint16_t discovery_port = free_udp_port();
    Player host("host", lan_options(relay_port, discovery_port, "127.0.0.1"));
    Player guest("guest", lan_options(relay_port, discovery_port, "127.0.0.1"));
    Loop loop{{&host, &guest}, {}};

    host.coop->begin("host", 0, true, "pvp", 0);
    ASSERT_NE(host.coop->get_lan_relay(), nullptr);
    EXPECT_TRUE(host.coop->get_lan_relay()->is_announcing());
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

TEST(CoopOnTheLocalNetwork, AJoinerFindsAnotherMachinesHostByItsBroadcast) {
    // The query goes to the real broadcast address; the machine must deliver it to itself from an
    // address that is not loopback, as any other machine of the network would see it.
    std::string source = broadcast_echo_source("255.255.255.255");
    if (source.empty() || source.rfind("127.", 0) == 0) {
        GTEST_SKIP() << "this machine does not deliver its broadcasts to itself from a network address";
    }
    const uint16_t host_port = relay_e2e::free_port();
    const uint16_t nobody_port = relay_e2e::free_port();
    const uint16_t discovery_port = free_udp_port();
    Player host("host", lan_options(host_port, discovery_port, "255.255.255.255"));
    // The joiner looks for a relay of its own on a port where none listens.
    Player guest("guest", lan_options(nobody_port, discovery_port, "255.255.255.255"));
    Loop loop{{&host, &guest}, {}};

    host.coop->field_scenario = 5;
    host.coop->begin("host", 1, true, "fields");
    ASSERT_TRUE(loop.until([&] { return host.coop->waiting_count == 1; })) << host.coop->status;

    guest.coop->field_scenario = 5;
    guest.coop->begin("join", 2, true, "fields");
    const std::string candidate = "ws://" + source + ":" + std::to_string(host_port);
    ASSERT_TRUE(loop.until([&] { return guest.coop->get_connected_url() == candidate; }))
        << guest.coop->status << " " << guest.coop->get_connected_url();
    ASSERT_TRUE(loop.until([&] { return host.coop->can_start_room(); })) << guest.coop->status;
    EXPECT_EQ(guest.coop->status, "Локальная сеть · В отряде 2/3");
    host.coop->start_room();
    ASSERT_TRUE(loop.until([&] { return host.live() && guest.live(); }));
    EXPECT_EQ(guest.scene(), "dev/pixel_camera/fields");
    EXPECT_EQ(guest.coop->squad_weapons, (std::vector<int>{1, 2, 0}));
}

TEST(CoopOnTheLocalNetwork, AJoinerThatFindsNobodyGivesUp) {
    Player guest("guest", lan_options(relay_e2e::free_port(), free_udp_port(), "127.0.0.1"));
    Loop loop{{&guest}, {}};
    guest.coop->begin("join", 1, true);
    ASSERT_TRUE(loop.until([&] { return !guest.coop->busy; }, 10s));
    EXPECT_EQ(guest.coop->status, "Свободных сессий нет.");
}

}  // namespace
}  // namespace coop_e2e
