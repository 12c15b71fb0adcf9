/*
 * Runs one online round from loading to its end. While loading, clients repeat a ready report and
 * the host counts seats; once every client seat has reported, the host goes live, and each client
 * follows when it takes its first snapshot. From then on the physics step paces the traffic,
 * snapshots from the host and input rows from clients, while the frame step glides a client's
 * actors towards the positions the last snapshot stored. The session's epoch ties packets to a
 * round, so late ones from the previous round are ignored. Once the node has ended, packets and
 * physics steps do nothing more.
 */
#include "game/battle/coop_battle.h"

#include <chrono>
#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/net/codec.h"
#include "engine/scene/input_event.h"
#include "engine/render/node2d.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battlefield.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"

namespace qrv::battle {

using combat::Runner;
using shell::Coop;
using shell::Relay;

namespace {

// True on the first press alone: echoes from a held key and releases are refused. The key is also
// tested directly, so Escape leaves even where ui_cancel is bound to something else.
bool is_escape(const InputEvent& event) {
    if (event.is_echo() || !event.is_pressed()) return false;
    if (event.is_action_pressed("ui_cancel")) return true;
    const auto* key = event.as<InputEventKey>();
    return key && key->keycode == Key::ESCAPE;
}

// A peer writes its round as an integer; a real, even a whole one, is no round.
bool is_epoch(const Variant& v, int64_t epoch) {
    const int64_t* round = v.get_if<int64_t>();
    return round && *round == epoch;
}

}  // namespace

CoopBattle::CoopBattle() {
    set_name("CoopBattle");
}

CoopBattle::~CoopBattle() = default;

Coop* CoopBattle::coop() const {
    return Coop::of(this);
}

double CoopBattle::real_now() const {
    if (real_clock) return real_clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CoopBattle::_enter_tree() {
    Coop* session = coop();
    if (!session || !depot) return;
    // Once: a node moved to another parent enters the tree again.
    const bool first_entry = !connected_;
    connected_ = true;
    if (first_entry)
        session->packet_received.connect(this, [this](shell::PacketKind kind, const Variant& data, int sender) {
            receive(kind, data, sender);
        });

    // A prop's position in this list is its index in the terrain rows, so host and client must
    // gather the groups in the same order. Ids are kept rather than pointers because a prop may be
    // freed during the round while its index has to keep its meaning.
    props.clear();
    if (SceneTree* tree = get_tree()) {
        for (const char* group : PROP_GROUPS)
            for (Node* prop : tree->get_nodes_in_group(group))
                props.push_back(prop->get_instance_id());
    }

    // Both sides start held. The host lifts its hold in receive_on_host, when the last missing
    // seat reports ready.
    depot->set_opening_hold(true);
    combat::GunEffects* effects = depot->gun_effects();
    if (session->authority) {
        if (effects && first_entry) {
            effects->sound_played.connect(this, [this](const std::string& path, Vector2 at, float gain) {
                record_audio(path, at, gain);
            });
        }
    } else {
        depot->battle_root().set_physics_process(false);
        if (effects) {
            effects->set_physics_process(false);
            effects->set_process(false);
        }
        // No pickup heals on a client: the host's drop rows say who took one.
        if (Node* drops = depot->battle_root().get_node_or_null("MedkitDrops"))
            for (Node* pickup : drops->get_children())
                pickup->set_physics_process(false);
    }
    set_physics_process(true);
    set_process(!session->authority);
    set_process_unhandled_input(true);
}

void CoopBattle::_exit_tree() {
    // Targets belong to the actors of this stay in the tree; the next snapshot fills the map
    // again.
    locations.clear();
}

void CoopBattle::_physics_process(double delta) {
    Coop* session = coop();
    if (!session || !depot || ended_ || !session->online) return;
    // A bad step counts as no time, so the clocks below can neither become NaN nor run backwards.
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;

    if (!is_live) {
        countdown -= delta;
        // Host and clients each run this limit while not yet live. ended_ is set before finish, so
        // nothing that call sets off can send or receive through this node.
        if (countdown <= 0.0) {
            ended_ = true;
            session->finish(LOAD_FAILED_TEXT);
            return;
        }
        if (!session->authority) {
            ready_clock -= delta;
            // The clock starts at zero, so the first report leaves on the first step and then one
            // every 0.35 s, 21 steps at 60 Hz. Repeating until a snapshot is taken means one
            // missed report delays the start without blocking it.
            if (ready_clock <= CLOCK_TOLERANCE) {
                ready_clock = READY_STEP;
                send_value(Relay::READY_PACKET, Variant(session->epoch));
            }
        }
        return;
    }

    clock -= delta;
    // A queued shot or grenade skips the wait for the next input step. The host queues neither, so
    // its snapshots follow the clock alone: at 60 Hz, 0.05 s is every third step, or 20 a second.
    if (clock > CLOCK_TOLERANCE && !queued_fire && !queued_grenade) return;
    if (session->authority) {
        clock = snapshot_interval();
        send_snapshot();
        return;
    }
    // A queued shot waits for the gap rather than pushing the client over the relay's rate.
    if (real_now() - last_input_sent_ < MIN_INPUT_GAP) return;
    clock = INPUT_STEP;
    send_input();
}

// Builds one input row from the current state of the controls and clears the queued actions, so
// each tap or throw is sent in one row.
void CoopBattle::send_input() {
    Coop* session = coop();
    BattleInput row;
    row.epoch = session->epoch;
    if (Input* input = Input::of(get_tree()))
        row.move = input->get_vector("move_left", "move_right", "move_up", "move_down").limit_length(1.0f);
    bool assist = false;
    if (queued_fire || queued_grenade) {
        // A queued action keeps the aim taken at the moment of the event, since the pointer may
        // have moved by the time the row leaves. Assisted aim is therefore considered just for
        // rows with nothing queued.
        row.aim = last_aim;
    } else {
        row.aim = shell::MobileControls::world_aim(depot->battle_root());
        if (Runner* local = depot->local_fighter()) {
            if (std::optional<Vector2> point = local->local_assist()) {
                row.aim = *point;
                assist = true;
            }
        }
    }
    if (!row.aim.is_finite()) row.aim = Vector2();
    Input* input = Input::of(get_tree());
    // An assist point counts as holding fire, and the row's assisted flag lets the host tell it
    // from a pressed button.
    row.fire_held = (input && input->is_action_pressed("fire")) || assist;
    row.tap_shot = queued_fire;
    row.throw_queued = queued_grenade;
    row.assisted = assist;
    last_input_sent_ = real_now();
    send_player_input(row.to_variant().get<Array>());
    queued_fire = false;
    queued_grenade = false;
}

void CoopBattle::send_packet(shell::PacketKind kind, std::span<const uint8_t> payload) {
    if (Coop* session = coop()) session->send_encoded(kind, payload);
}

void CoopBattle::send_value(shell::PacketKind kind, const Variant& payload) {
    send_packet(kind, encode(payload));
}

void CoopBattle::send_player_input(const Array& packet) {
    send_value(Relay::INPUT_PACKET, Variant(packet));
}

void CoopBattle::send_snapshot() {
    static_assert(SNAPSHOT_BUDGET + 1 == Relay::MAX_FRAME, "a snapshot frame is its kind byte and the payload");
    Coop* session = coop();
    SnapshotRecord record = write_snapshot();
    BattleSnapshot::TrimReport report = trim_snapshot(record, SNAPSHOT_BUDGET);
    if (!report.cuts.empty()) {
        // Said when what is cut changes and now and then while it lasts, not 20 times a second.
        std::string lists, detail;
        for (const BattleSnapshot::Cut& cut : report.cuts) {
            lists += (lists.empty() ? "" : ", ") + cut.list;
            detail += (detail.empty() ? "" : ", ") + cut.list + " " + std::to_string(cut.rows);
        }
        // The comparison covers the names of the cut lists, not their row counts, which change
        // constantly. With every snapshot trimmed at 20 a second, the counter repeats the message
        // about every 10 seconds.
        if (lists != last_trim_lists_ || snapshots_trimmed_ % 200 == 0)
            log_warning("battle snapshot of %zu bytes trimmed to %zu to fit the %zu-byte frame; rows dropped: %s",
                        report.bytes_before, report.bytes_after, Relay::MAX_FRAME, detail.c_str());
        last_trim_lists_ = lists;
        ++snapshots_trimmed_;
        last_trim_ = report;
    }
    if (!report.fits) {
        // The session would drop the frame without a word and the clients would wait for a first
        // snapshot until their load time ran out, blaming a player who loaded fine. Send the round
        // alone instead, so they go live, and say what happened.
        if (snapshots_shrunk_ == 0 || snapshots_shrunk_ % 200 == 0)
            log_warning("battle snapshot of %zu bytes exceeds the %zu-byte frame limit even trimmed; sent without its rows",
                        report.bytes_after, Relay::MAX_FRAME);
        ++snapshots_shrunk_;
        record = SnapshotRecord();
        record.set("epoch", Variant(session->epoch));
    }
    send_packet(Relay::SNAPSHOT_PACKET, record.encode());
}

BattleSnapshot::TrimReport CoopBattle::trim_snapshot(SnapshotRecord& record, size_t budget) {
    return record.trim(budget);
}

void CoopBattle::receive(shell::PacketKind kind, const Variant& data, int sender) {
    Coop* session = coop();
    if (!session || !depot || ended_) return;
    if (session->authority) {
        receive_on_host(kind, data, sender);
    } else {
        receive_on_client(kind, data, sender);
    }
}

void CoopBattle::receive_on_host(shell::PacketKind kind, const Variant& data, int sender) {
    Coop* session = coop();
    // Seat 0 is the host itself, so with three humans the accepted senders are 1 and 2.
    if (sender < 1 || sender >= session->human_count) return;
    if (kind == Relay::READY_PACKET) {
        if (is_live || !is_epoch(data, session->epoch)) return;
        // A set, because clients repeat their report: seat 1 reporting five times still counts
        // once. With three humans the battle starts when the set holds two seats.
        ready_seats.insert(sender);
        if (int(ready_seats.size()) >= session->human_count - 1) {
            is_live = true;
            depot->set_opening_hold(false);
        }
    } else if (kind == Relay::INPUT_PACKET) {
        if (!is_live || depot->battle_finished()) return;
        std::vector<Node2D*> seats = depot->fighters();
        if (size_t(sender) < seats.size()) receive_input(dynamic_cast<Runner*>(seats[size_t(sender)]), data);
    } else if (kind == Relay::REQUEST_PACKET) {
        // A restart is granted after the battle has finished and before a next round was
        // announced, so a request that crosses the advance on its way changes nothing.
        if (!depot->battle_finished() || advanced_ || !is_epoch(data, session->epoch)) return;
        depot->restart_battle();
    }
}

void CoopBattle::receive_on_client(shell::PacketKind kind, const Variant& data, int sender) {
    Coop* session = coop();
    if (sender != 0) return;
    if (kind == Relay::SNAPSHOT_PACKET) {
        const Dictionary* record = data.get_if<Dictionary>();
        if (!record) return;
        const Variant* epoch = record->find(Variant("epoch"));
        if (!epoch || !is_epoch(*epoch, session->epoch)) return;
        // Counts every record of this round, even one apply_snapshot then refuses. is_live is set
        // after the call on purpose: while it is still false, apply_pose places actors directly,
        // so the first record does not make them glide in from their starting places.
        ++snapshots_applied_;
        // A record the client refuses keeps it loading: its ready reports go on and the hold stays.
        if (apply_snapshot(*record)) is_live = true;
    } else if (kind == Relay::ADVANCE_PACKET) {
        // Just the direct successor is taken: in round 4 an advance must say 5, and a repeated or
        // skipped number is ignored.
        const int64_t next = session->epoch + 1;
        if (const int64_t* bare = data.get_if<int64_t>()) {
            if (*bare != next) return;
            session->epoch = next;
            ended_ = true;
            // Deferred so that this handler returns before the scene holding the node is replaced.
            // The callback captures the tree and not the node.
            if (SceneTree* tree = get_tree()) call_deferred([tree] { tree->reload_current_scene(); });
            return;
        }
        const Array* pair = data.get_if<Array>();
        if (!pair || pair->size() != 2 || session->pvp()) return;
        const int64_t* epoch = (*pair)[0].get_if<int64_t>();
        const std::string* map = (*pair)[1].get_if<std::string>();
        // The peer's map name is merely compared with the one this client works out itself, and
        // the client's own copy is what gets loaded.
        std::string own_next = depot->next_campaign_map();
        if (!epoch || *epoch != next || !map || own_next.empty() || *map != own_next) return;
        session->epoch = next;
        ended_ = true;
        session->load_campaign_map(own_next);
    }
}

void CoopBattle::receive_input(Runner* remote, const Variant& data) {
    Coop* session = coop();
    if (!remote || !session) return;
    if (session->pvp() && remote->vitals.downed()) return;
    Rect2 bounds = combat::DepotCamera::WORLD_BOUNDS;
    if (combat::DepotCamera* camera = depot->camera()) bounds = camera->world_bounds;
    std::optional<BattleInput> row = BattleInput::decode(data, session->epoch, bounds);
    if (!row) return;
    // Each accepted row refills the time its controls stay in force: 0.45 s, about 13 input steps,
    // which bridges a few late rows.
    remote->remote.time = REMOTE_INPUT_TIME;
    remote->remote.direction = row->move;
    remote->remote.aim = row->aim;
    remote->remote.fire = row->fire_held;
    remote->remote.auto_fire = row->assisted;
    if (row->tap_shot && !remote->vitals.downed()) {
        // Taps and throws are set here and never cleared, so a following row without them cannot
        // cancel one the simulation has yet to use.
        remote->weapon.tap_pending = true;
        remote->weapon.tap_target = row->aim;
    }
    if (row->throw_queued) {
        remote->remote.grenade = true;
        remote->remote.grenade_target = row->aim;
    }
    ++inputs_applied_;
}

bool CoopBattle::advance(std::string_view next_map) {
    Coop* session = coop();
    if (!session || !session->online || !session->authority || advanced_) return false;
    advanced_ = true;
    ended_ = true;
    // Raised before sending, because clients compare the packet with their own epoch plus one. A
    // bare number means reload this scene; a pair of number and name means open that campaign map.
    session->epoch += 1;
    if (next_map.empty()) {
        send_value(Relay::ADVANCE_PACKET, Variant(session->epoch));
    } else {
        send_value(Relay::ADVANCE_PACKET, Variant(Array{Variant(session->epoch), Variant(std::string(next_map))}));
    }
    return true;
}

void CoopBattle::_process(double delta) {
    Coop* session = coop();
    if (!session || session->authority || !std::isfinite(delta) || delta <= 0.0) return;
    // The exponential makes the glide independent of frame rate. At 60 frames a second the weight
    // is 1 - exp(-25/60), about 0.34 of the remaining distance; two frames of half the length
    // cover the same share.
    const float weight = float(1.0 - std::exp(-SMOOTHING_RATE * delta));
    for (auto it = locations.begin(); it != locations.end();) {
        auto* actor = ObjectDB::get_as<Node2D>(it->first);
        if (!actor) {
            it = locations.erase(it);
            continue;
        }
        Vector2 at = actor->get_global_position();
        actor->set_global_position(at + (it->second - at) * weight);
        ++it;
    }
}

void CoopBattle::_unhandled_input(InputEvent& event) {
    Coop* session = coop();
    if (!session || !depot) return;
    SceneTree* tree = get_tree();
    // Tested before the host and live checks below, so either side can leave at any moment, also
    // while loading.
    if (is_escape(event)) {
        if (tree) tree->set_input_as_handled();
        ended_ = true;
        session->finish(LEFT_TEXT);
        return;
    }
    Runner* local = depot->local_fighter();
    if (session->authority || !is_live || depot->battle_finished()) return;
    if (session->pvp() && local && local->vitals.downed()) return;
    if (local && !local->gate.weapons_enabled) return;

    if (event.is_action("throw_grenade")) {
        if (local && !local->throws.grenade_unlocked) return;
        if (event.is_pressed()) {
            // Pressing readies the throw and releasing queues it with the aim of that moment. A
            // release with no press before it, such as one begun while weapons were disabled,
            // throws nothing.
            if (local) local->throws.throw_held = true;
        } else if (local && local->throws.throw_held) {
            local->throws.throw_held = false;
            last_aim = shell::MobileControls::world_aim(depot->battle_root());
            queued_grenade = true;
        }
        if (tree) tree->set_input_as_handled();
        return;
    }
    if (event.is_action_pressed("fire")) {
        last_aim = shell::MobileControls::world_aim(depot->battle_root());
        queued_fire = true;
    }
}

}  // namespace qrv::battle
