/*
 * Sends and receives datagrams on a non-blocking socket and tracks readiness with one flag. bind
 * opens the socket and arms a wait. When the io_context runs that wait's handler, the flag clears
 * and receive may read. receive takes one datagram per call until a read fails, which arms the
 * wait again.
 */
#include "engine/net/udp_socket.h"

#include "engine/net/ip_address.h"

namespace qrv {

namespace asio = boost::asio;
using udp = asio::ip::udp;

UDPSocket::UDPSocket(asio::io_context& io) : socket_(io), buffer_(MAX_DATAGRAM) {}

UDPSocket::~UDPSocket() {
    close();
}

NetError UDPSocket::bind(uint16_t port, std::string_view bind_address) {
    if (socket_.is_open()) return NetError::UNAVAILABLE;
    std::optional<asio::ip::address> address = parse_bind_address(bind_address);
    if (!address) return NetError::INVALID_PARAMETER;
    udp::endpoint endpoint(*address, port);
    boost::system::error_code ec;
    socket_.open(endpoint.protocol(), ec);
    if (ec) return NetError::CANT_OPEN;
    socket_.non_blocking(true, ec);
    socket_.bind(endpoint, ec);
    if (ec) {
        // Closing after a failed bind lets is_bound report false and bind be called again.
        boost::system::error_code ignored;
        socket_.close(ignored);
        return NetError::CANT_BIND;
    }
    arm_wait();
    return NetError::OK;
}

uint16_t UDPSocket::get_local_port() const {
    boost::system::error_code ec;
    udp::endpoint endpoint = socket_.local_endpoint(ec);
    // 0 means that there is no local port to report, as before bind or after close.
    return ec ? 0 : endpoint.port();
}

NetError UDPSocket::set_broadcast_enabled(bool enabled) {
    if (!socket_.is_open()) return NetError::UNAVAILABLE;
    boost::system::error_code ec;
    socket_.set_option(asio::socket_base::broadcast(enabled), ec);
    return ec ? NetError::CANT_OPEN : NetError::OK;
}

NetError UDPSocket::send_to(std::span<const uint8_t> bytes, std::string_view address, uint16_t port) {
    if (!socket_.is_open()) return NetError::UNAVAILABLE;
    boost::system::error_code ec;
    // Only IP literals parse here; host names are not looked up.
    asio::ip::address target = asio::ip::make_address(std::string(address), ec);
    if (ec || port == 0) return NetError::INVALID_PARAMETER;
    socket_.send_to(asio::buffer(bytes.data(), bytes.size()), udp::endpoint(target, port), 0, ec);
    // The system's send buffer has no room: this datagram was not sent, and a later call may
    // succeed.
    if (ec == asio::error::would_block) return NetError::QUEUE_FULL;
    return ec ? NetError::UNAVAILABLE : NetError::OK;
}

bool UDPSocket::receive(Datagram& out) {
    // While the readiness wait is pending nothing has arrived: no system call needed.
    if (!socket_.is_open() || *waiting_) return false;
    udp::endpoint sender;
    boost::system::error_code ec;
    size_t size = socket_.receive_from(asio::buffer(buffer_), sender, 0, ec);
    // Running dry (would_block) ends up here like other errors. Without a new wait, a loop
    // sleeping in the io_context would not wake for the next datagram.
    if (ec) {
        arm_wait();
        return false;
    }
    // An empty datagram is still a success: data is empty and the call returns true.
    out.data.assign(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(size));
    asio::ip::address address = sender.address();
    // A query over an IPv6 socket from an IPv4 host shows as ::ffff:a.b.c.d; answer it in IPv4 form.
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    out.address = address.to_string();
    out.port = sender.port();
    return true;
}

void UDPSocket::close() {
    boost::system::error_code ignored;
    // The pending wait completes as aborted and clears the flag through its own reference.
    socket_.close(ignored);
}

void UDPSocket::arm_wait() {
    if (*waiting_ || !socket_.is_open()) return;
    *waiting_ = true;
    socket_.async_wait(udp::socket::wait_read,
                       [waiting = waiting_](const boost::system::error_code&) { *waiting = false; });
}

}  // namespace qrv
