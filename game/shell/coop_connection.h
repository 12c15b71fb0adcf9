#pragma once
// Where the session's attempt at a room stands on its current socket, and which way it reaches a
// relay: the request's state and its deadline, kept in one place instead of a set of flags.
#include <cstdint>

namespace qrv::shell {

class CoopConnection {
  public:
    enum class State : uint8_t {
        UNSENT,          // no request on this socket yet (none, connecting, or just open)
        AWAITING_REPLY,  // the request went out; without an answer by the deadline the attempt fails
        ANSWERED,        // the relay has answered
    };
    enum class Route : uint8_t {
        PUBLIC,           // the public relay or the one the environment names
        PUBLIC_THEN_LAN,  // the public relay, then the local network when it cannot be reached
        LAN,              // a relay on the local network
    };

    State state() const { return state_; }
    Route route() const { return route_; }
    bool on_lan() const { return route_ == Route::LAN; }
    bool lan_fallback_allowed() const { return route_ == Route::PUBLIC_THEN_LAN; }
    double deadline() const { return deadline_; }

    void set_route(Route route) { route_ = route; }
    // A new socket, or none: nothing sent on it.
    void drop() { state_ = State::UNSENT; }
    void set_deadline(double at) { deadline_ = at; }
    bool past_deadline(double now) const { return now >= deadline_; }

    bool request_due() const { return state_ == State::UNSENT; }
    void request_sent(double reply_deadline) {
        state_ = State::AWAITING_REPLY;
        deadline_ = reply_deadline;
    }
    // Any message but a pong answers the request.
    void answered() {
        if (state_ == State::AWAITING_REPLY) state_ = State::ANSWERED;
    }
    bool reply_overdue(double now) const { return state_ == State::AWAITING_REPLY && now >= deadline_; }

  private:
    State state_ = State::UNSENT;
    Route route_ = Route::PUBLIC;
    double deadline_ = 0.0;
};

}  // namespace qrv::shell
