/*
 * Covers how a game finds a relay on the local network: query and offer texts are first checked as
 * plain parsing, then the relay's answers are checked over loopback UDP. The relay answers queries
 * from relay.step(), so a socket test sends with ask(), steps the relay and then collects with
 * answers(). Rooms are opened through fake peers on the same relay, and the asking socket shares
 * the fixture's io_context, which answers() polls by hand.
 */
#include "game/shell/core/lan_discovery.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <thread>

#include "engine/net/udp_socket.h"
#include "game/shell/core/relay_fixture.h"

namespace shell_test {
namespace {

using qrv::shell::LanDiscovery;

TEST(LanDiscovery, QueriesNameTheModeAndSide) {
    struct Case {
        std::string datagram;
        std::optional<LanDiscovery::Query> query;
    };
    // Matching is exact. A bare query means coop with side -1, since only pvp has sides, and a 0
    // or 1 picks pvp with that side. A trailing blank, a doubled space or other letter case makes
    // the datagram no query. The last case gives the length 16 so that the NUL after the 15
    // characters stays in the string.
    const Case cases[] = {
        {"PELLIDOR_FIND_2", LanDiscovery::Query{"coop", -1}},
        {"PELLIDOR_FIND_2 0", LanDiscovery::Query{"pvp", 0}},
        {"PELLIDOR_FIND_2 1", LanDiscovery::Query{"pvp", 1}},
        {"PELLIDOR_FIND_2 fields", LanDiscovery::Query{"fields", -1}},
        {"PELLIDOR_FIND_2 2", std::nullopt},
        {"PELLIDOR_FIND_2 -1", std::nullopt},
        {"PELLIDOR_FIND_2 ", std::nullopt},
        {"PELLIDOR_FIND_2\n", std::nullopt},
        {"PELLIDOR_FIND_2 fields ", std::nullopt},
        {"PELLIDOR_FIND_2  0", std::nullopt},
        {"PELLIDOR_FIND_1", std::nullopt},
        {"pellidor_find_2", std::nullopt},
        {"", std::nullopt},
        {std::string("PELLIDOR_FIND_2\0", 16), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanDiscovery::parse_query(c.datagram), c.query) << c.datagram;
    // What query_text writes, parse_query must read back unchanged.
    for (const auto& [mode, side] : {std::pair{"coop", -1}, {"pvp", 0}, {"pvp", 1}, {"fields", -1}}) {
        auto query = LanDiscovery::parse_query(LanDiscovery::query_text(mode, side));
        ASSERT_TRUE(query.has_value());
        EXPECT_EQ(query->mode, mode);
        EXPECT_EQ(query->side, side);
    }
}

TEST(LanDiscovery, AnswersCountOnlyWhenWellFormedAndFromAnotherMachine) {
    struct Case {
        std::string datagram, sender;
        std::optional<std::string> address;
    };
    // The address comes from the sender and only the port from the text, which must be plain
    // digits for 1 to 65535. IPv6 gets brackets, and an IPv4-mapped address is cut down to its
    // dotted form. Loopback senders are refused in each notation, as is a host name.
    const Case cases[] = {
        {"PELLIDOR_ROOM_2 9040", "192.168.1.20", "ws://192.168.1.20:9040"},
        {"PELLIDOR_ROOM_2 1", "10.0.0.2", "ws://10.0.0.2:1"},
        {"PELLIDOR_ROOM_2 65535", "10.0.0.2", "ws://10.0.0.2:65535"},
        {"PELLIDOR_ROOM_2 9040", "fe80::1", "ws://[fe80::1]:9040"},
        {"PELLIDOR_ROOM_2 9040", "::ffff:10.1.2.3", "ws://10.1.2.3:9040"},
        {"PELLIDOR_ROOM_2 0", "10.0.0.2", std::nullopt},
        {"PELLIDOR_ROOM_2 65536", "10.0.0.2", std::nullopt},
        {"PELLIDOR_ROOM_2 99999999999", "10.0.0.2", std::nullopt},
        {"PELLIDOR_ROOM_2 +9040", "10.0.0.2", std::nullopt},
        {"PELLIDOR_ROOM_2 90x40", "10.0.0.2", std::nullopt},
        {"PELLIDOR_ROOM_2 9040 extra", "10.0.0.2", std::nullopt},
        {"PELLIDOR_ROOM_2  9040", "10.0.0.2", std::nullopt},
        {"PELLIDOR_ROOM_2 9040 ", "10.0.0.2", std::nullopt},
        {"PELLIDOR_ROOM_2", "10.0.0.2", std::nullopt},
        {"PELLIDOR_ROOM_1 9040", "10.0.0.2", std::nullopt},
        {"PELLIDOR_ROOM_2 9040", "127.0.0.1", std::nullopt},
        {"PELLIDOR_ROOM_2 9040", "127.3.4.5", std::nullopt},
        {"PELLIDOR_ROOM_2 9040", "::1", std::nullopt},
        {"PELLIDOR_ROOM_2 9040", "::ffff:127.0.0.1", std::nullopt},
        {"PELLIDOR_ROOM_2 9040", "relay.local", std::nullopt},
        {"PELLIDOR_ROOM_2 9040", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanDiscovery::candidate_address(c.datagram, c.sender), c.address)
            << c.datagram << " from " << c.sender;
    }
    EXPECT_EQ(LanDiscovery::parse_offer(LanDiscovery::offer_text(41234)), 41234);
}

// The relay's side over real datagrams on loopback.
class DiscoveryAnswers : public RelayFixture {
  protected:
    qrv::UDPSocket asker{io};

    void SetUp() override {
        // Port 0 lets the system choose; ask() later reads the real one from the relay. It is set
        // before listen(), whose third argument turns announcing on.
        relay.set_discovery_port(0);
        ASSERT_EQ(relay.listen(0, "127.0.0.1", true), qrv::NetError::OK);
        ASSERT_TRUE(relay.is_announcing());
        ASSERT_EQ(asker.bind(0, "127.0.0.1"), qrv::NetError::OK);
    }
    void ask(const std::string& text) {
        ASSERT_EQ(asker.send_to(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                "127.0.0.1", relay.get_discovery_port()),
                  qrv::NetError::OK);
    }
    // Every answer that has arrived; loopback datagrams arrive while they are sent, the short bounded
    // wait only covers a slow scheduler.
    std::vector<std::string> answers(size_t expected) {
        std::vector<std::string> out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        qrv::UDPSocket::Datagram d;
        while (true) {
            // An io_context that ran out of work stays stopped, and poll() would then do nothing
            // until it is restarted.
            if (io.stopped()) io.restart();
            io.poll();
            while (asker.receive(d))
                out.emplace_back(d.data.begin(), d.data.end());
            // With `expected` 0 this leaves after one pass without waiting, yet returns whatever
            // that pass found.
            if (out.size() >= expected || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return out;
    }
    void open_room(const json& changes) {
        Wire host = connect();
        say(host, request("host", changes));
    }
};

TEST_F(DiscoveryAnswers, OnlyFittingWaitingRoomsAreOffered) {
    std::string offer = "PELLIDOR_ROOM_2 " + std::to_string(relay.get_listening_port());
    ask("PELLIDOR_FIND_2");
    relay.step();
    EXPECT_TRUE(answers(0).empty());  // no room at all

    open_room({{"mode", "fields"}});
    ask("PELLIDOR_FIND_2");
    ask("PELLIDOR_FIND_2 fields");
    relay.step();
    // The bare query asks for coop, so only the "fields" query fits the open room.
    EXPECT_EQ(answers(1), std::vector<std::string>{offer});

    open_room({{"mode", "pvp"}, {"team", 0}});
    Wire mate = connect();
    say(mate, request("join", {{"mode", "pvp"}, {"team", 0}}));
    ask("PELLIDOR_FIND_2 0");
    ask("PELLIDOR_FIND_2 2");
    ask("PELLIDOR_FIND_2 1");
    relay.step();
    // Host and mate fill side 0, so the query for it gets nothing, "2" is no query, and only side
    // 1 is offered.
    EXPECT_EQ(answers(1), std::vector<std::string>{offer});
}

TEST_F(DiscoveryAnswers, SixteenQueriesPerFrameTheRestNext) {
    open_room({});
    for (int i = 0; i < 20; ++i)
        ask("PELLIDOR_FIND_2");
    relay.step();
    // 16 of the 20 queries are answered; the other four stay queued until the next step.
    EXPECT_EQ(answers(16).size(), 16u);
    EXPECT_TRUE(answers(0).empty());
    relay.step();
    EXPECT_EQ(answers(4).size(), 4u);
}

TEST_F(DiscoveryAnswers, AStartedRoomIsNotOffered) {
    started_room(2);
    ask("PELLIDOR_FIND_2");
    relay.step();
    EXPECT_TRUE(answers(0).empty());
}

TEST(DiscoveryListen, AnnouncingNeedsTheDiscoveryPort) {
    boost::asio::io_context io;
    // Holding the port on all interfaces makes the relay's own bind to it fail.
    qrv::UDPSocket squatter(io);
    ASSERT_EQ(squatter.bind(0, "*"), qrv::NetError::OK);
    qrv::shell::Relay relay(io);
    relay.set_discovery_port(squatter.get_local_port());
    ASSERT_EQ(relay.listen(0, "127.0.0.1", true), qrv::NetError::OK);
    EXPECT_FALSE(relay.is_announcing());  // listening still works
    qrv::shell::Relay quiet(io);
    quiet.set_discovery_port(0);
    ASSERT_EQ(quiet.listen(0, "127.0.0.1"), qrv::NetError::OK);
    EXPECT_FALSE(quiet.is_announcing());
}

}  // namespace
}  // namespace shell_test
