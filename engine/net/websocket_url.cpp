// WebSocketPeer's address parsing, shared by the desktop's peer and the browser's.
#include <charconv>

#include "engine/net/websocket_peer.h"

namespace qrv {
namespace {

bool iequals_prefix(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::optional<uint16_t> parse_port(std::string_view text) {
    // Five digits cap the value at 99999, so it can't overflow; "00080" still reads as 80, while
    // "000080" is refused.
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "80a" parses as 80 but stops one short of the
    // end.
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
        return std::nullopt;
    return uint16_t(value);
}

}  // namespace

std::optional<WebSocketPeer::Url> WebSocketPeer::parse_url(std::string_view url) {
    Url out;
    if (iequals_prefix(url, "wss://")) {
        out.secure = true;
        url.remove_prefix(6);
    } else if (iequals_prefix(url, "ws://")) {
        url.remove_prefix(5);
    } else {
        return std::nullopt;
    }
    // With none of these characters present, the authority is the whole remainder and `rest` stays
    // empty.
    size_t authority_end = url.find_first_of("/?#");
    std::string_view authority = url.substr(0, authority_end);
    std::string_view rest =
        authority_end == std::string_view::npos ? std::string_view() : url.substr(authority_end);
    if (size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    // An '@' would mark user information, which Url has no field for.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view host;
    std::string_view port_text;
    if (authority.front() == '[') {
        size_t close = authority.find(']');
        // A bracket closing at index 1 is "[]", an empty host.
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port_text = after.substr(1);
            // A colon must be followed by a port here, because an empty port_text later means the
            // default port.
            if (port_text.empty()) return std::nullopt;
        }
    } else {
        size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            // A second colon means an IPv6 address without brackets, where host and port can't be
            // told apart.
            if (authority.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
            port_text = authority.substr(colon + 1);
            if (port_text.empty()) return std::nullopt;
            host = authority.substr(0, colon);
        } else {
            host = authority;
        }
    }
    if (host.empty()) return std::nullopt;
    for (char c : host) {
        if (c <= ' ' || c == '/' || c == '\\' || c == 0x7f) return std::nullopt;
    }
    out.host = std::string(host);
    if (!port_text.empty()) {
        auto port = parse_port(port_text);
        if (!port) return std::nullopt;
        out.port = *port;
    } else {
        out.port = out.secure ? 443 : 80;
    }
    if (rest.empty()) {
        out.target = "/";
    } else if (rest.front() == '?') {
        out.target = "/" + std::string(rest);
    } else {
        out.target = std::string(rest);
    }
    return out;
}

}  // namespace qrv
