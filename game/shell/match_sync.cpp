/*
 * Runs one member's side of the round protocol, as host or client by coop_.authority. receive()
 * sorts incoming frames and changes readiness, liveness and the round, while update() moves the
 * clocks and sends what the present state calls for. The round number is kept in coop_.epoch,
 * outside this object; start_round() resets what belongs to a single round. Once the load time-out
 * sets ended_, both paths stay shut.
 */
#include "game/shell/match_sync.h"

#include <algorithm>
#include <cmath>

#include "game/shell/coop.h"

namespace qrv::shell {

namespace {

// Every peer writes its round as an integer; a real, even a whole one, is none.
std::optional<int64_t> round_of(const Variant& value) {
    const int64_t* round = value.get_if<int64_t>();
    return round ? std::optional<int64_t>(*round) : std::nullopt;
}

// A clock that fell behind by several intervals (a long frame) sends once, not a burst.
void rewind(double& clock, double interval) {
    // With an interval of 0.05, a clock at -0.01 goes to 0.04 and keeps the average rate; one at
    // -0.12 would still be at -0.07, so it starts over at 0.05.
    clock += interval;
    if (clock <= 0.0) clock = interval;
}

}  // namespace

// An empty array, a dictionary without the key or a value that is no integer gives no round, and
// that compares unequal to every epoch in receive().
std::optional<int64_t> MatchSync::payload_epoch(const Variant& payload) {
    if (payload.is<Array>()) {
        const Array& items = payload.get<Array>();
        if (items.empty()) return std::nullopt;
        return round_of(items[0]);
    }
    if (payload.is<Dictionary>()) {
        const Variant* value = payload.get<Dictionary>().find(Variant("epoch"));
        return value ? round_of(*value) : std::nullopt;
    }
    return round_of(payload);
}

MatchSync::MatchSync(Coop& coop, Timing timing) : coop_(coop), timing_(std::move(timing)) {
    start_round();
}

void MatchSync::start_round() {
    // One flag per seat, and at least one even if human_count is 0. Seat 0 is the host, whose flag
    // stays false because readiness is taken only from seat 1 up.
    ready_.assign(size_t(std::max(coop_.human_count, 1)), false);
    // A host alone has nobody to wait for.
    live_ = coop_.authority && coop_.human_count <= 1;
    elapsed_ = 0.0;
    // A clock at zero is due on the first update that uses it, so the first packet goes out
    // without waiting for an interval.
    ready_clock_ = 0.0;
    input_clock_ = 0.0;
    snapshot_clock_ = 0.0;
}

bool MatchSync::is_ready(int seat) const {
    return seat >= 0 && size_t(seat) < ready_.size() && ready_[size_t(seat)];
}

int MatchSync::get_ready_count() const {
    return int(std::count(ready_.begin(), ready_.end(), true));
}

MatchSync::Received MatchSync::receive(PacketKind kind, const Variant& payload, int sender) {
    Received out;
    out.seat = sender;
    if (!coop_.online || ended_) return out;
    std::optional<int64_t> round = payload_epoch(payload);

    if (coop_.authority) {
        bool client_kind =
            kind == Relay::INPUT_PACKET || kind == Relay::READY_PACKET || kind == Relay::REQUEST_PACKET;
        if (!client_kind || sender < 1 || sender >= coop_.human_count) return out;
        // A payload without a round fails here too, so a late frame from the last round cannot
        // mark a seat ready in this one.
        if (round != coop_.epoch) return out;
        if (kind == Relay::READY_PACKET) {
            if (size_t(sender) < ready_.size()) ready_[size_t(sender)] = true;
            // The host's own seat is left out of the count: with three players, seats 1 and 2 must
            // both report. A repeated report sets the same flag again and adds nothing.
            bool all = get_ready_count() >= coop_.human_count - 1;
            out.event = Event::READY;
            if (all && !live_) {
                live_ = true;
                out.event = Event::LIVE;
            }
        } else if (kind == Relay::INPUT_PACKET) {
            if (!live_) return out;
            out.event = Event::INPUT;
        } else {
            // An array must be exactly [epoch, argument]; a bare round leaves the argument nil.
            if (payload.is<Array>()) {
                const Array& items = payload.get<Array>();
                if (items.size() != 2) return out;
                out.argument = items[1];
            }
            out.event = Event::REQUEST;
        }
        out.payload = payload;
        return out;
    }

    if (sender != 0) return out;
    if (kind == Relay::SNAPSHOT_PACKET) {
        if (round != coop_.epoch) return out;
        live_ = true;
        out.event = Event::SNAPSHOT;
        out.payload = payload;
        return out;
    }
    if (kind == Relay::ADVANCE_PACKET) {
        // At round 4 only 5 is taken, so a repeated advance is dropped once the first has been
        // applied.
        if (!round || *round != coop_.epoch + 1) return out;
        if (payload.is<Array>()) {
            const Array& items = payload.get<Array>();
            if (items.size() != 2) return out;
            // The argument is judged before the epoch changes, so a refused advance leaves the
            // client in its round.
            if (!accepts_advance_argument || !accepts_advance_argument(items[1])) return out;
            out.argument = items[1];
        } else if (payload.is<Dictionary>()) {
            return out;
        }
        coop_.epoch = *round;
        // The client is no longer live after this and reports readiness for the new round until a
        // snapshot arrives.
        start_round();
        out.event = Event::ADVANCE;
        out.payload = payload;
    }
    return out;
}

void MatchSync::update(double delta) {
    if (!coop_.online || ended_) return;
    // A NaN would stick in the clocks and a negative step would push the sends back, so both count
    // as no time passed.
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    elapsed_ += delta;
    if (!live_ && elapsed_ >= timing_.load_timeout) {
        // Set before finish(), so a call back into receive() or update() from there returns at
        // once.
        ended_ = true;
        coop_.finish(timing_.timeout_text);
        return;
    }
    if (coop_.authority) {
        if (!live_) return;
        snapshot_clock_ -= delta;
        if (snapshot_clock_ <= 0.0) {
            coop_.send(Relay::SNAPSHOT_PACKET,
                       make_snapshot ? make_snapshot() : Variant(Dictionary{{"epoch", coop_.epoch}}));
            rewind(snapshot_clock_, timing_.snapshot_interval);
        }
        return;
    }
    if (!live_) {
        ready_clock_ -= delta;
        if (ready_clock_ <= 0.0) {
            coop_.send(Relay::READY_PACKET, coop_.epoch);
            rewind(ready_clock_, timing_.ready_interval);
        }
        return;
    }
    input_clock_ -= delta;
    if (input_clock_ <= 0.0) {
        coop_.send(Relay::INPUT_PACKET, make_input ? make_input() : Variant(Array{coop_.epoch}));
        rewind(input_clock_, timing_.input_interval);
    }
}

void MatchSync::request_restart(const Variant& command) {
    if (!coop_.online || coop_.authority) return;
    coop_.send(Relay::REQUEST_PACKET,
               command.is_nil() ? Variant(coop_.epoch) : Variant(Array{coop_.epoch, command}));
}

void MatchSync::advance(const Variant& argument) {
    if (!coop_.online || !coop_.authority) return;
    // Raised before sending, because clients accept only their own round + 1; the host then waits
    // for readiness again unless it plays alone.
    coop_.epoch += 1;
    coop_.send(Relay::ADVANCE_PACKET,
               argument.is_nil() ? Variant(coop_.epoch) : Variant(Array{coop_.epoch, argument}));
    start_round();
}

}  // namespace qrv::shell
