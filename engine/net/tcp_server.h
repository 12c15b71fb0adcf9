#pragma once
// A TCP listener polled from the main loop: take_connection never blocks. While nothing waits it
// keeps one readiness wait on its io_context, so a loop that sleeps in the io_context wakes up as
// soon as a connection arrives.
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/net/net_error.h"

namespace qrv {

class TCPServer {
  public:
    explicit TCPServer(boost::asio::io_context& io);
    ~TCPServer();
    TCPServer(const TCPServer&) = delete;
    TCPServer& operator=(const TCPServer&) = delete;

    // bind_address is an IP literal, or "*" for every interface. Port 0 takes any free port.
    NetError listen(uint16_t port, std::string_view bind_address = "*");
    bool is_listening() const { return acceptor_.is_open(); }
    uint16_t get_local_port() const;
    // The next connection waiting in the kernel's queue, or none. Arrivals are noticed when the
    // io_context runs, as with every other socket event.
    std::optional<boost::asio::ip::tcp::socket> take_connection();
    void stop();

  private:
    void arm_wait();

    boost::asio::io_context& io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    // Shared with the pending wait's handler, which may run after this object is gone.
    std::shared_ptr<bool> waiting_ = std::make_shared<bool>(false);
};

}  // namespace qrv
