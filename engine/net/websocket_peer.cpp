/*
 * Runs WebSocket connections over plain TCP or TLS with asynchronous operations on the caller's
 * io_context. A peer owns one shared stream object, which goes through lookup, connection, TLS and
 * the WebSocket handshake as needed. Once open, it reads into a bounded inbound queue and writes
 * one frame at a time from an outbound queue. The peer's methods work directly on these queues,
 * and taking a message may start the next read. Every failure goes through the same close path,
 * and handlers that complete afterwards see the closed state and stop.
 */
#include "engine/net/websocket_peer.h"

// Boost.Beast's HTTP parser trips GCC's -Wmaybe-uninitialized inside Boost when sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <type_traits>

namespace qrv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// A frame waiting to be sent. It refers to shared bytes, so queueing a frame does not duplicate
// its payload.
struct Outgoing {
    SharedBytes bytes;
    bool text = false;
};

}  // namespace

// The state every stream shares; the stream itself lives in StreamImpl below. Completion handlers
// hold the Impl alive, so a peer may be dropped while operations are still pending.
struct WebSocketPeer::Impl : std::enable_shared_from_this<WebSocketPeer::Impl> {
    explicit Impl(const Limits& l) : limits(l) {}
    virtual ~Impl() = default;

    // The TCP socket at the bottom, beneath the WebSocket and TLS layers; closing it ends the
    // connection for both kinds of stream.
    virtual tcp::socket& socket() = 0;
    virtual void start_read() = 0;
    virtual void start_write() = 0;
    virtual void start_server_handshake() = 0;
    virtual void start_client(const Url& url, int receive_buffer) = 0;
    // Stops what may still be pending besides the stream itself: the name lookup, the close timer.
    virtual void cancel_pending() = 0;

    // The first failure wins. Closing makes the other pending operations fail too, and their
    // errors must not replace the text that tells the cause.
    void fail(std::string text) {
        if (state == State::CLOSED) return;
        error_text = std::move(text);
        close_socket();
    }

    // Tells the owning peer's poller that a message or a change of state waits.
    void mark_activity() {
        if (activity_mark) *activity_mark = true;
    }

    void close_socket() {
        // The state changes before anything is cancelled. Cancelled operations still run their
        // handlers later, and these recognise the shutdown by this value.
        state = State::CLOSED;
        mark_activity();
        cancel_pending();
        beast::error_code ignored;
        socket().close(ignored);
        // A write in flight keeps its own reference to its frame.
        outbound.clear();
        outbound_bytes = 0;
    }

    // Applies backpressure. With a limit of 2 and two messages waiting, no read is started, so the
    // kernel's buffer fills and TCP slows the sender. Taking one message leaves 1, which is below
    // 2, and reading resumes. The reading flag is needed because Beast allows one read at a time.
    void queue_read_if_room() {
        if (state == State::OPEN && !reading && inbound.size() < limits.max_queued_messages) start_read();
    }

    Limits limits;
    State state = State::CONNECTING;
    std::deque<PeerMessage> inbound;
    std::deque<Outgoing> outbound;
    // The sum of the sizes in outbound, including the frame being written. Each push, pop, drop
    // and clear must adjust both together.
    size_t outbound_bytes = 0;
    bool reading = false;
    bool writing = false;
    std::string error_text;
    // Stays -1 unless a close frame from the other side has been read.
    int close_code = -1;
    // The owning peer's activity mark; cleared when the peer goes, as handlers may outlive it.
    bool* activity_mark = nullptr;
};

namespace {

template <class NextLayer>
struct StreamImpl final : WebSocketPeer::Impl {
    // True for any next layer other than a bare TCP socket; it selects the TLS step after
    // connecting.
    static constexpr bool TLS = !std::is_same_v<NextLayer, tcp::socket>;
    using Self = StreamImpl<NextLayer>;
    using State = MessagePeer::State;

    // Server side: an accepted plain socket.
    StreamImpl(tcp::socket accepted, const WebSocketPeer::Limits& l)
        : Impl(l), ws(std::move(accepted)), resolver(ws.get_executor()), close_timer(ws.get_executor()) {}
    // Client side, plain.
    StreamImpl(asio::io_context& io, const WebSocketPeer::Limits& l)
        : Impl(l), ws(io), resolver(io), close_timer(io) {}
    // Client side, TLS: the context is declared before the stream and so outlives it.
    StreamImpl(asio::io_context& io, std::unique_ptr<asio::ssl::context> context,
               const WebSocketPeer::Limits& l)
        : Impl(l), tls_context(std::move(context)), ws(io, *tls_context), resolver(io), close_timer(io) {}

