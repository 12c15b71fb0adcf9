// Control messages and connection events in any order: the relay must never crash, must answer
// only with well-formed messages (checked by the peer) and must keep its connection limit.
#include <boost/asio/io_context.hpp>
#include <limits>
#include <string>

#include "fuzz/shell_relay_peer.h"
#include "game/shell/core/relay.h"

namespace {

using nlohmann::json;
using shell_fuzz::Wire;

json canned(uint8_t pick, uint8_t arg) {
    static const char* TYPES[] = {"host", "join", "start", "ping"};
    static const char* MODES[] = {"coop", "pvp", "fields"};
    json r = {{"type", TYPES[pick % 4]},
              {"version", 2},
              {"role", arg % 14},
              {"mode", MODES[(pick / 4) % 3]},
              {"team", (arg / 14) % 2},
              {"pvp_bots", (arg & 0x40) != 0},
              {"pvp_rules", 2},
              {"field_rules", 2},
              {"expanded_loadouts", (arg & 0x80) != 0},
              {"release_build", 0},
              {"map", "port"},
              {"field", (pick / 12) % 8}};
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One for the whole process: the relay holds no sockets here, so nothing carries over.
    static boost::asio::io_context io;
    int64_t now = 0;
    qrv::shell::Relay relay(io, [&now] { return now; });
    std::vector<std::shared_ptr<Wire>> wires;
    size_t i = 0;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    // Bounded work per input keeps runs fast; longer sequences add little once limits are reached.
    for (int ops = 0; ops < 40 && i < size; ++ops) {
        uint8_t op = next();
        uint8_t who = next();
        std::shared_ptr<Wire> wire = wires.empty() ? nullptr : wires[who % wires.size()];
        switch (op % 8) {
            case 0: {
                auto w = shell_fuzz::checked_wire();
                relay.accept_peer(std::make_unique<shell_fuzz::Peer>(w));
                wires.push_back(w);
                break;
            }
            case 1:
            case 2: {  // raw text
                size_t length = std::min<size_t>(next(), size - i);
                if (wire) wire->inbox.push_back({std::vector<uint8_t>(data + i, data + i + length), true});
                i += length;
                break;
            }
            case 3:
            case 4: {  // a valid request of some kind
                uint8_t pick = next(), arg = next();
                if (wire) {
                    std::string text = canned(pick, arg).dump();
                    wire->inbox.push_back({std::vector<uint8_t>(text.begin(), text.end()), true});
                }
                break;
            }
            case 5:
                now += int64_t(next()) * 100;
                break;
            case 6:
                if (wire) wire->state = qrv::MessagePeer::State::CLOSED;
                break;
            case 7:
                if (wire) wire->accept_limit = wire->accept_limit == 0 ? std::numeric_limits<size_t>::max() : 0;
                break;
        }
        relay.step();
        shell_fuzz::check(relay.get_connection_count() <= qrv::shell::Relay::MAX_CONNECTIONS);
        for (const qrv::shell::Relay::Room* room : relay.get_waiting_rooms()) {
            shell_fuzz::check(!room->members.empty() && room->members.size() < room->full_size());
        }
    }
    return 0;
}
