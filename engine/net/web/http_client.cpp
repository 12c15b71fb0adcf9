// The web build's HttpClient: GET requests over the browser's fetch, with the desktop's rules (https,
// or http to loopback only; no redirects; a time-out and a body limit). The browser runs the
// transfer between frames and hands its end back through qrv_http_finished.
#include "engine/net/http_client.h"

#include <arpa/inet.h>
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// One day is 86,400,000 ms, which fits the signed 32-bit delay that browsers use for setTimeout.
constexpr double MAX_TIMEOUT_SECONDS = 24.0 * 3600.0;

}  // namespace

// Starts fetch number `id`. Progress goes to qrv_http_progress (which answers 0 to stop it), the end
// to qrv_http_finished; the kept body is copied into memory the module allocates.
EM_JS(void, qrv_http_fetch, (int id, const char* url, double timeout_ms), {
    var table = Module.qrvFetches || (Module.qrvFetches = {});
    var control = new AbortController();
    var entry = {control : control, reason : 0};
    table[id] = entry;
    // 0 completed, then the error codes of HttpTransfer::Error.
    var CONNECT = 1, TIMEOUT = 3, TOO_LARGE = 4, PROTOCOL = 6, CANCELLED = 7;
    var finish = function(error, status, bytes, text) {
        // The table entry marks a fetch as unfinished. The first ending removes it and later ones
        // return here, so the module hears of each fetch at most once.
        if (!table[id]) return;
        delete table[id];
        clearTimeout(entry.timer);
        var size = bytes ? bytes.length : 0;
        // An empty or absent body is passed as a null pointer with size 0.
        var ptr = size > 0 ? _malloc(size) : 0;
        if (ptr) HEAPU8.set(bytes, ptr);
        text = text || "";
        // One byte more than the text, for the terminating zero that stringToUTF8 writes.
        var length = lengthBytesUTF8(text) + 1;
        var message = _malloc(length);
        if (message) stringToUTF8(text, message, length);
        // This call is synchronous and both blocks are freed right after it, so the receiver has
        // to copy what it keeps.
        _qrv_http_finished(id, error, status, ptr, size, message);
        if (ptr) _free(ptr);
        if (message) _free(message);
    };
    entry.timer = setTimeout(function() {
        // The reason is set before the abort because the abort only makes the pending promise
        // reject. The catch below reads the reason and would otherwise report a failed connection.
        entry.reason = TIMEOUT;
        control.abort();
    }, timeout_ms);
    fetch(UTF8ToString(url), {redirect : "manual", signal : control.signal, cache : "no-store", credentials : "omit"})
        .then(function(response) {
            // With manual redirects the browser hides the status and target of a redirect, so it
            // can only be reported as a protocol error.
            if (response.type === "opaqueredirect") return finish(PROTOCOL, 0, null, "redirect not followed");
            var reader = response.body ? response.body.getReader() : null;
            var chunks = [], total = 0;
            var pump = function() {
                // A response without a body, such as a 204, completes at once with its status.
                if (!reader) return finish(0, response.status, new Uint8Array(0), "");
                return reader.read().then(function(part) {
                    if (part.done) {
                        // Joins the chunks in order of arrival: chunks of 3 and 5 bytes go to
                        // offsets 0 and 3 of an 8-byte array.
                        var all = new Uint8Array(total), at = 0;
                        chunks.forEach(function(c) { all.set(c, at); at += c.length; });
                        return finish(0, response.status, all, "");
                    }
                    total += part.value.length;
                    // The module is asked before the chunk is kept, with a total that already
                    // includes it, so a body that passes the limit is dropped at that chunk.
                    var go = _qrv_http_progress(id, total);
                    if (go !== 1) {
                        entry.reason = go === 2 ? TOO_LARGE : CANCELLED;
                        control.abort();
                        return finish(entry.reason, 0, null, go === 2 ? "body too large" : "cancelled");
                    }
                    chunks.push(part.value);
                    return pump();
                });
            };
            return pump();
        })
        .catch(function(e) {
            // No recorded reason means that the browser itself gave up, for example on a failed
            // lookup or a refused connection.
            var reason = entry.reason || CONNECT;
            finish(reason, 0, null, reason === TIMEOUT ? "timed out" : String(e && e.message || e));
        });
});

