#pragma once
// A message-oriented connection that the main loop polls. WebSocketPeer is the real one; tests and
// fuzzers put their own behind the same face so that a relay can be driven without sockets.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/net/net_error.h"

namespace qrv {

// One whole message as it arrived: a WebSocket text or binary message. The message is the bytes of
// `storage` from `offset` on; the spare bytes before it may be overwritten, so that a forwarder can put
// a prefix in front of a large message without copying it.
struct PeerMessage {
    std::vector<uint8_t> storage;
    size_t offset = 0;
    bool text = false;

    PeerMessage() = default;
    PeerMessage(std::vector<uint8_t> bytes, bool is_text) : storage(std::move(bytes)), text(is_text) {}

    size_t size() const { return storage.size() - offset; }
    bool empty() const { return size() == 0; }
    std::span<const uint8_t> bytes() const { return {storage.data() + offset, size()}; }
    std::vector<uint8_t> to_vector() const {
        return {storage.begin() + std::ptrdiff_t(offset), storage.end()};
    }
};

// An immutable frame that several sends may share (a relay forwards one frame to up to three peers).
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

class MessagePeer {
  public:
    enum class State : uint8_t { CONNECTING, OPEN, CLOSED };

    virtual ~MessagePeer() = default;

    virtual State get_ready_state() const = 0;
    // Moves the oldest received message into `out`; false when none waits.
    virtual bool take_message(PeerMessage& out) = 0;
    virtual size_t get_available_message_count() const = 0;
    // Queues one message. Fails with UNAVAILABLE unless open, QUEUE_FULL when the frame or byte limit
    // of the outbound queue would be passed. A queued message is either sent whole or lost with the
    // connection; nothing is sent in part.
    virtual NetError send(SharedBytes bytes, bool text) = 0;
    // Bytes of queued messages not yet handed to the operating system in full.
    virtual size_t get_outbound_buffered_amount() const = 0;
    virtual size_t get_outbound_queued_count() const = 0;
    // Closes at once, without a closing handshake; queued messages are dropped.
    virtual void close_now() = 0;
    // Takes back the oldest queued message that `droppable` (bytes, text) picks and that is not on its
    // way out yet, making room for one that must not be lost; false when there is none.
    virtual bool drop_oldest_queued(const std::function<bool(const std::vector<uint8_t>&, bool)>& droppable) {
        return false;
    }

    // Whether something a poller should look at may have happened since it last cleared the mark: a
    // message arrived or the state changed. A peer that does not keep the mark always answers true,
    // so a poller that skips unmarked peers never misses one of them.
    bool has_activity() const { return !keeps_activity_mark_ || activity_mark_; }
    void clear_activity() { activity_mark_ = false; }

    NetError send_text(std::string_view text) {
        return send(std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end()), true);
    }
    NetError send_binary(std::span<const uint8_t> bytes) {
        return send(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()), false);
    }

  protected:
    // Implementations that mark every arrival and change of state switch the mark on.
    bool keeps_activity_mark_ = false;
    bool activity_mark_ = true;
};

}  // namespace qrv