    // Handlers capture this pointer, so the object lives until its last pending operation has
    // completed.
    std::shared_ptr<Self> self() { return std::static_pointer_cast<Self>(shared_from_this()); }

    tcp::socket& socket() override { return beast::get_lowest_layer(ws); }

    void configure() {
        // A longer incoming message makes the read fail, which closes the connection through
        // on_read.
        ws.read_message_max(limits.inbound_message_max);
        // Whole messages as single frames: fewer headers and system calls for large snapshots.
        ws.auto_fragment(false);
        ws.write_buffer_bytes(64 * 1024);
        // With a limit of zero, neither these timeouts nor the close timer is set up.
        if (limits.handshake_timeout.count() > 0) {
            websocket::stream_base::timeout timeouts{};
            timeouts.handshake_timeout = limits.handshake_timeout;
            // An open connection may stay silent for any length of time: no idle limit applies and
            // no pings are sent.
            timeouts.idle_timeout = websocket::stream_base::none();
            timeouts.keep_alive_pings = false;
            ws.set_option(timeouts);
            // Beast times the opening handshake, but not the closing one that the other side starts:
            // once its close arrives, the connection has that long to end.
            ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
                // The callback holds a bare this because the stream that stores it is a member of
                // this object. A shared pointer would make the object keep itself alive.
                if (kind == websocket::frame_type::close) arm_close_timer();
            });
        }
    }

    void arm_close_timer() {
        // Setting a new expiry cancels an earlier wait, whose handler then returns on its error
        // code.
        close_timer.expires_after(limits.handshake_timeout);
        // The weak pointer lets the stream be destroyed while the timer runs; the timer alone does
        // not keep it alive.
        close_timer.async_wait([weak = std::weak_ptr<Impl>(shared_from_this())](beast::error_code ec) {
            std::shared_ptr<Impl> s = weak.lock();
            if (ec || !s || s->state == State::CLOSED) return;
            s->fail("the closing handshake did not end in time");
        });
    }

    // Messages are read straight into the vector that is handed out, after one spare byte.
    static constexpr size_t HEADROOM = 1;
    // What the stream asks for first (its read buffer's size): a frame header and the start of the
    // payload.
    static constexpr size_t FIRST_READ = 1536;

    // Must be called only when no read is pending, since it resets the buffer that a pending read
    // would fill.
    void start_read() override {
        reading = true;
        // Room for a message the size of the last one (a host's snapshots are alike): the buffer then
        // grows without being moved, where growing from nothing allocates and copies several times.
        buffer.reserve(std::min(std::max(last_message_size, FIRST_READ) + HEADROOM,
                                limits.inbound_message_max + HEADROOM));
        // Leaves one byte in the vector and keeps the reserved capacity. For example, with a last
        // message of 5000 bytes and a limit of 65536 it reserves 5001; with a limit of 1000 and no
        // earlier message, the limit wins and it reserves 1001.
        buffer.assign(HEADROOM, 0);
        // The wrapper appends after the spare byte already in the vector, so its maximum includes
        // that byte. Otherwise a message of exactly the limit would not fit.
        dynamic_buffer.emplace(buffer, limits.inbound_message_max + HEADROOM);
        ws.async_read(*dynamic_buffer, [s = self()](beast::error_code ec, size_t) { s->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        // Cleared before anything else, so that queue_read_if_room at the end can start the next
        // read.
        reading = false;
        if (state == State::CLOSED) return;
        if (ec) {
            // A closing handshake from the other side is reported as this error, and only then is
            // there a close code to fetch.
            if (ec == websocket::error::closed) {
                close_code = ws.reason().code;
                fail("closed by the other side");
            } else {
                fail(ec.message());
            }
            return;
        }
        PeerMessage message;
        message.text = ws.got_text();
        // The wrapper refers to the vector, so it goes before the vector is moved away.
        dynamic_buffer.reset();
        message.storage = std::move(buffer);
        message.offset = HEADROOM;
        // Read before the message is moved into the queue; it sizes the reservation for the next
        // read.
        last_message_size = message.size();
        buffer = {};
        inbound.push_back(std::move(message));
        mark_activity();
        queue_read_if_room();
    }

    void start_write() override {
        // Beast allows one write at a time. This flag makes send only queue while a write runs,
        // and it also protects the front frame from being dropped.
        writing = true;
        const Outgoing& next = outbound.front();
        ws.text(next.text);
        // The handler holds its own reference because close_socket may clear the queue while the
        // system still reads these bytes.
        SharedBytes bytes = next.bytes;
        ws.async_write(asio::buffer(*bytes),
                       [s = self(), bytes](beast::error_code ec, size_t) { s->on_write(ec); });
    }

    void on_write(beast::error_code ec) {
        writing = false;
        // After a close the queue has already been emptied, so touching its front below would be
        // invalid.
        if (state == State::CLOSED) return;
        if (ec) {
            fail(ec.message());
            return;
        }
        // The frame stayed at the front during the write and so counted against both limits until
        // now. Its size is subtracted while the entry still exists.
        outbound_bytes -= outbound.front().bytes->size();
        outbound.pop_front();
        if (!outbound.empty()) start_write();
    }

    void start_server_handshake() override {
        configure();
        beast::error_code ignored;
        // Turns off Nagle's algorithm so that small messages leave at once. A failure costs only
        // latency and is ignored.
        socket().set_option(tcp::no_delay(true), ignored);
        ws.async_accept([s = self()](beast::error_code ec) { s->on_open(ec); });
    }

    void on_open(beast::error_code ec) {
        // The peer may have been closed while the handshake was running; the state must not go
        // back to open.
        if (state == State::CLOSED) return;
        if (ec) {
            fail("handshake failed: " + ec.message());
            return;
        }
        state = State::OPEN;
        mark_activity();
        // The first read starts here; later ones follow from on_read or take_message.
        queue_read_if_room();
    }

    void start_client(const WebSocketPeer::Url& url, int receive_buffer_bytes) override {
        host = url.host;
        target = url.target;
        receive_buffer = receive_buffer_bytes;
        // Only an IPv6 literal has a colon in its host. It is bracketed again for the header, and
        // a default port is left out: host ::1 with port 8080 gives [::1]:8080, while port 443 on
        // a secure URL adds nothing.
        bool ipv6 = url.host.find(':') != std::string::npos;
        host_header = ipv6 ? "[" + url.host + "]" : url.host;
        if (url.port != (url.secure ? 443 : 80)) host_header += ":" + std::to_string(url.port);

        beast::error_code ec;
        asio::ip::address address = asio::ip::make_address(url.host, ec);
        // An IP literal needs no lookup and becomes the only endpoint.
        if (!ec) {
            endpoints.push_back(tcp::endpoint(address, url.port));
            connect_next();
            return;
        }
        resolver.async_resolve(url.host, std::to_string(url.port),
                               [s = self()](beast::error_code ec, tcp::resolver::results_type results) {
                                   // The lookup may complete after the peer was closed; connecting
                                   // then would reopen the socket.
                                   if (s->state == State::CLOSED) return;
                                   if (ec) {
                                       s->fail("cannot resolve " + s->host + ": " + ec.message());
                                       return;
                                   }
                                   for (const auto& entry : results)
                                       s->endpoints.push_back(entry.endpoint());
                                   s->connect_next();
                               });
    }

    void cancel_pending() override {
        resolver.cancel();
        close_timer.cancel();
    }

    // Tries the resolved addresses in order, each on a freshly opened socket so that its options can
    // be set before the connection is made.
    void connect_next() {
        if (next_endpoint >= endpoints.size()) {
            // Only the last address's error is reported; earlier ones are overwritten as the
            // attempts go on.
            fail(last_connect_error.empty() ? "cannot connect" : "cannot connect: " + last_connect_error);
            return;
        }
        // The index moves on before the attempt, so both failure paths simply call this function
        // again. With two addresses it tries 0 and 1, then finds 2 and fails.
        tcp::endpoint endpoint = endpoints[next_endpoint++];
        beast::error_code ec;
        // Discards the socket of the previous attempt; open would fail on one that is still open.
        socket().close(ec);
        socket().open(endpoint.protocol(), ec);
        if (ec) {
            last_connect_error = ec.message();
            connect_next();
            return;
        }
        // Set before connecting because TCP agrees on its window scale during the connection
        // handshake. Zero leaves the system's default.
        if (receive_buffer > 0)
            socket().set_option(asio::socket_base::receive_buffer_size(receive_buffer), ec);
        socket().async_connect(endpoint, [s = self()](beast::error_code ec) {
            if (s->state == State::CLOSED) return;
            if (ec) {
                s->last_connect_error = ec.message();
                s->connect_next();
                return;
            }
            s->on_connected();
        });
    }

    void on_connected() {
        beast::error_code ignored;
        socket().set_option(tcp::no_delay(true), ignored);
        // Resolved at compile time, as a plain socket has none of the TLS calls used below.
        if constexpr (TLS) {
            auto& tls = ws.next_layer();
            // Servers that host several names pick the certificate by SNI, which carries names only.
            beast::error_code not_an_address;
            asio::ip::make_address(host, not_an_address);
            // An error from make_address means that the host is a name, and only then is SNI set.
            if (not_an_address && !SSL_set_tlsext_host_name(tls.native_handle(), host.c_str())) {
                fail("cannot set the TLS server name");
                return;
            }
            // Both settings must come before the handshake. verify_peer makes it fail when the
            // certificate chain does not verify, and the callback also requires the certificate to
            // match the host.
            tls.set_verify_mode(asio::ssl::verify_peer);
            tls.set_verify_callback(asio::ssl::host_name_verification(host));
            tls.async_handshake(asio::ssl::stream_base::client, [s = self()](beast::error_code ec) {
                if (s->state == State::CLOSED) return;
                if (ec) {
                    s->fail("TLS handshake failed: " + ec.message());
                    return;
                }
                s->start_websocket_handshake();
            });
        } else {
            start_websocket_handshake();
        }
    }

    void start_websocket_handshake() {
        // The options go in before the handshake so that its time-out and the message limit
        // already apply.
        configure();
        ws.async_handshake(host_header, target, [s = self()](beast::error_code ec) { s->on_open(ec); });
    }

    std::unique_ptr<asio::ssl::context> tls_context;
    websocket::stream<NextLayer> ws;
    tcp::resolver resolver;
    asio::steady_timer close_timer;
    std::vector<uint8_t> buffer;
    size_t last_message_size = 0;
    // Optional because the wrapper is bound to the buffer and is built anew for each read.
    std::optional<asio::dynamic_vector_buffer<uint8_t, std::allocator<uint8_t>>> dynamic_buffer;
    std::string host;
    std::string host_header;
    std::string target;
    int receive_buffer = 0;
    std::vector<tcp::endpoint> endpoints;
    size_t next_endpoint = 0;
    std::string last_connect_error;
};

using PlainImpl = StreamImpl<tcp::socket>;
using TlsImpl = StreamImpl<asio::ssl::stream<tcp::socket>>;

}  // namespace

