#include "engine/net/websocket_peer.h"

// Boost.Beast's HTTP parser trips GCC's -Wmaybe-uninitialized inside Boost when sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <boost/asio/write.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>

#include "engine/net/pump.h"
#include "engine/net/tcp_server.h"

namespace {

using net_test::pump_until;
using qrv::MessagePeer;
using qrv::NetError;
using qrv::PeerMessage;
using qrv::TCPServer;
using qrv::WebSocketPeer;

TEST(WebSocketUrl, ParseTable) {
    struct Case {
        std::string url;
        bool ok;
        bool secure = false;
        std::string host = {};
        uint16_t port = 0;
        std::string target = {};
    };
    const Case cases[] = {
        {"ws://127.0.0.1:9040", true, false, "127.0.0.1", 9040, "/"},
        {"wss://relay.example/pellidor-coop/", true, true, "relay.example", 443, "/pellidor-coop/"},
        {"WS://host/a?b=c#frag", true, false, "host", 80, "/a?b=c"},
        {"ws://host?x", true, false, "host", 80, "/?x"},
        {"ws://[::1]:9040/p", true, false, "::1", 9040, "/p"},
        {"wss://[fe80::1]", true, true, "fe80::1", 443, "/"},
        {"ws://host:0", false},
        {"ws://host:65536", false},
        {"ws://host:", false},
        {"ws://host:90x", false},
        {"ws://:9040", false},
        {"ws://user@host", false},
        {"ws://::1:9040", false},
        {"ws://[::1", false},
        {"ws://[]:1", false},
        {"ws://ho st", false},
        {"http://host", false},
        {"host:9040", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = WebSocketPeer::parse_url(c.url);
        ASSERT_EQ(url.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(url->secure, c.secure);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->target, c.target);
    }
}

// A listener, one accepted server peer and one client peer on loopback.
class WebSocketPair : public ::testing::Test {
  protected:
    boost::asio::io_context io;
    TCPServer server{io};
    std::unique_ptr<WebSocketPeer> accepted;
    std::unique_ptr<WebSocketPeer> client;

    void open(WebSocketPeer::Limits server_limits = {}, WebSocketPeer::Limits client_limits = {}) {
        ASSERT_EQ(server.listen(0, "127.0.0.1"), NetError::OK);
        client = std::make_unique<WebSocketPeer>(io, client_limits);
        ASSERT_EQ(
            client->connect_to_url("ws://127.0.0.1:" + std::to_string(server.get_local_port()) + "/room"),
            NetError::OK);
        EXPECT_EQ(client->get_ready_state(), MessagePeer::State::CONNECTING);
        accepted = std::make_unique<WebSocketPeer>(io, server_limits);
        ASSERT_TRUE(pump_until(io, [&] {
            if (auto socket = server.take_connection()) {
                EXPECT_EQ(accepted->accept_stream(std::move(*socket)), NetError::OK);
            }
            return accepted->get_ready_state() == MessagePeer::State::OPEN &&
                   client->get_ready_state() == MessagePeer::State::OPEN;
        }));
    }

    static std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

    std::vector<PeerMessage> receive(WebSocketPeer& peer, size_t count) {
        std::vector<PeerMessage> out;
        pump_until(io, [&] {
            PeerMessage m;
            while (peer.take_message(m))
                out.push_back(std::move(m));
            return out.size() >= count;
        });
        return out;
    }
};

TEST_F(WebSocketPair, TextAndBinaryMessagesKeepTheirKindOrderAndBytes) {
    open();
    std::vector<uint8_t> big(100000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31);
    ASSERT_EQ(client->send_text("{\"type\":\"ping\"}"), NetError::OK);
    ASSERT_EQ(client->send_binary(big), NetError::OK);
    ASSERT_EQ(client->send_binary({}), NetError::OK);
    ASSERT_EQ(accepted->send_binary(bytes(std::string_view("\x02\x00xy", 4))), NetError::OK);

    auto got = receive(*accepted, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].text);
    EXPECT_EQ(got[0].to_vector(), bytes("{\"type\":\"ping\"}"));
    EXPECT_FALSE(got[1].text);
    EXPECT_EQ(got[1].to_vector(), big);
    EXPECT_FALSE(got[2].text);
    EXPECT_TRUE(got[2].empty());
    auto back = receive(*client, 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].to_vector(), bytes(std::string_view("\x02\x00xy", 4)));
}

TEST_F(WebSocketPair, AMessageOverTheReceiveLimitClosesTheConnection) {
    WebSocketPeer::Limits small;
    small.inbound_message_max = 1000;
    open(small);
    ASSERT_EQ(client->send_binary(std::vector<uint8_t>(1000, 7)), NetError::OK);
    EXPECT_EQ(receive(*accepted, 1).size(), 1u);
    ASSERT_EQ(client->send_binary(std::vector<uint8_t>(1001, 7)), NetError::OK);
    ASSERT_TRUE(pump_until(io, [&] { return accepted->get_ready_state() == MessagePeer::State::CLOSED; }));
    EXPECT_FALSE(accepted->get_error_text().empty());
    EXPECT_EQ(accepted->get_available_message_count(), 0u);
    ASSERT_TRUE(pump_until(io, [&] { return client->get_ready_state() == MessagePeer::State::CLOSED; }));
}

