/*
 * Links the players of a co-op match on this map. The host carries out chops and interactions, its
 * own directly and the clients' as they arrive in receive(), and supplies snapshots of players,
 * trees and station. A client sends its wishes and its move input, applies the snapshots it gets
 * and eases its runners towards the received positions in _process. MatchSync, updated from the
 * physics step, decides when the match is live; until then requests are dropped.
 */
#include "game/flanders/rear_life_network.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/runner.h"
#include "game/flanders/fields.h"
#include "game/flanders/train.h"
#include "game/shell/coop.h"
#include "game/shell/match_sync.h"

namespace qrv::flanders {

using combat::Runner;
using shell::Coop;
using shell::Relay;

namespace {

shell::MatchSync::Timing rear_life_timing() {
    shell::MatchSync::Timing t;
    t.ready_interval = rear_life_network::READY_STEP;
    t.input_interval = rear_life_network::INPUT_STEP;
    t.snapshot_interval = rear_life_network::SNAPSHOT_STEP;
    t.load_timeout = rear_life_network::LOAD_TIMEOUT;
    t.timeout_text = rear_life_network::TIMEOUT_TEXT;
    return t;
}

// Yields nothing for another type, NaN or infinity, so a bad payload cannot reach a runner's
// direction or a chop's aim.
std::optional<Vector2> finite_vector(const Variant& v) {
    const Vector2* p = v.get_if<Vector2>();
    if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) return std::nullopt;
    return *p;
}

}  // namespace

rear_life_network::rear_life_network() : Node("RearLifeNetwork") {}

rear_life_network::~rear_life_network() = default;

Fields* rear_life_network::fields() const {
    return ObjectDB::get_as<Fields>(field);
}

bool rear_life_network::is_live() const {
    return sync_ && sync_->is_live();
}

void rear_life_network::_ready() {
    Coop* coop = Coop::of(this);
    // A second _ready must not connect the receiver again, or each packet would be handled twice.
    if (!coop || connected_) return;
    connected_ = true;
    sync_ = std::make_unique<shell::MatchSync>(*coop, rear_life_timing());
    sync_->make_input = [this] { return input_row(); };
    sync_->make_snapshot = [this] { return Variant(snapshot()); };
    coop->packet_received.connect(this, [this](shell::PacketKind kind, const Variant& payload, int sender) {
        receive(kind, payload, sender);
    });
    // Seeded with the present positions, so before the first snapshot _process has nowhere else to
    // pull the runners.
    if (const Fields* f = fields())
        for (Runner* p : f->players()) received_positions.push_back(p ? p->get_position() : Vector2());
    set_physics_process(true);
    set_process(true);
    // A host alone has nobody to wait for.
    if (sync_->is_live() && coop->authority)
        if (Fields* f = fields()) f->set_opening_hold(false);
}

Variant rear_life_network::input_row() const {
    const Coop* coop = Coop::of(this);
    Vector2 move;
    if (Input* input = Input::of(get_tree()))
        move = input->get_vector("move_left", "move_right", "move_up", "move_down").limit_length(1.0f);
    return Variant(Array{Variant(coop ? coop->epoch : int64_t(1)), Variant(move)});
}

// The order is fixed: epoch, players, trees, station. snapshot_shape_ok and apply_snapshot read by
// index, so a missing part is sent as an empty array to keep the count at four.
Array rear_life_network::snapshot() const {
    const Coop* coop = Coop::of(this);
    const Fields* f = fields();
    Array out;
    out.push_back(Variant(coop ? coop->epoch : int64_t(1)));
    out.push_back(Variant(f ? f->player_snapshot() : Array()));
    out.push_back(Variant(f ? f->tree_snapshot() : Array()));
    const Train* job = f ? f->station() : nullptr;
    out.push_back(Variant(job ? job->snapshot() : Array()));
    return out;
}

// The host acts at once as seat 0. A client changes nothing locally and sees the effect when a
// later snapshot brings it.
void rear_life_network::request_chop(Vector2 aim) {
    Coop* coop = Coop::of(this);
    Fields* f = fields();
    if (!coop || !f || !is_live()) return;
    if (coop->authority) {
        f->start_chop(aim, 0);
        return;
    }
    coop->send(Relay::REQUEST_PACKET, Variant(Array{Variant(coop->epoch), Variant(aim)}));
}

