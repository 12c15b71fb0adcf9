#pragma once
// A socket-free peer for fuzzing the relay: the fuzzer pushes what arrives, and every message the
// relay sends is checked for its shape as it goes out.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/net/message_peer.h"

namespace shell_fuzz {

struct Wire {
    qrv::MessagePeer::State state = qrv::MessagePeer::State::OPEN;
    std::deque<qrv::PeerMessage> inbox;
    std::vector<std::vector<uint8_t>> frames;  // binary messages the relay sent
    size_t buffered = 0;
    bool refuse = false;
    bool check_text = true;  // parse every control message the relay sends
};

inline void check(bool ok) {
    if (!ok) __builtin_trap();
}

class Peer final : public qrv::MessagePeer {
  public:
    explicit Peer(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}
    State get_ready_state() const override { return wire_->state; }
    bool take_message(qrv::PeerMessage& out) override {
        if (wire_->state != State::OPEN || wire_->inbox.empty()) return false;
        out = std::move(wire_->inbox.front());
        wire_->inbox.pop_front();
        return true;
    }
    size_t get_available_message_count() const override { return wire_->inbox.size(); }
    qrv::NetError send(qrv::SharedBytes bytes, bool text) override {
        check(bytes != nullptr);
        if (text && wire_->check_text) {
            // Every control message is a JSON object of the current version with a type.
            auto message = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
            check(message.is_object() && message.value("version", 0) == 2 && message.contains("type") &&
                  message["type"].is_string());
        } else if (!text) {
            check(bytes->size() >= 2 && (*bytes)[1] < 4);
        }
        if (wire_->state != State::OPEN) return qrv::NetError::UNAVAILABLE;
        if (wire_->refuse) return qrv::NetError::QUEUE_FULL;
        if (!text) wire_->frames.push_back(*bytes);
        if (wire_->frames.size() > 64) wire_->frames.erase(wire_->frames.begin());
        return qrv::NetError::OK;
    }
    size_t get_outbound_buffered_amount() const override { return wire_->buffered; }
    size_t get_outbound_queued_count() const override { return 0; }
    void close_now() override { wire_->state = State::CLOSED; }

  private:
    std::shared_ptr<Wire> wire_;
};

}  // namespace shell_fuzz
