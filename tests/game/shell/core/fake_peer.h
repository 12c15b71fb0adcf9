#pragma once
// A MessagePeer without a socket: the test (or fuzz target) pushes what "arrives" and reads what the
// relay sent.
#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/net/message_peer.h"

namespace shell_test {

struct FakeWire {
    qrv::MessagePeer::State state = qrv::MessagePeer::State::OPEN;
    std::deque<qrv::PeerMessage> inbox;
    std::vector<qrv::PeerMessage> sent;
    size_t buffered = 0;                                       // what get_outbound_buffered_amount reports
    size_t accept_limit = std::numeric_limits<size_t>::max();  // sends beyond this many fail as QUEUE_FULL
    bool closed_now = false;
    // The peer's activity mark, when it keeps one: set by every arrival, as a socket's would be.
    bool* activity = nullptr;
    // Sees every message the relay sends, before the wire takes it (a fuzz target checks its shape).
    std::function<void(const std::vector<uint8_t>& bytes, bool text)> inspect;
    // Only the last this many sent messages are kept, so a long run stays small.
    size_t keep_last = std::numeric_limits<size_t>::max();

    void push_text(const std::string& text) {
        inbox.push_back({std::vector<uint8_t>(text.begin(), text.end()), true});
        if (activity) *activity = true;
    }
    void push_json(const nlohmann::json& value) { push_text(value.dump()); }
    // `headroom` spare bytes before the frame, as a real peer may deliver them.
    void push_binary(const std::vector<uint8_t>& bytes, size_t headroom = 0) {
        qrv::PeerMessage m(std::vector<uint8_t>(headroom, 0xEE), false);
        m.storage.insert(m.storage.end(), bytes.begin(), bytes.end());
        m.offset = headroom;
        inbox.push_back(std::move(m));
        if (activity) *activity = true;
    }

    // The control messages received so far, parsed, and forgotten.
    std::vector<nlohmann::json> take_controls() {
        std::vector<nlohmann::json> out;
        std::vector<qrv::PeerMessage> rest;
        for (auto& m : sent) {
            if (m.text) {
                out.push_back(nlohmann::json::parse(m.bytes().begin(), m.bytes().end()));
            } else {
                rest.push_back(std::move(m));
            }
        }
        sent = std::move(rest);
        return out;
    }
    std::vector<std::vector<uint8_t>> take_frames() {
        std::vector<std::vector<uint8_t>> out;
        std::vector<qrv::PeerMessage> rest;
        for (auto& m : sent) {
            if (m.text) {
                rest.push_back(std::move(m));
            } else {
                out.push_back(m.to_vector());
            }
        }
        sent = std::move(rest);
        return out;
    }
};

class FakePeer final : public qrv::MessagePeer {
  public:
    // With `marks_activity` the peer keeps the activity mark, so a poller skips it while nothing arrives.
    explicit FakePeer(std::shared_ptr<FakeWire> wire, bool marks_activity = false) : wire_(std::move(wire)) {
        if (marks_activity) {
            keeps_activity_mark_ = true;
            wire_->activity = &activity_mark_;
        }
    }
    ~FakePeer() override {
        if (wire_->activity == &activity_mark_) wire_->activity = nullptr;
    }

    State get_ready_state() const override { return wire_->state; }
    bool take_message(qrv::PeerMessage& out) override {
        if (wire_->state != State::OPEN || wire_->inbox.empty()) return false;
        out = std::move(wire_->inbox.front());
        wire_->inbox.pop_front();
        return true;
    }
    size_t get_available_message_count() const override { return wire_->inbox.size(); }
    qrv::NetError send(qrv::SharedBytes bytes, bool text) override {
        if (wire_->inspect) wire_->inspect(bytes ? *bytes : std::vector<uint8_t>(), text);
        if (wire_->state != State::OPEN) return qrv::NetError::UNAVAILABLE;
        if (wire_->sent.size() >= wire_->accept_limit) return qrv::NetError::QUEUE_FULL;
        wire_->sent.push_back({*bytes, text});
        if (wire_->sent.size() > wire_->keep_last) wire_->sent.erase(wire_->sent.begin());
        return qrv::NetError::OK;
    }
    size_t get_outbound_buffered_amount() const override { return wire_->buffered; }
    size_t get_outbound_queued_count() const override { return 0; }
    // Everything sent counts as still queued: none of it is on its way out.
    bool drop_oldest_queued(const std::function<bool(const std::vector<uint8_t>&, bool)>& droppable) override {
        for (auto it = wire_->sent.begin(); it != wire_->sent.end(); ++it) {
            const std::vector<uint8_t> bytes = it->to_vector();
            if (!droppable(bytes, it->text)) continue;
            wire_->buffered -= std::min(wire_->buffered, bytes.size());
            wire_->sent.erase(it);
            return true;
        }
        return false;
    }
    void close_now() override {
        if (wire_->activity) *wire_->activity = true;
        wire_->state = State::CLOSED;
        wire_->closed_now = true;
    }

  private:
    std::shared_ptr<FakeWire> wire_;
};

}  // namespace shell_test
