#pragma once
// A WebSocket connection, either accepted by a server or opened to a ws:// or wss:// address.
// Non-blocking: every socket operation runs on the io_context that its owner polls once per frame,
// so the peer never blocks and never starts a thread of its own. Received messages wait in a bounded
// queue (reading pauses while it is full, so a flooding peer is slowed down by TCP itself); outbound
// messages wait in a queue bounded by frames and bytes.
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/message_peer.h"

namespace qrv {

class WebSocketPeer final : public MessagePeer {
  public:
    struct Limits {
        size_t inbound_message_max = 1 << 20;  // a longer message closes the connection
        size_t outbound_bytes_max = 4 << 20;   // bytes of messages waiting to be sent
        size_t max_queued_messages = 64;       // messages waiting, in each direction
        // Longest the opening or the closing handshake may take; zero: no limit. Without one, a
        // remote that sends its close and then keeps the connection open leaves the peer open.
        std::chrono::milliseconds handshake_timeout{0};
    };

    struct TlsOptions {
        // PEM file of trusted certificates; empty uses the system's trust store. The peer's
        // certificate and host name are always verified.
        std::string ca_file;
    };

    struct Url {
        bool secure = false;
        std::string host;  // without brackets for IPv6
        uint16_t port = 0;
        std::string target;  // path and query, at least "/"
    };
    // "ws://host[:port][/path]" or "wss://…"; the default ports are 80 and 443.
    static std::optional<Url> parse_url(std::string_view url);

    explicit WebSocketPeer(boost::asio::io_context& io);
    WebSocketPeer(boost::asio::io_context& io, Limits limits);
    ~WebSocketPeer() override;
    WebSocketPeer(const WebSocketPeer&) = delete;
    WebSocketPeer& operator=(const WebSocketPeer&) = delete;

    // Server side: takes a freshly accepted TCP connection and starts the WebSocket handshake.
    NetError accept_stream(boost::asio::ip::tcp::socket socket);
    // Client side: starts resolving, connecting, the TLS handshake (wss) and the WebSocket handshake.
    NetError connect_to_url(std::string_view url, const TlsOptions& tls = {});

    State get_ready_state() const override;
    bool take_message(PeerMessage& out) override;
    size_t get_available_message_count() const override;
    NetError send(SharedBytes bytes, bool text) override;
    size_t get_outbound_buffered_amount() const override;
    size_t get_outbound_queued_count() const override;
    void close_now() override;
    bool drop_oldest_queued(const std::function<bool(const std::vector<uint8_t>&, bool)>& droppable) override;

    const Limits& get_limits() const { return limits_; }
    // Why the connection closed ("" while it has not), and the close code the other side sent
    // (-1 when it sent none).
    std::string get_error_text() const;
    int get_close_code() const;
    // Sets the kernel's receive buffer before connecting (tests use a small one to build backlog).
    void set_socket_receive_buffer(int bytes) { receive_buffer_ = bytes; }

    struct Impl;

  private:
    boost::asio::io_context& io_;
    Limits limits_;
    int receive_buffer_ = 0;
    std::shared_ptr<Impl> impl_;
};

}  // namespace qrv