TEST_F(WebSocketPair, OutboundQueueIsBoundedByFramesAndBytes) {
    WebSocketPeer::Limits limits;
    limits.max_queued_messages = 3;
    limits.outbound_bytes_max = 1000;
    open(limits);
    // Nothing is written until the io_context runs, so everything queued stays counted.
    EXPECT_EQ(accepted->send_binary(std::vector<uint8_t>(1001)), NetError::TOO_LARGE);
    EXPECT_EQ(accepted->send_binary(std::vector<uint8_t>(600)), NetError::OK);
    EXPECT_EQ(accepted->send_binary(std::vector<uint8_t>(401)), NetError::QUEUE_FULL);
    EXPECT_EQ(accepted->send_binary(std::vector<uint8_t>(400)), NetError::OK);
    EXPECT_EQ(accepted->get_outbound_buffered_amount(), 1000u);
    EXPECT_EQ(accepted->send_binary({}), NetError::OK);
    EXPECT_EQ(accepted->send_binary({}), NetError::QUEUE_FULL);  // three frames queued
    EXPECT_EQ(accepted->get_outbound_queued_count(), 3u);
    EXPECT_EQ(receive(*client, 3).size(), 3u);
    EXPECT_EQ(accepted->get_outbound_buffered_amount(), 0u);
    EXPECT_EQ(accepted->get_outbound_queued_count(), 0u);
}

TEST_F(WebSocketPair, AQueuedMessageTakenBackMakesRoomButTheOneOnItsWayOutStays) {
    WebSocketPeer::Limits limits;
    limits.max_queued_messages = 3;
    open(limits);
    for (uint8_t i = 1; i <= 3; ++i)
        ASSERT_EQ(accepted->send_binary(std::vector<uint8_t>{i, 0}), NetError::OK);
    ASSERT_EQ(accepted->send_binary(std::vector<uint8_t>{9}), NetError::QUEUE_FULL);
    auto any = [](const std::vector<uint8_t>&, bool) { return true; };
    auto text_only = [](const std::vector<uint8_t>&, bool text) { return text; };
    EXPECT_FALSE(accepted->drop_oldest_queued(text_only));
    // The first is already being written: the second is the oldest that can be taken back.
    EXPECT_TRUE(accepted->drop_oldest_queued(any));
    EXPECT_EQ(accepted->get_outbound_queued_count(), 2u);
    EXPECT_EQ(accepted->get_outbound_buffered_amount(), 4u);
    ASSERT_EQ(accepted->send_binary(std::vector<uint8_t>{9}), NetError::OK);
    auto got = receive(*client, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].to_vector(), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(got[1].to_vector(), (std::vector<uint8_t>{3, 0}));
    EXPECT_EQ(got[2].to_vector(), (std::vector<uint8_t>{9}));
}

TEST_F(WebSocketPair, AFullInboundQueuePausesReadingWithoutLosingMessages) {
    WebSocketPeer::Limits limits;
    limits.max_queued_messages = 4;
    open(limits);
    for (uint8_t i = 0; i < 20; ++i)
        ASSERT_EQ(client->send_binary(std::vector<uint8_t>{i}), NetError::OK);
    pump_until(io, [&] { return accepted->get_available_message_count() >= 4; });
    for (int i = 0; i < 20; ++i)
        io.poll();
    EXPECT_EQ(accepted->get_available_message_count(), 4u);
    auto got = receive(*accepted, 20);
    ASSERT_EQ(got.size(), 20u);
    for (uint8_t i = 0; i < 20; ++i)
        EXPECT_EQ(got[i].to_vector(), std::vector<uint8_t>{i});
}

TEST_F(WebSocketPair, CloseNowIsImmediateAndTheOtherSideNotices) {
    open();
    client->close_now();
    EXPECT_EQ(client->get_ready_state(), MessagePeer::State::CLOSED);
    EXPECT_EQ(client->send_text("late"), NetError::UNAVAILABLE);
    ASSERT_TRUE(pump_until(io, [&] { return accepted->get_ready_state() == MessagePeer::State::CLOSED; }));
    EXPECT_EQ(accepted->send_text("late"), NetError::UNAVAILABLE);
}

