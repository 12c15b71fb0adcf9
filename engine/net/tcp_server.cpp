#include "engine/net/tcp_server.h"

#include "engine/net/ip_address.h"

namespace qrv {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

TCPServer::TCPServer(asio::io_context& io) : io_(io), acceptor_(io) {}

TCPServer::~TCPServer() {
    stop();
}

NetError TCPServer::listen(uint16_t port, std::string_view bind_address) {
    if (acceptor_.is_open()) return NetError::UNAVAILABLE;
    std::optional<asio::ip::address> address = parse_bind_address(bind_address);
    if (!address) return NetError::INVALID_PARAMETER;
    tcp::endpoint endpoint(*address, port);
    boost::system::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    if (ec) return NetError::CANT_OPEN;
#ifdef _WIN32
    // On Windows SO_REUSEADDR would let a second listener take a port another one holds (and the
    // "a relay is already there" path would never run); exclusive use refuses that, and Windows lets
    // a restarted listener bind past TIME_WAIT anyway.
    using exclusive_address_use = asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
    acceptor_.set_option(exclusive_address_use(true), ec);
#else
    // Lets a restarted relay bind while old connections linger in TIME_WAIT; it does not let two
    // listeners share a port.
    acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
    acceptor_.non_blocking(true, ec);
    acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        return NetError::CANT_BIND;
    }
    arm_wait();
    return NetError::OK;
}

uint16_t TCPServer::get_local_port() const {
    boost::system::error_code ec;
    tcp::endpoint endpoint = acceptor_.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

std::optional<tcp::socket> TCPServer::take_connection() {
    // While the readiness wait is pending nothing has arrived: no system call needed.
    if (!acceptor_.is_open() || *waiting_) return std::nullopt;
    tcp::socket socket(io_);
    boost::system::error_code ec;
    acceptor_.accept(socket, ec);
    if (ec) {
        // would_block, or a connection that was reset before it was taken: wait for the next one.
        arm_wait();
        return std::nullopt;
    }
    return socket;
}

void TCPServer::stop() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
}

void TCPServer::arm_wait() {
    if (*waiting_ || !acceptor_.is_open()) return;
    *waiting_ = true;
    acceptor_.async_wait(tcp::acceptor::wait_read,
                         [waiting = waiting_](const boost::system::error_code&) { *waiting = false; });
}

}  // namespace qrv