void rear_life_network::request_interact() {
    Coop* coop = Coop::of(this);
    Fields* f = fields();
    if (!coop || !f || !is_live()) return;
    if (coop->authority) {
        if (Train* job = f->station()) job->interact(0);
        return;
    }
    // Shares its packet kind with the chop; receive() tells them apart by type, text for an
    // interaction and a vector for a chop.
    coop->send(Relay::REQUEST_PACKET, Variant(Array{Variant(coop->epoch), Variant(std::string(INTERACT))}));
}

// Guards the unchecked indexing in apply_snapshot: with two players there must be exactly two
// rows, or the snapshot is refused.
bool rear_life_network::snapshot_shape_ok(const Variant& payload) const {
    const Array* items = payload.get_if<Array>();
    const Fields* f = fields();
    if (!items || items->size() != 4 || !f) return false;
    const Array* rows = (*items)[1].get_if<Array>();
    return rows && int(rows->size()) == f->player_count() && (*items)[2].is<Array>() && (*items)[3].is<Array>();
}

void rear_life_network::receive(shell::PacketKind kind, const Variant& payload, int sender) {
    Coop* coop = Coop::of(this);
    Fields* f = fields();
    if (!sync_ || !coop || !f) return;
    // Rear life never moves the round on, and a client goes live only on a snapshot it can read.
    if (kind == Relay::ADVANCE_PACKET) return;
    if (!coop->authority && kind == Relay::SNAPSHOT_PACKET && !snapshot_shape_ok(payload)) return;
    // Read before sync_->receive, which can itself make the match live. Comparing with the earlier
    // state lifts the opening hold on that change and not on later packets.
    const bool was_live = sync_->is_live();
    const shell::MatchSync::Received got = sync_->receive(kind, payload, sender);
    using Event = shell::MatchSync::Event;
    switch (got.event) {
        case Event::LIVE:
            if (!was_live) f->set_opening_hold(false);
            return;
        case Event::SNAPSHOT:
            if (!was_live) f->set_opening_hold(false);
            apply_snapshot(payload.get<Array>());
            return;
        case Event::INPUT:
        case Event::REQUEST: {
            if (!was_live) return;
            const Array* items = payload.get_if<Array>();
            if (!items || items->size() != 2) return;
            const Variant& argument = (*items)[1];
            if (got.event == Event::REQUEST) {
                if (const std::string* text = argument.get_if<std::string>()) {
                    if (*text == INTERACT)
                        if (Train* job = f->station()) job->interact(got.seat);
                    return;
                }
            }
            std::optional<Vector2> vector = finite_vector(argument);
            // Input that carries text, and a request with neither text nor a finite vector, end
            // here.
            if (!vector) return;
            if (got.event == Event::REQUEST) {
                f->start_chop(*vector, got.seat);
            } else if (Runner* p = f->player(got.seat)) {
                // Limited again on arrival: a received (3, 4) counts as (0.6, 0.8). Each input
                // also sets the time back to the full REMOTE_INPUT_TIME.
                p->remote.direction = vector->limit_length(1.0f);
                p->remote.time = REMOTE_INPUT_TIME;
            }
            return;
        }
        default:
            return;
    }
}

// Needs a payload that has passed snapshot_shape_ok. Positions are stored as targets for _process,
// and a row that yields no finite position leaves that seat's last target in place.
void rear_life_network::apply_snapshot(const Array& items) {
    Fields* f = fields();
    if (!f) return;
    const Array& rows = items[1].get<Array>();
    received_positions.resize(size_t(f->player_count()));
    for (int seat = 0; seat < f->player_count(); ++seat) {
        const Vector2 at = f->apply_player_snapshot(seat, rows[size_t(seat)]);
        if (at.is_finite()) received_positions[size_t(seat)] = at;
    }
    f->apply_tree_snapshot(items[2]);
    if (Train* job = f->station()) (void)job->apply_snapshot(items[3]);
}

void rear_life_network::_physics_process(double delta) {
    if (sync_) sync_->update(delta);
}

void rear_life_network::_process(double delta) {
    const Coop* coop = Coop::of(this);
    Fields* f = fields();
    if (!coop || coop->authority || !f || !is_live()) return;
    // The exponential makes the easing independent of frame rate: with FOLLOW_RATE * delta = 0.5 a
    // frame covers 39% of the gap, and two frames of half the length cover the same.
    const float follow = float(1.0 - std::exp(-FOLLOW_RATE * delta));
    for (int seat = 0; seat < f->player_count() && size_t(seat) < received_positions.size(); ++seat)
        if (Runner* p = f->player(seat)) p->set_position(p->get_position().lerp(received_positions[size_t(seat)], follow));
}

}  // namespace qrv::flanders