EM_JS(void, qrv_http_abort, (int id), {
    var entry = Module.qrvFetches && Module.qrvFetches[id];
    if (entry) {
        // 7 is CANCELLED in the fetch function's table. The rejection that follows reaches its
        // catch, which reports this reason.
        entry.reason = 7;
        entry.control.abort();
    }
});

namespace qrv {

// Matches the browser's callbacks to transfers by number. The map shares ownership, so a transfer
// lives until its fetch ends even if the caller lets go of it.
struct HttpClient::Worker {
    std::map<int, std::shared_ptr<HttpTransfer>> running;
    // Numbers count up and are not handed out again, so a late callback for an ended transfer
    // finds no entry instead of hitting another one.
    int next_id = 1;

    // 1: go on; 2: over the body limit; 0: cancelled.
    int progress(int id, double total) {
        auto it = running.find(id);
        // An unknown number answers 0, which makes the page abort that fetch.
        if (it == running.end()) return 0;
        HttpTransfer& t = *it->second;
        // A cancel request is noticed here, when the next chunk arrives.
        if (t.cancel_requested()) return 0;
        // A body of exactly the limit passes: with a limit of 1000, a total of 1000 goes on and
        // 1001 stops. The total comes as a double because JavaScript numbers are doubles.
        if (total > double(t.max_body_)) return 2;
        t.bytes_.store(uint64_t(total), std::memory_order_relaxed);
        return 1;
    }

    void finished(int id, int error, int status, const uint8_t* bytes, size_t size, const char* message) {
        auto it = running.find(id);
        if (it == running.end()) return;
        // The reference is moved out first, so the transfer outlives its map entry until this
        // function returns.
        std::shared_ptr<HttpTransfer> t = std::move(it->second);
        running.erase(it);
        // Checks the limit again on the size actually delivered, before anything is stored.
        if (error == int(HttpTransfer::Error::NONE) && size > t->max_body_) error = int(HttpTransfer::Error::TOO_LARGE);
        if (error != int(HttpTransfer::Error::NONE)) {
            // The page's error numbers are cast directly, so its table and HttpTransfer::Error
            // must keep the same values.
            auto e = HttpTransfer::Error(error);
            t->finish(e == HttpTransfer::Error::CANCELLED ? HttpTransfer::State::CANCELLED : HttpTransfer::State::FAILED,
                      e, message ? message : "");
            return;
        }
        t->status_code_ = status;
        // Set here as well because a response without a body never reports progress.
        t->bytes_.store(size, std::memory_order_relaxed);
        if (!t->body_file_.empty()) {
            FILE* f = std::fopen(t->body_file_.c_str(), "wb");
            // The pointer is null for an empty body, so fwrite is skipped and an empty file still
            // counts as success.
            bool ok = f && (size == 0 || std::fwrite(bytes, 1, size, f) == size);
            // fclose flushes what stdio still buffers, so a full disk may show up only at this
            // point.
            if (f && std::fclose(f) != 0) ok = false;
            if (!ok) {
                t->finish(HttpTransfer::State::FAILED, HttpTransfer::Error::FILE, "cannot write the body file");
                return;
            }
        } else if (size > 0) {
            t->body_.assign(reinterpret_cast<const char*>(bytes), size);
        }
        // The state changes last, after the status, size and body are in place for whoever sees
        // the transfer as completed.
        t->finish(HttpTransfer::State::COMPLETED, HttpTransfer::Error::NONE, "");
    }
};

}  // namespace qrv

