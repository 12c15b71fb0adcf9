#pragma once
// The relay's socket-free test peer for fuzzing: every message the relay sends is checked for its
// shape as it goes out, and a wire keeps only its last few messages.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "tests/game/shell/core/fake_peer.h"

namespace shell_fuzz {

using Wire = shell_test::FakeWire;
using Peer = shell_test::FakePeer;

inline void check(bool ok) {
    if (!ok) __builtin_trap();
}

// With `check_text` every control message must be a JSON object of the current version with a type.
inline std::shared_ptr<Wire> checked_wire(bool check_text = true) {
    auto wire = std::make_shared<Wire>();
    wire->keep_last = 64;
    wire->inspect = [check_text](const std::vector<uint8_t>& bytes, bool text) {
        if (text && check_text) {
            auto message = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
            check(message.is_object() && message.value("version", 0) == 2 && message.contains("type") &&
                  message["type"].is_string());
        } else if (!text) {
            check(bytes.size() >= 2 && bytes[1] < 4);
        }
    };
    return wire;
}

}  // namespace shell_fuzz
