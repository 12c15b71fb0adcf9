#pragma once
// The datagrams with which games find a relay on the local network: a joining game broadcasts a
// query naming the mode (and in PvP the side), a relay with a fitting waiting room answers with its
// WebSocket port. Class-level only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qrv::shell {

class LanDiscovery {
  public:
    struct Query {
        std::string_view mode;  // one of the relay's mode texts
        int side = -1;          // 0 or 1 in PvP, else -1
        bool operator==(const Query&) const = default;
    };

    LanDiscovery() = delete;

    // "PELLIDOR_FIND_2" for the campaign, followed by " 0" or " 1" in PvP and by " fields" in the trials.
    static std::string query_text(std::string_view mode, int side);
    // The mode and side a query asks for; none for anything else.
    static std::optional<Query> parse_query(std::string_view datagram);

    // "PELLIDOR_ROOM_2" and the relay's WebSocket port.
    static std::string offer_text(uint16_t port);
    // The port an answer names: exactly two parts split at blanks, the token and an integer 1 to 65535.
    static std::optional<uint16_t> parse_offer(std::string_view datagram);
    // The relay address an answer from `sender` stands for ("ws://address:port"), or none when the
    // answer does not count: it is malformed, or the sender is no IP address or is this machine itself
    // (which a joiner always tries first anyway).
    static std::optional<std::string> candidate_address(std::string_view datagram, std::string_view sender);
};

}  // namespace qrv::shell
