// The web build's WebSocketPeer: a client over the browser's own WebSocket (which also does TLS and
// its checks for wss). The page keeps each socket and its received messages; the peer polls them, so
// nothing runs outside the frame that asks. A browser cannot accept connections.
#include "engine/net/websocket_peer.h"

#include <emscripten.h>

#include <string>

// The sockets live in Module.qrvSockets by number. Each keeps its received messages in order as
// Uint8Array with a text flag, the close code and reason, and a handshake timer.
EM_JS(int, qrv_ws_open, (const char* url, int inbound_max, int backlog_max, int handshake_ms), {
    var table = Module.qrvSockets || (Module.qrvSockets = {next : 1, all : {}});
    var id = table.next++;
    var entry = {inbox : [], inbox_bytes : 0, close_code : -1, error : "", closed : false};
    table.all[id] = entry;
    var fail = function(text, code) {
        if (entry.closed) return;
        entry.closed = true;
        entry.error = entry.error || text;
        if (code !== undefined) entry.close_code = code;
        if (entry.timer) clearTimeout(entry.timer);
        try {
            entry.ws.close();
        } catch (e) {
        }
    };
    try {
        entry.ws = new WebSocket(UTF8ToString(url));
    } catch (e) {
        entry.closed = true;
        entry.error = "cannot connect: " + e.message;
        return id;
    }
    entry.ws.binaryType = "arraybuffer";
    if (handshake_ms > 0)
        entry.timer = setTimeout(function() { fail("handshake timed out"); }, handshake_ms);
    entry.ws.onopen = function() {
        if (entry.timer) clearTimeout(entry.timer);
        entry.timer = null;
    };
    entry.ws.onmessage = function(event) {
        if (entry.closed) return;
        var text = typeof event.data === "string";
        var bytes = text ? new TextEncoder().encode(event.data) : new Uint8Array(event.data);
        if (bytes.length > inbound_max) return fail("message too large");
        // Reading cannot be paused in a browser: a peer that floods past the backlog is dropped.
        if (entry.inbox_bytes + bytes.length > backlog_max) return fail("too many messages waiting");
        entry.inbox.push({bytes : bytes, text : text});
        entry.inbox_bytes += bytes.length;
    };
    entry.ws.onerror = function() { fail("connection failed"); };
    entry.ws.onclose = function(event) {
        if (!entry.closed) fail(event.reason ? "closed: " + event.reason : "closed", event.code);
        else if (entry.close_code < 0 && event.wasClean) entry.close_code = event.code;
    };
    return id;
});

// 0 connecting, 1 open, 2 closed.
EM_JS(int, qrv_ws_state, (int id), {
    var entry = Module.qrvSockets && Module.qrvSockets.all[id];
    if (!entry || entry.closed || !entry.ws) return 2;
    var s = entry.ws.readyState;
    return s === 0 ? 0 : s === 1 ? 1 : 2;
});

EM_JS(int, qrv_ws_inbox_count, (int id), {
    var entry = Module.qrvSockets && Module.qrvSockets.all[id];
    return entry ? entry.inbox.length : 0;
});

// Size of the oldest message, -1 when none; its text flag in *text.
EM_JS(int, qrv_ws_peek, (int id, int* text), {
    var entry = Module.qrvSockets && Module.qrvSockets.all[id];
    if (!entry || entry.inbox.length === 0) return -1;
    HEAP32[text >> 2] = entry.inbox[0].text ? 1 : 0;
    return entry.inbox[0].bytes.length;
});

EM_JS(void, qrv_ws_pop, (int id, unsigned char* into), {
    var entry = Module.qrvSockets.all[id];
    var m = entry.inbox.shift();
    entry.inbox_bytes -= m.bytes.length;
    HEAPU8.set(m.bytes, into);
});

EM_JS(int, qrv_ws_send, (int id, const unsigned char* data, int size, int text), {
    var entry = Module.qrvSockets && Module.qrvSockets.all[id];
    if (!entry || entry.closed || entry.ws.readyState !== 1) return 0;
    var bytes = HEAPU8.slice(data, data + size);
    try {
        entry.ws.send(text ? new TextDecoder().decode(bytes) : bytes);
    } catch (e) {
        return 0;
    }
    return 1;
});

EM_JS(int, qrv_ws_buffered, (int id), {
    var entry = Module.qrvSockets && Module.qrvSockets.all[id];
    return entry && entry.ws && !entry.closed ? entry.ws.bufferedAmount : 0;
});