// A poller skips peers without the mark, so a missed mark would stall a connection for good.
TEST_F(WebSocketPair, TheActivityMarkShowsArrivalsAndTheCloseButNotOwnSends) {
    open();
    EXPECT_TRUE(accepted->has_activity());  // opened
    accepted->clear_activity();

    ASSERT_EQ(accepted->send_binary(std::vector<uint8_t>(20000, 3)), NetError::OK);
    EXPECT_EQ(receive(*client, 1).size(), 1u);
    ASSERT_TRUE(pump_until(io, [&] { return accepted->get_outbound_buffered_amount() == 0; }));
    EXPECT_FALSE(accepted->has_activity());  // a finished send is no news

    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(client->send_text("{}"), NetError::OK);
        ASSERT_TRUE(pump_until(io, [&] { return accepted->has_activity(); }));
        EXPECT_EQ(accepted->get_available_message_count(), 1u);
        accepted->clear_activity();
        PeerMessage m;
        EXPECT_TRUE(accepted->take_message(m));
    }

    client->close_now();
    ASSERT_TRUE(pump_until(io, [&] { return accepted->has_activity(); }));
    EXPECT_EQ(accepted->get_ready_state(), MessagePeer::State::CLOSED);
}

TEST_F(WebSocketPair, ADroppedPeerWithPendingWorkIsSafe) {
    open();
    ASSERT_EQ(client->send_binary(std::vector<uint8_t>(50000, 1)), NetError::OK);
    client.reset();  // handlers still pending on the io_context
    accepted.reset();
    for (int i = 0; i < 10; ++i)
        io.poll();
}

TEST(WebSocketPeer, FailuresToConnectEndClosed) {
    boost::asio::io_context io;
    TCPServer probe(io);
    ASSERT_EQ(probe.listen(0, "127.0.0.1"), NetError::OK);
    uint16_t free_port = probe.get_local_port();
    probe.stop();  // nobody listens there now

    WebSocketPeer refused(io);
    ASSERT_EQ(refused.connect_to_url("ws://127.0.0.1:" + std::to_string(free_port)), NetError::OK);
    ASSERT_TRUE(pump_until(io, [&] { return refused.get_ready_state() == MessagePeer::State::CLOSED; }));
    EXPECT_NE(refused.get_error_text().find("connect"), std::string::npos);

    WebSocketPeer malformed(io);
    EXPECT_EQ(malformed.connect_to_url("tcp://nowhere"), NetError::INVALID_PARAMETER);
    EXPECT_EQ(malformed.get_ready_state(), MessagePeer::State::CLOSED);
    EXPECT_EQ(malformed.send_text("x"), NetError::UNAVAILABLE);

    // A server that speaks no WebSocket: the handshake fails and the peer closes.
    TCPServer mute(io);
    ASSERT_EQ(mute.listen(0, "127.0.0.1"), NetError::OK);
    WebSocketPeer client(io);
    ASSERT_EQ(client.connect_to_url("ws://127.0.0.1:" + std::to_string(mute.get_local_port())), NetError::OK);
    std::optional<boost::asio::ip::tcp::socket> raw;
    ASSERT_TRUE(pump_until(io, [&] {
        if (!raw) raw = mute.take_connection();
        return raw.has_value();
    }));
    const char reply[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    boost::asio::write(*raw, boost::asio::buffer(reply, sizeof reply - 1));
    ASSERT_TRUE(pump_until(io, [&] { return client.get_ready_state() == MessagePeer::State::CLOSED; }));
    EXPECT_NE(client.get_error_text().find("handshake"), std::string::npos);
}

// A server that sends its close and then neither answers nor lets the connection go: the closing
// handshake would wait for it forever, so its time limit ends the connection.
TEST(WebSocketPeer, AClosingHandshakeThatNeverEndsIsCutOffAtItsLimit) {
    namespace websocket = boost::beast::websocket;
    using tcp = boost::asio::ip::tcp;
    boost::asio::io_context io;
    boost::asio::io_context server_io;  // polled only until the close has gone out
    tcp::acceptor acceptor(server_io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    websocket::stream<tcp::socket> server(server_io);
    bool accepted = false;
    acceptor.async_accept(server.next_layer(), [&](boost::system::error_code ec) {
        ASSERT_FALSE(ec);
        server.async_accept([&](boost::system::error_code ec2) { accepted = !ec2; });
    });

    WebSocketPeer::Limits limits;
    limits.handshake_timeout = std::chrono::milliseconds(200);
    WebSocketPeer client(io, limits);
    ASSERT_EQ(client.connect_to_url("ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port())),
              NetError::OK);
    ASSERT_TRUE(pump_until(io, [&] {
        server_io.poll();
        return accepted && client.get_ready_state() == MessagePeer::State::OPEN;
    }));
    // An unmasked close frame with code 1000, written under the server stream's feet.
    const uint8_t close_frame[] = {0x88, 0x02, 0x03, 0xe8};
    boost::asio::write(server.next_layer(), boost::asio::buffer(close_frame));
    EXPECT_TRUE(pump_until(io, [&] { return client.get_ready_state() == MessagePeer::State::CLOSED; }))
        << "still open";
}

}  // namespace