WebSocketPeer::WebSocketPeer(asio::io_context& io) : WebSocketPeer(io, Limits{}) {}

WebSocketPeer::WebSocketPeer(asio::io_context& io, Limits limits) : io_(io), limits_(limits) {
    keeps_activity_mark_ = true;
}

WebSocketPeer::~WebSocketPeer() {
    // Closing still sets the activity mark through the pointer, so the pointer is cleared only
    // afterwards.
    close_now();
    if (impl_) impl_->activity_mark = nullptr;
}

NetError WebSocketPeer::accept_stream(tcp::socket socket) {
    // A peer carries one stream in its life: impl_ stays set after a close, so a second accept or
    // connect is refused.
    if (impl_) return NetError::UNAVAILABLE;
    if (!socket.is_open()) return NetError::INVALID_PARAMETER;
    auto impl = std::make_shared<PlainImpl>(std::move(socket), limits_);
    impl->activity_mark = &activity_mark_;
    impl_ = impl;
    impl->start_server_handshake();
    return NetError::OK;
}

NetError WebSocketPeer::connect_to_url(std::string_view url_text, const TlsOptions& tls) {
    if (impl_) return NetError::UNAVAILABLE;
    std::optional<Url> url = parse_url(url_text);
    if (!url) return NetError::INVALID_PARAMETER;
    if (url->secure) {
        auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
        beast::error_code ec;
        context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                                 asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                                 asio::ssl::context::no_tlsv1_1,
                             ec);
        // Without a CA file the system's default certificates apply; with one, that file is loaded
        // instead.
        if (tls.ca_file.empty()) {
            context->set_default_verify_paths(ec);
        } else {
            context->load_verify_file(tls.ca_file, ec);
        }
        // An unusable CA file is reported before impl_ is set, so the peer can still be given
        // another connect call.
        if (ec) return NetError::INVALID_PARAMETER;
        auto impl = std::make_shared<TlsImpl>(io_, std::move(context), limits_);
        impl->activity_mark = &activity_mark_;
        impl_ = impl;
        impl->start_client(*url, receive_buffer_);
    } else {
        auto impl = std::make_shared<PlainImpl>(io_, limits_);
        impl->activity_mark = &activity_mark_;
        impl_ = impl;
        impl->start_client(*url, receive_buffer_);
    }
    // OK means only that the attempt has begun. Lookup, connection and handshake errors show later
    // as a closed state with an error text.
    return NetError::OK;
}

