#pragma once
// One HTTP GET run by HttpClient's worker thread. The main thread reads its state and progress at
// any time without blocking; the response (status code, body, error) is final and safe to read once
// done() is true.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qrv {

class HttpTransfer {
  public:
    enum class State : uint8_t {
        RUNNING,    // queued or under way
        COMPLETED,  // a whole response arrived (whatever its status code)
        FAILED,     // see error()
        CANCELLED,  // cancel() was called, or the client shut down
    };

    enum class [[nodiscard]] Error : uint8_t {
        NONE,
        CONNECT,    // name resolution or connection failed
        TLS,        // handshake or certificate/host-name verification failed
        TIMEOUT,    // the whole transfer took longer than allowed
        TOO_LARGE,  // the body would exceed the limit
        FILE,       // the body file could not be opened or written
        PROTOCOL,   // a malformed or unexpected answer
        CANCELLED,
    };

    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    const std::string& url() const { return url_; }
    State state() const { return state_.load(std::memory_order_acquire); }
    bool done() const { return state() != State::RUNNING; }
    // Body bytes received so far (written to the file, or kept).
    uint64_t bytes_received() const { return bytes_.load(std::memory_order_relaxed); }

    // Valid once done().
    long status_code() const { return done() ? status_code_ : 0; }
    bool completed_with(long status) const { return state() == State::COMPLETED && status_code_ == status; }
    Error error() const { return done() ? error_ : Error::NONE; }
    const std::string& error_message() const { return done() ? error_message_ : EMPTY; }
    // The body when it was kept in memory (no body file); empty until done().
    const std::string& body() const { return done() ? body_ : EMPTY; }

    // Stops the transfer soon; its state becomes CANCELLED unless it already ended. A body file
    // keeps what was written so far: deleting it is the caller's business.
    void cancel() { cancel_requested_.store(true, std::memory_order_relaxed); }
    bool cancel_requested() const { return cancel_requested_.load(std::memory_order_relaxed); }

  private:
    friend class HttpClient;
    static inline const std::string EMPTY;

    HttpTransfer(std::string url, std::filesystem::path body_file, uint64_t max_body)
        : url_(std::move(url)), body_file_(std::move(body_file)), max_body_(max_body) {}

    // Written by the worker only; published by the release store of state_.
    void finish(State state, Error error, std::string message) {
        error_ = error;
        error_message_ = std::move(message);
        state_.store(state, std::memory_order_release);
    }

    const std::string url_;
    const std::filesystem::path body_file_;
    const uint64_t max_body_;

    std::atomic<State> state_{State::RUNNING};
    std::atomic<uint64_t> bytes_{0};
    std::atomic<bool> cancel_requested_{false};

    // Worker-side fields.
    long status_code_ = 0;
    Error error_ = Error::NONE;
    std::string error_message_;
    std::string body_;
    // Set by the desktop worker's body callback; the web page's fetch reports these itself.
    [[maybe_unused]] bool over_limit_ = false;
    [[maybe_unused]] bool write_failed_ = false;
};

}  // namespace qrv
