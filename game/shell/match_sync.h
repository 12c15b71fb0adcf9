#pragma once
// The rules of a running online match that every mode follows with its own payloads:
// - the host takes input, readiness and requests only from client seats 1 to human_count − 1, a
//   client takes snapshots and advances only from seat 0;
// - every payload carries the round counter (a bare integer, the first element of an array, or the
//   key "epoch" of a dictionary), and a payload of another round is dropped;
// - until it is live a client sends readiness at once and then at every ready interval; the host
//   counts each client whose readiness carries the host's round and goes live when all are counted;
//   a client goes live on the first snapshot it accepts; then clients send input and the host
//   snapshots, each on its own clock;
// - a member not live by the load time-out ends the match;
// - the host starts the next round by adding 1 to the round and sending an advance; a client
//   accepts an advance only when it names exactly its own round + 1.
// One per round: a level builds a new one when it reloads.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/variant.h"
#include "game/shell/core/relay.h"

namespace qrv::shell {

class Coop;

class MatchSync {
  public:
    struct Timing {
        double ready_interval = 0.35;
        double input_interval = 0.033;
        double snapshot_interval = 0.05;
        double load_timeout = 12.0;
        std::string timeout_text = "Не все игроки загрузили поле.";
    };

    enum class Event : uint8_t {
        IGNORED,   // wrong kind, seat, round or shape
        READY,     // host: a client counted as ready (or counted again)
        LIVE,      // host: the last client became ready, play begins
        INPUT,     // host: a client's input of this round
        SNAPSHOT,  // client: the host's state of this round (the first one makes the client live)
        REQUEST,   // host: a client's request of this round (bare: a restart)
        ADVANCE,   // client: the next round, taken; the level moves on (argument: map or trial)
    };

    struct Received {
        Event event = Event::IGNORED;
        int seat = -1;
        Variant payload;
        // The second element of an [epoch, argument] request or advance; nil for a bare one.
        Variant argument;
    };

    // The round a payload carries: an integer (a real, even a whole one, is none).
    static std::optional<int64_t> payload_epoch(const Variant& payload);

    MatchSync(Coop& coop, Timing timing);

    // The mode's rows; by default [epoch] for input and {"epoch": epoch} for snapshots.
    std::function<Variant()> make_input;
    std::function<Variant()> make_snapshot;
    // Whether a client takes the argument of an [epoch, argument] advance (a map that is its own
    // next map, a valid trial); without it only bare advances are taken.
    std::function<bool(const Variant& argument)> accepts_advance_argument;

    // Classifies one frame from the session's packet_received; readiness, liveness and an accepted
    // advance's new round take effect here.
    Received receive(PacketKind kind, const Variant& payload, int sender);
    // Runs the clocks by one frame: readiness, input or snapshots, the load time-out.
    void update(double delta);

    bool is_live() const { return live_; }
    bool is_ready(int seat) const;
    int get_ready_count() const;
    double get_elapsed() const { return elapsed_; }

    // Client: asks the host for a restart: the bare round, or [round, command].
    void request_restart(const Variant& command = {});
    // Host: the next round: the round goes up by 1 and the clients are told (bare, or
    // [round, argument]). The level then reloads or moves on.
    void advance(const Variant& argument = {});

  private:
    void start_round();

    Coop& coop_;
    Timing timing_;
    bool live_ = false;
    bool ended_ = false;
    std::vector<bool> ready_;  // by seat
    double elapsed_ = 0.0;
    double ready_clock_ = 0.0;
    double input_clock_ = 0.0;
    double snapshot_clock_ = 0.0;
};

}  // namespace qrv::shell
