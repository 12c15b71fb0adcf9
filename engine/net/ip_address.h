#pragma once
// Parsing of the IP literals that sockets are bound to and that datagrams come from.
#include <boost/asio/ip/address.hpp>
#include <optional>
#include <string_view>

namespace qrv {

// An IPv4 or IPv6 literal; "*" (and "") mean every IPv4 interface.
inline std::optional<boost::asio::ip::address> parse_bind_address(std::string_view text) {
    if (text.empty() || text == "*") return boost::asio::ip::address(boost::asio::ip::address_v4::any());
    boost::system::error_code ec;
    boost::asio::ip::address address = boost::asio::ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    return address;
}

inline bool is_ip_address(std::string_view text) {
    boost::system::error_code ec;
    boost::asio::ip::make_address(std::string(text), ec);
    return !ec;
}

}  // namespace qrv