namespace {

// The client whose transfers the browser's callbacks end (the game has one at a time).
std::function<int(int, double)> current_progress;
// Both functions are empty while no client exists; the exported callbacks below test for that.
std::function<void(int, int, int, const uint8_t*, size_t, const char*)> current_finished;

}  // namespace

extern "C" {

// Called from JavaScript only, so it needs the keep-alive mark to survive linking. Without a
// client it answers 0, and the fetch stops.
EMSCRIPTEN_KEEPALIVE int qrv_http_progress(int id, double total) {
    return current_progress ? current_progress(id, total) : 0;
}

EMSCRIPTEN_KEEPALIVE void qrv_http_finished(int id, int error, int status, const uint8_t* bytes, int size,
                                            const char* message) {
    // A size that is zero or negative is passed on as 0, so the conversion to size_t cannot wrap
    // to a huge value.
    if (current_finished) current_finished(id, error, status, bytes, size > 0 ? size_t(size) : 0, message);
}

}  // extern "C"

namespace qrv {
namespace {

bool is_loopback_host(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return host == "[::1]";
}

}  // namespace

// One client at a time answers the browser's callbacks (the game has one).
HttpClient::HttpClient() : worker_(std::make_unique<Worker>()) {
    // The callbacks hold a bare pointer to the worker, so they must be cleared before the worker
    // is destroyed.
    Worker* w = worker_.get();
    current_progress = [w](int id, double total) { return w->progress(id, total); };
    current_finished = [w](int id, int error, int status, const uint8_t* bytes, size_t size, const char* message) {
        w->finished(id, error, status, bytes, size, message);
    };
}

HttpClient::~HttpClient() {
    for (auto& [id, transfer] : worker_->running) {
        // The abort's rejection arrives later as a promise reaction, not inside this loop, so
        // nothing erases from the map while it is walked. By then the callbacks are empty, hence
        // the transfer is finished here.
        qrv_http_abort(id);
        transfer->finish(HttpTransfer::State::CANCELLED, HttpTransfer::Error::CANCELLED, "client shut down");
    }
    current_progress = nullptr;
    current_finished = nullptr;
}

bool HttpClient::address_allowed(std::string_view url) {
    if (url.empty() || url.size() > 8192) return false;
    // Browsers strip tabs and line breaks from a URL and read a backslash as a slash. Refusing
    // them keeps the host checked here the same as the host contacted.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return false;
    bool secure = url.starts_with("https://");
    if (!secure && !url.starts_with("http://")) return false;
    std::string_view rest = url.substr(secure ? 8 : 7);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    std::string host(authority);
    // The colons inside an IPv6 literal are not port separators. The brackets stay on because
    // is_loopback_host compares with them.
    if (host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos) return false;
        host = host.substr(0, close + 1);
    } else if (size_t colon = host.find(':'); colon != std::string::npos) {
        host = host.substr(0, colon);
    }
    // Catches an authority that is only a port, such as :80.
    if (host.empty()) return false;
    return secure || is_loopback_host(host);
}

std::shared_ptr<HttpTransfer> HttpClient::start(const HttpRequest& request) {
    if (!worker_) return nullptr;
    // NaN would slip through both comparisons, as each is false for it; isfinite stops it.
    if (!std::isfinite(request.timeout_seconds) || request.timeout_seconds <= 0 ||
        request.timeout_seconds > MAX_TIMEOUT_SECONDS) {
        return nullptr;
    }
    if (!address_allowed(request.url)) return nullptr;
    std::shared_ptr<HttpTransfer> transfer(new HttpTransfer(request.url, request.body_file, request.max_body_bytes));
    const int id = worker_->next_id++;
    // Registered before the fetch starts, because the callbacks find the transfer by this number.
    worker_->running[id] = transfer;
    // The page's timer counts in milliseconds: 2.5 seconds become 2500.
    qrv_http_fetch(id, request.url.c_str(), request.timeout_seconds * 1000.0);
    return transfer;
}

}  // namespace qrv
