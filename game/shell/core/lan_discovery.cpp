/*
 * Builds and reads the two datagrams of the local-network search and turns an accepted answer into
 * an address to connect to. The asking side sends query_text, which the relay reads with
 * parse_query; the relay answers with offer_text, which the asker reads through candidate_address
 * and, inside it, parse_offer. The functions keep no state, and text that does not match exactly
 * yields nothing.
 */
#include "game/shell/core/lan_discovery.h"

#include <boost/asio/ip/address.hpp>

#include "game/shell/core/relay.h"

namespace qrv::shell {

std::string LanDiscovery::query_text(std::string_view mode, int side) {
    std::string out(Relay::DISCOVER);
    if (mode == Relay::PVP_MODE) {
        out += side == 1 ? " 1" : " 0";
    } else if (mode == Relay::FIELD_MODE) {
        out += " fields";
    }
    return out;
}

std::optional<LanDiscovery::Query> LanDiscovery::parse_query(std::string_view datagram) {
    // A datagram shorter than the token is cut to its own length and fails the comparison, so the
    // second substr starts inside the text or right at its end.
    if (datagram.substr(0, Relay::DISCOVER.size()) != Relay::DISCOVER) return std::nullopt;
    std::string_view rest = datagram.substr(Relay::DISCOVER.size());
    if (rest.empty()) return Query{Relay::COOP_MODE, -1};
    if (rest == " 0") return Query{Relay::PVP_MODE, 0};
    if (rest == " 1") return Query{Relay::PVP_MODE, 1};
    if (rest == " fields") return Query{Relay::FIELD_MODE, -1};
    return std::nullopt;
}

std::string LanDiscovery::offer_text(uint16_t port) {
    return std::string(Relay::OFFER) + " " + std::to_string(port);
}

std::optional<uint16_t> LanDiscovery::parse_offer(std::string_view datagram) {
    size_t blank = datagram.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::string_view token = datagram.substr(0, blank);
    std::string_view port_text = datagram.substr(blank + 1);
    // A second blank, even a trailing one, makes a third part.
    if (token != Relay::OFFER || port_text.empty() || port_text.find(' ') != std::string_view::npos) {
        return std::nullopt;
    }
    // Ten digits cannot overflow the 64-bit sum. Leading zeros count towards the ten: "0000008080"
    // reads as 8080, and one more zero gets the answer refused.
    if (port_text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : port_text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value < 1 || value > 65535) return std::nullopt;
    return uint16_t(value);
}

std::optional<std::string> LanDiscovery::candidate_address(std::string_view datagram,
                                                           std::string_view sender) {
    std::optional<uint16_t> port = parse_offer(datagram);
    if (!port) return std::nullopt;
    boost::system::error_code ec;
    boost::asio::ip::address address = boost::asio::ip::make_address(std::string(sender), ec);
    if (ec) return std::nullopt;
    // An IPv4 sender may appear as a mapped IPv6 address. Unwrapping it first lets the loopback
    // test see the IPv4 form and keeps brackets out of the URL.
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
    }
    if (address.is_loopback() || sender.substr(0, 4) == "127.") return std::nullopt;
    std::string out = "ws://";
    if (address.is_v6()) {
        out += '[';
        out += address.to_string();
        out += ']';
    } else {
        out += address.to_string();
    }
    out += ':';
    out += std::to_string(*port);
    return out;
}

}  // namespace qrv::shell
