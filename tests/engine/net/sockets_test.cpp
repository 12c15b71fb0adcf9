#include <gtest/gtest.h>

#include "engine/net/pump.h"
#include "engine/net/tcp_server.h"
#include "engine/net/udp_socket.h"

namespace {

using qrv::NetError;
using qrv::TCPServer;
using qrv::UDPSocket;

std::span<const uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(TCPServer, ListenRefusesBadAddressesAndTakenPorts) {
    boost::asio::io_context io;
    TCPServer first(io), second(io), bad(io);
    EXPECT_EQ(bad.listen(0, "not an address"), NetError::INVALID_PARAMETER);
    EXPECT_FALSE(bad.is_listening());
    ASSERT_EQ(first.listen(0, "127.0.0.1"), NetError::OK);
    EXPECT_NE(first.get_local_port(), 0);
    EXPECT_EQ(second.listen(first.get_local_port(), "127.0.0.1"), NetError::CANT_BIND);
    EXPECT_EQ(first.listen(0, "127.0.0.1"), NetError::UNAVAILABLE);
    EXPECT_FALSE(first.take_connection().has_value());  // nothing waits: returns at once
}

TEST(TCPServer, WaitingConnectionsAreTakenOneByOne) {
    boost::asio::io_context io;
    TCPServer server(io);
    ASSERT_EQ(server.listen(0, "127.0.0.1"), NetError::OK);
    boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                            server.get_local_port());
    boost::asio::ip::tcp::socket a(io), b(io);
    a.connect(endpoint);
    b.connect(endpoint);
    int taken = 0;
    ASSERT_TRUE(net_test::pump_until(io, [&] {
        while (server.take_connection())
            ++taken;
        return taken == 2;
    }));
}

TEST(UDPSocket, DatagramsCarryTheSendersAddressAndPort) {
    boost::asio::io_context io;
    UDPSocket a(io), b(io);
    ASSERT_EQ(a.bind(0, "127.0.0.1"), NetError::OK);
    ASSERT_EQ(b.bind(0, "127.0.0.1"), NetError::OK);
    EXPECT_EQ(a.set_broadcast_enabled(true), NetError::OK);
    UDPSocket::Datagram d;
    EXPECT_FALSE(b.receive(d));
    ASSERT_EQ(a.send_to(bytes("PELLIDOR"), "127.0.0.1", b.get_local_port()), NetError::OK);
    ASSERT_TRUE(net_test::pump_until(io, [&] { return b.receive(d); }));
    EXPECT_EQ(std::string(d.data.begin(), d.data.end()), "PELLIDOR");
    EXPECT_EQ(d.address, "127.0.0.1");
    EXPECT_EQ(d.port, a.get_local_port());
    ASSERT_EQ(b.send_to(bytes("back"), d.address, d.port), NetError::OK);
    ASSERT_TRUE(net_test::pump_until(io, [&] { return a.receive(d); }));
    EXPECT_EQ(std::string(d.data.begin(), d.data.end()), "back");
}

TEST(UDPSocket, MisuseFailsWithACode) {
    boost::asio::io_context io;
    UDPSocket unbound(io), taken(io), bound(io);
    EXPECT_EQ(unbound.send_to(bytes("x"), "127.0.0.1", 9), NetError::UNAVAILABLE);
    EXPECT_EQ(unbound.set_broadcast_enabled(true), NetError::UNAVAILABLE);
    ASSERT_EQ(bound.bind(0, "127.0.0.1"), NetError::OK);
    EXPECT_EQ(taken.bind(bound.get_local_port(), "127.0.0.1"), NetError::CANT_BIND);
    EXPECT_EQ(bound.send_to(bytes("x"), "nowhere", 9), NetError::INVALID_PARAMETER);
    EXPECT_EQ(bound.send_to(bytes("x"), "127.0.0.1", 0), NetError::INVALID_PARAMETER);
    EXPECT_EQ(unbound.bind(0, "999.1.1.1"), NetError::INVALID_PARAMETER);
}

}  // namespace
