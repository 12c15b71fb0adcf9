#pragma once
// A UDP socket polled from the main loop: receive never blocks and reports the sender's address and
// port; broadcasting can be switched on. While nothing waits it keeps one readiness wait on its
// io_context, so a loop that sleeps in the io_context wakes up when a datagram arrives.
#include <boost/asio/ip/udp.hpp>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/net_error.h"

namespace qrv {

class UDPSocket {
  public:
    struct Datagram {
        std::vector<uint8_t> data;
        std::string address;  // the sender's IP address as text
        uint16_t port = 0;    // the sender's port
    };
    // Longer datagrams are cut to this size.
    static constexpr size_t MAX_DATAGRAM = 2048;

    explicit UDPSocket(boost::asio::io_context& io);
    ~UDPSocket();
    UDPSocket(const UDPSocket&) = delete;
    UDPSocket& operator=(const UDPSocket&) = delete;

    // bind_address is an IP literal, or "*" for every interface. Port 0 takes any free port.
    NetError bind(uint16_t port, std::string_view bind_address = "*");
    bool is_bound() const { return socket_.is_open(); }
    uint16_t get_local_port() const;
    NetError set_broadcast_enabled(bool enabled);
    NetError send_to(std::span<const uint8_t> bytes, std::string_view address, uint16_t port);
    // Takes the next waiting datagram; false when none waits. Arrivals are noticed when the io_context
    // runs, as with every other socket event.
    bool receive(Datagram& out);
    void close();

  private:
    void arm_wait();

    boost::asio::ip::udp::socket socket_;
    std::shared_ptr<bool> waiting_ = std::make_shared<bool>(false);
    std::vector<uint8_t> buffer_;
};

}  // namespace qrv