EM_JS(void, qrv_ws_close, (int id, int forget), {
    var entry = Module.qrvSockets && Module.qrvSockets.all[id];
    if (!entry) return;
    if (!entry.closed) {
        entry.closed = true;
        entry.error = entry.error || "closed";
        if (entry.timer) clearTimeout(entry.timer);
        try {
            if (entry.ws) entry.ws.close();
        } catch (e) {
        }
    }
    entry.inbox = [];
    entry.inbox_bytes = 0;
    if (forget) delete Module.qrvSockets.all[id];
});

// Writes the error text (at most `size` bytes with its end) and returns the close code.
EM_JS(int, qrv_ws_error, (int id, char* out, int size), {
    var entry = Module.qrvSockets && Module.qrvSockets.all[id];
    stringToUTF8(entry ? entry.error : "", out, size);
    return entry ? entry.close_code : -1;
});

namespace qrv {

struct WebSocketPeer::Impl {
    int id = 0;
};

WebSocketPeer::WebSocketPeer(boost::asio::io_context& io) : WebSocketPeer(io, Limits{}) {}

WebSocketPeer::WebSocketPeer(boost::asio::io_context& io, Limits limits) : io_(io), limits_(limits) {}

WebSocketPeer::~WebSocketPeer() {
    if (impl_) qrv_ws_close(impl_->id, 1);
}

NetError WebSocketPeer::accept_stream(boost::asio::ip::tcp::socket socket) {
    return NetError::UNAVAILABLE;
}

NetError WebSocketPeer::connect_to_url(std::string_view url_text, const TlsOptions& tls) {
    if (impl_) return NetError::UNAVAILABLE;
    std::optional<Url> url = parse_url(url_text);
    if (!url) return NetError::INVALID_PARAMETER;
    // The browser is handed the address as written once it parsed: it does its own resolving.
    const std::string text(url_text);
    const size_t backlog = limits_.inbound_message_max * std::max<size_t>(limits_.max_queued_messages, 1);
    impl_ = std::make_shared<Impl>();
    impl_->id = qrv_ws_open(text.c_str(), int(std::min<size_t>(limits_.inbound_message_max, INT32_MAX)),
                            int(std::min<size_t>(backlog, INT32_MAX)),
                            int(std::min<int64_t>(limits_.handshake_timeout.count(), INT32_MAX)));
    return NetError::OK;
}

MessagePeer::State WebSocketPeer::get_ready_state() const {
    if (!impl_) return State::CLOSED;
    switch (qrv_ws_state(impl_->id)) {
        case 0:
            return State::CONNECTING;
        case 1:
            return State::OPEN;
        default:
            return State::CLOSED;
    }
}

bool WebSocketPeer::take_message(PeerMessage& out) {
    if (!impl_) return false;
    int text = 0;
    const int size = qrv_ws_peek(impl_->id, &text);
    if (size < 0) return false;
    out = PeerMessage(std::vector<uint8_t>(size_t(size)), text != 0);
    qrv_ws_pop(impl_->id, out.storage.data());
    return true;
}

size_t WebSocketPeer::get_available_message_count() const {
    return impl_ ? size_t(qrv_ws_inbox_count(impl_->id)) : 0;
}

NetError WebSocketPeer::send(SharedBytes bytes, bool text) {
    if (get_ready_state() != State::OPEN) return NetError::UNAVAILABLE;
    if (!bytes) return NetError::INVALID_PARAMETER;
    if (bytes->size() > limits_.outbound_bytes_max) return NetError::TOO_LARGE;
    if (get_outbound_buffered_amount() + bytes->size() > limits_.outbound_bytes_max) return NetError::QUEUE_FULL;
    if (!qrv_ws_send(impl_->id, bytes->data(), int(bytes->size()), text ? 1 : 0)) return NetError::UNAVAILABLE;
    return NetError::OK;
}

size_t WebSocketPeer::get_outbound_buffered_amount() const {
    return impl_ ? size_t(qrv_ws_buffered(impl_->id)) : 0;
}

size_t WebSocketPeer::get_outbound_queued_count() const {
    // The browser does not tell messages apart in its buffer: whatever waits counts as one.
    return get_outbound_buffered_amount() > 0 ? 1 : 0;
}

// What the browser buffers is out of reach: nothing queued can be taken back.
bool WebSocketPeer::drop_oldest_queued(const std::function<bool(const std::vector<uint8_t>&, bool)>& droppable) {
    return false;
}

void WebSocketPeer::close_now() {
    if (impl_) qrv_ws_close(impl_->id, 0);
}

std::string WebSocketPeer::get_error_text() const {
    if (!impl_ || get_ready_state() != State::CLOSED) return std::string();
    char text[256] = {};
    qrv_ws_error(impl_->id, text, int(sizeof(text)));
    return text;
}

int WebSocketPeer::get_close_code() const {
    if (!impl_) return -1;
    char text[8] = {};
    return qrv_ws_error(impl_->id, text, int(sizeof(text)));
}

}  // namespace qrv
