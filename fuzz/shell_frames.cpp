// Game frames from every seat of a started room: each forwarded frame must be the kind, the sender's
// seat and the rest of the frame unchanged, and only the allowed kinds may pass.
#include <boost/asio/io_context.hpp>
#include <cstring>
#include <string>

#include "fuzz/shell_relay_peer.h"
#include "game/shell/core/relay.h"

namespace {

using nlohmann::json;
using shell_fuzz::check;
using shell_fuzz::Wire;

void say(std::shared_ptr<Wire>& wire, const json& message) {
    std::string text = message.dump();
    wire->inbox.push_back({std::vector<uint8_t>(text.begin(), text.end()), true});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // One for the whole process: the relay holds no sockets here, so nothing carries over.
    static boost::asio::io_context io;
    int64_t now = 0;
    qrv::shell::Relay relay(io, [&now] { return now; });
    std::vector<std::shared_ptr<Wire>> wires;
    bool pvp = data[0] & 1;
    int members = pvp ? 4 : 3;
    for (int seat = 0; seat < members; ++seat) {
        auto w = shell_fuzz::checked_wire(false);  // the control fuzzer checks control messages
        relay.accept_peer(std::make_unique<shell_fuzz::Peer>(w));
        wires.push_back(w);
        say(w, {{"type", seat == 0 ? "host" : "join"},
                {"version", 2},
                {"role", 0},
                {"mode", pvp ? "pvp" : "coop"},
                {"team", seat % 2},
                {"pvp_rules", 2}});
    }
    relay.step();  // host first, then the joiners, in the order they connected
    size_t i = 1;
    // Bounded work per input keeps runs fast; longer sequences add little once limits are reached.
    for (int op = 0; op < 32 && i + 2 <= size; ++op) {
        uint8_t control = data[i++];
        uint8_t length_byte = data[i++];
        int seat = control % members;
        std::shared_ptr<Wire>& sender = wires[size_t(seat)];
        if (control & 0x80) {
            // A frame at one of the size limits, of the kind the next byte names.
            static constexpr size_t LIMITS[] = {
                0, 1, 255, 256, 257, qrv::shell::Relay::MAX_FRAME, qrv::shell::Relay::MAX_FRAME + 1};
            size_t length = LIMITS[length_byte % std::size(LIMITS)];
            std::vector<uint8_t> frame(length, 0x61);
            if (!frame.empty()) frame[0] = i < size ? data[i] : 2;
            sender->inbox.push_back({std::move(frame), false});
        } else {
            size_t length = std::min<size_t>(length_byte, size - i);
            // Spare bytes before the frame, as the WebSocket peer leaves them.
            size_t headroom = (control >> 3) & 3;
            qrv::PeerMessage message(std::vector<uint8_t>(headroom, 0xEE), false);
            message.storage.insert(message.storage.end(), data + i, data + i + length);
            message.offset = headroom;
            sender->inbox.push_back(std::move(message));
            i += length;
        }
        if (control & 0x40) wires[size_t((control >> 2) % members)]->buffered = size_t(length_byte) << 10;
        if (control & 0x20) now += 10;
        std::vector<uint8_t> sent = sender->inbox.back().to_vector();
        for (auto& w : wires)
            w->take_frames();
        relay.step();
        for (int receiver = 0; receiver < members; ++receiver) {
            for (const auto& out : wires[size_t(receiver)]->take_frames()) {
                check(out.size() == sent.size() + 1 && out[0] == sent[0] && out[1] == uint8_t(seat));
                check(sent.size() <= 1 || std::memcmp(sent.data() + 1, out.data() + 2, sent.size() - 1) == 0);
                bool from_host = seat == 0;
                check(from_host ? (out[0] == 2 || out[0] == 5) : (out[0] == 1 || out[0] == 3 || out[0] == 4));
                check(from_host ? receiver != 0 : receiver == 0);
                check(from_host || sent.size() <= 256);
            }
        }
    }
    return 0;
}