MessagePeer::State WebSocketPeer::get_ready_state() const {
    return impl_ ? impl_->state : State::CLOSED;
}

bool WebSocketPeer::take_message(PeerMessage& out) {
    // The state is not checked: messages that arrived before the connection failed can still be
    // taken.
    if (!impl_ || impl_->inbound.empty()) return false;
    out = std::move(impl_->inbound.front());
    impl_->inbound.pop_front();
    // The message just taken may have made the room that reading was waiting for.
    impl_->queue_read_if_room();
    return true;
}

size_t WebSocketPeer::get_available_message_count() const {
    return impl_ ? impl_->inbound.size() : 0;
}

NetError WebSocketPeer::send(SharedBytes bytes, bool text) {
    if (!impl_ || impl_->state != State::OPEN) return NetError::UNAVAILABLE;
    if (!bytes) return NetError::INVALID_PARAMETER;
    size_t size = bytes->size();
    // Tested before the queue limits because waiting cannot help here. With a limit of 100 bytes
    // and 70 queued, 120 bytes are too large, while 40 bytes only find the queue full and may fit
    // later.
    if (size > limits_.outbound_bytes_max) return NetError::TOO_LARGE;
    if (impl_->outbound.size() >= limits_.max_queued_messages ||
        impl_->outbound_bytes + size > limits_.outbound_bytes_max) {
        return NetError::QUEUE_FULL;
    }
    impl_->outbound.push_back(Outgoing{std::move(bytes), text});
    impl_->outbound_bytes += size;
    // While a write runs, on_write picks up the new frame once the earlier ones are out.
    if (!impl_->writing) impl_->start_write();
    return NetError::OK;
}

