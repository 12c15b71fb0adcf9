/*
 * Connects the artillery range to the cooperative relay. Packets enter through receive(), where
 * MatchSync sorts them into events that make the range live, steer a seat, start a fire line,
 * apply a snapshot or reload. `live` holds back requests, remote input and client movement until
 * go_live() lifts the opening hold, and `reloading_` closes the packet and physics paths once a
 * reload begins. On a client, apply_snapshot() only records target positions, and _process() then
 * moves the fighters toward them.
 */
#include "game/flanders/artillery_network.h"

#include <cmath>

#include "engine/input/input.h"
#include "engine/io/integral_value.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/runner.h"
#include "game/flanders/artillery.h"
#include "game/models/zombie_player_art.h"
#include "game/shell/coop.h"

namespace qrv::flanders {

using shell::Coop;
using shell::Relay;

shell::MatchSync::Timing artillery_network::timing() {
    shell::MatchSync::Timing t;
    t.ready_interval = READY_STEP;
    t.input_interval = INPUT_STEP;
    t.snapshot_interval = SNAPSHOT_STEP;
    t.load_timeout = LOAD_TIMEOUT;
    t.timeout_text = TIMEOUT_TEXT;
    return t;
}

artillery_network::artillery_network() : Node("ArtilleryNetwork") {}
artillery_network::~artillery_network() = default;

// Looks the range up by its id on each call, so callers must check for null.
Artillery* artillery_network::range() const {
    return ObjectDB::get_as<Artillery>(field);
}

void artillery_network::_enter_tree() {
    Coop* coop = Coop::of(this);
    if (!coop) return;
    // The sync is built on the first entry only and survives re-entry, unlike the packet
    // connection below, which is made on each entry.
    if (!sync_) {
        sync_ = std::make_unique<shell::MatchSync>(*coop, timing());
        sync_->make_snapshot = [this] { return snapshot(); };
        sync_->make_input = [this] { return input(); };
    }
    coop->packet_received.connect(
        this, [this](shell::PacketKind kind, const Variant& payload, int sender) { receive(kind, payload, sender); });
    target_positions.clear();
    // Targets start where the fighters stand, so a client made live before its first snapshot
    // holds them in place instead of pulling them to the origin. A null fighter still takes an
    // entry, which keeps the index equal to the seat.
    if (Artillery* r = range())
        for (combat::Runner* f : r->player_list()) target_positions.push_back(f ? f->get_global_position() : Vector2());
    set_physics_process(true);
    set_process(true);
    // A host alone has nobody to wait for.
    if (sync_->is_live() && !live) go_live();
}

void artillery_network::_exit_tree() {
    // The connected lambda holds `this`; left in place, it would handle each packet twice after
    // re-entry.
    if (Coop* coop = Coop::of(this)) coop->packet_received.disconnect_all(this);
}

void artillery_network::go_live() {
    live = true;
    if (Artillery* r = range()) r->set_opening_hold(false);
}

Variant artillery_network::snapshot() const {
    const Coop* coop = Coop::of(this);
    const Artillery* r = range();
    if (!coop || !r) return {};
    // The order of these five items must match what ArtilleryRows::read_snapshot expects on the
    // client.
    return Variant(Array{Variant(coop->epoch), Variant(r->elapsed()), Variant(int64_t(r->impact_count())),
                         Variant(r->player_snapshot()), r->fire_line_snapshot()});
}

Variant artillery_network::input() const {
    const Coop* coop = Coop::of(this);
    Vector2 move;
    if (Input* in = Input::of(get_tree())) move = in->get_vector("move_left", "move_right", "move_up", "move_down");
    // A non-finite vector is sent as zero, and length is capped at 1: (1, 1) would go out as about
    // (0.71, 0.71).
    move = move.is_finite() ? move.limit_length(1.0f) : Vector2();
    return Variant(Array{Variant(coop ? coop->epoch : 0), Variant(move)});
}

bool artillery_network::accepts_snapshot(const Variant& payload) const {
    const Artillery* r = range();
    return r && ArtilleryRows::read_snapshot(payload, r->players.size()).has_value();
}

void artillery_network::request_restart() {
    Coop* coop = Coop::of(this);
    if (!live || !coop || !sync_) return;
    if (coop->authority) {
        restart_all();
        return;
    }
    sync_->request_restart(Variant(RESTART));
}

void artillery_network::request_fire_line() {
    Coop* coop = Coop::of(this);
    if (!live || !coop) return;
    if (coop->authority) {
        if (Artillery* r = range()) r->start_fire_line();
        return;
    }
    coop->send(Relay::REQUEST_PACKET, Variant(Array{Variant(coop->epoch), Variant(FIRE_LINE)}));
}

void artillery_network::restart_all() {
    Coop* coop = Coop::of(this);
    // With a reload already under way, a second request must not advance the round again.
    if (!coop || !coop->authority || !sync_ || reloading_) return;
    // The advance carries the new round; this peer's round moves with it.
    sync_->advance();
    reload_range();
}

void artillery_network::reload_range() {
    // Both flags are set before reload(), so packets and physics ticks that come during it are
    // dropped.
    live = false;
    reloading_ = true;
    if (Artillery* r = range()) r->reload();
}

void artillery_network::receive(shell::PacketKind kind, const Variant& payload, int sender) {
    Coop* coop = Coop::of(this);
    if (!coop || !sync_ || reloading_) return;
    // Checked before the sync sees the packet, because a SNAPSHOT event makes a waiting client
    // live even before its rows are applied.
    if (!coop->authority && kind == Relay::SNAPSHOT_PACKET && !accepts_snapshot(payload)) return;
    const shell::MatchSync::Received got = sync_->receive(kind, payload, sender);
    switch (got.event) {
        case shell::MatchSync::Event::IGNORED:
        case shell::MatchSync::Event::READY:
            return;
        case shell::MatchSync::Event::LIVE:
            if (!live) go_live();
            return;
        case shell::MatchSync::Event::INPUT:
            take_input(got.seat, payload);
            return;
        case shell::MatchSync::Event::REQUEST: {
            if (!live) return;
            const Array* items = payload.get_if<Array>();
            const std::string* what = got.argument.get_if<std::string>();
            if (!items || items->size() != 2 || !what) return;
            if (*what == RESTART) {
                restart_all();
            } else if (*what == FIRE_LINE) {
                if (Artillery* r = range()) r->start_fire_line();
            }
            return;
        }
        case shell::MatchSync::Event::SNAPSHOT:
            if (!live) go_live();
            apply_snapshot(payload);
            return;
        case shell::MatchSync::Event::ADVANCE:
            // The round already moved to the host's new one.
            reload_range();
            return;
    }
}

void artillery_network::take_input(int seat, const Variant& payload) {
    Artillery* r = range();
    const std::optional<Vector2> move = ArtilleryRows::read_input(payload);
    if (!live || !move || !r) return;
    const std::vector<combat::Runner*> fighters = r->player_list();
    // Seat 0 can't be steered by a packet; with three fighters, only seats 1 and 2 pass.
    if (seat < 1 || size_t(seat) >= fighters.size() || !fighters[size_t(seat)]) return;
    combat::Runner* f = fighters[size_t(seat)];
    f->remote.direction = *move;
    // Each input sets the time back to the full span; it doesn't add to what is left.
    f->remote.time = float(REMOTE_INPUT_TIME);
}

void artillery_network::apply_snapshot(const Variant& payload) {
    Artillery* r = range();
    const std::optional<ArtilleryRows::Snapshot> s = r ? ArtilleryRows::read_snapshot(payload, r->players.size())
                                                       : std::nullopt;
    if (!s) return;
    // Clock, count and line go in one call, since apply_shells has to interleave barrage and line
    // in the host's order.
    r->apply_shells(s->clock, s->count, *s->fire_line);
    const Array& rows = *s->players;
    const std::vector<combat::Runner*> fighters = r->player_list();
    const std::vector<models::zombie_player_art*> arts = r->appearance_list();
    const auto layout = Artillery::player_layout();
    if (target_positions.size() < rows.size()) target_positions.resize(rows.size());
    for (size_t seat = 0; seat < rows.size(); ++seat) {
        // A malformed row is skipped; the rest of the snapshot still applies.
        const std::optional<Artillery::PlayerRow> row = layout.read(rows[seat]);
        if (!row) continue;
        target_positions[seat] = row->position;
        // The fighter's run speed caps the velocity given to its art; without a fighter the cap is
        // 0, so the art gets no velocity.
        const float run = seat < fighters.size() && fighters[seat] ? fighters[seat]->movement.run_speed : 0.0f;
        if (seat < arts.size() && arts[seat]) arts[seat]->replicated_velocity = row->velocity.limit_length(run);
    }
}

void artillery_network::_physics_process(double delta) {
    if (!sync_ || reloading_) return;
    sync_->update(delta);
    // A client stays here until the host's first snapshot makes it live.
    if (!live && sync_->is_live() && Coop::of(this) && Coop::of(this)->authority) go_live();
}

void artillery_network::_process(double delta) {
    const Coop* coop = Coop::of(this);
    Artillery* r = range();
    if (!live || !coop || coop->authority || !r) return;
    // Clients run no physics for any player: each one glides toward where the host has it.
    const float f = float(1.0 - std::exp(-FOLLOW_RATE * delta));
    const std::vector<combat::Runner*> fighters = r->player_list();
    for (size_t seat = 0; seat < fighters.size() && seat < target_positions.size(); ++seat)
        if (combat::Runner* fighter = fighters[seat])
            fighter->set_global_position(fighter->get_global_position().lerp(target_positions[seat], f));
}

}  // namespace qrv::flanders