size_t WebSocketPeer::get_outbound_buffered_amount() const {
    return impl_ ? impl_->outbound_bytes : 0;
}

// Removes at most one frame per call, the oldest that the callback agrees to drop. The order of
// the rest is kept.
bool WebSocketPeer::drop_oldest_queued(const std::function<bool(const std::vector<uint8_t>&, bool)>& droppable) {
    if (!impl_) return false;
    auto& queue = impl_->outbound;
    // The front is being written while a write is in flight: it cannot be taken back.
    for (auto it = queue.begin() + (impl_->writing && !queue.empty() ? 1 : 0); it != queue.end(); ++it) {
        if (!it->bytes || !droppable(*it->bytes, it->text)) continue;
        // The size is subtracted while the entry still exists. Returning right after the erase
        // matters too, as erasing invalidates the iterator.
        impl_->outbound_bytes -= it->bytes->size();
        queue.erase(it);
        return true;
    }
    return false;
}

size_t WebSocketPeer::get_outbound_queued_count() const {
    return impl_ ? impl_->outbound.size() : 0;
}

void WebSocketPeer::close_now() {
    if (!impl_) return;
    // A connection that has already failed keeps its own error text.
    if (impl_->state != State::CLOSED) {
        impl_->error_text = "closed";
        // Closes the TCP socket without a WebSocket closing handshake and discards frames not yet
        // written.
        impl_->close_socket();
    }
    // Unlike a failure, an explicit close also throws away the messages that were received but not
    // taken.
    impl_->inbound.clear();
}

std::string WebSocketPeer::get_error_text() const {
    return impl_ ? impl_->error_text : std::string();
}

int WebSocketPeer::get_close_code() const {
    // -1 also covers a connection that was closed locally or broke without a close frame.
    return impl_ ? impl_->close_code : -1;
}

}  // namespace qrv
