/*
 * Carries the zombie mode between the host that simulates and the clients that draw. On the host,
 * receive parts supply orders from the battle's own packets, receive_input splits a player's view
 * of the field from the battle input, and write_snapshot gathers the scene into one record and
 * empties the sound queues. A client sends its input and orders up, and apply_snapshot spreads an
 * accepted snapshot over fighters, zombies, sounds and effects. Positions go into the inherited
 * `locations` map under the object's instance id, not straight onto the body. Shots, headshots and
 * spade impacts travel as running totals, so a repeated total shows nothing twice.
 */
#include "game/zombies/zombie_network.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/log.h"
#include "engine/net/codec.h"
#include "engine/render/sprite2d.h"
#include "game/combat/effects_record.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/models/zombie_player_art.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/zombies/zombie.h"
#include "game/zombies/zombie_attack.h"

namespace qrv::zombies {

using battle::SnapshotRecord;
using combat::Runner;
using shell::Coop;
using shell::Relay;
using Shed = SnapshotRecord::Shed;

zombie_network::zombie_network() {
    set_name("zombie_network");
}

// The inherited `depot` seen as this mode's scene. It is null when there is no depot or it is
// another kind of scene, so the entry points test it before use; take_order relies on the test in
// receive.
zombie_attack* zombie_network::field() const {
    return dynamic_cast<zombie_attack*>(depot);
}

// Built once, on the first call, and listed from what goes first to what goes last. The names must
// stay equal to the keys write_snapshot uses for its rows, or a step would find nothing to cut.
const std::vector<SnapshotRecord::TrimStep>& zombie_network::trim_order() {
    static const std::vector<SnapshotRecord::TrimStep> ORDER = [] {
        std::vector<SnapshotRecord::TrimStep> order;
        // The effects in the battle's own order of what matters least.
        for (const std::string& name : battle::BattleSnapshot::trim_order())
            if (name.starts_with("effects/")) order.push_back({name, Shed::ANY});
        order.push_back({"audio", Shed::ANY});
        order.push_back({"weapon_reports", Shed::ANY});
        // FALLEN_ONLY works with the downed flag that write_snapshot passes along with each zombie
        // row.
        order.push_back({"zombies", Shed::FALLEN_ONLY});
        return order;
    }();
    return ORDER;
}

// ---- Client: sending --------------------------------------------------------------------------

void zombie_network::send_player_input(const Array& packet) {
    zombie_attack* root = field();
    // The view is appended behind the battle's entries, and the host finds the battle part by its
    // length, so a packet of any other size is not sent.
    if (!root || packet.size() != battle::BattleInput::ENTRIES) return;
    // A copy, as the caller's packet is const. While shooting is blocked, entries 0 to 2 keep
    // their values and those from 3 on become false, so the packet keeps its length and its
    // leading entries.
    Array row = packet;
    // With the shop open or a building being placed, the player's clicks are the shop's.
    if (root->blocks_shooting())
        for (size_t i = 3; i < battle::BattleInput::ENTRIES; ++i) row[i] = Variant(false);
    row.push_back(Variant(root->camera_view()));
    CoopBattle::send_player_input(row);
}

// Sent by clients only; the peer with authority returns here. No answer comes back: the outcome
// shows when apply_snapshot finds this player's kit changed and closes the supply panel.
void zombie_network::send_order(const SupplyOrder& order) {
    Coop* session = Coop::of(this);
    if (!session || session->authority) return;
    // The payload carries the sender's epoch, and the host drops an order whose epoch is not its
    // own, such as one sent just before a restart.
    send_packet(Relay::REQUEST_PACKET, encode(order.to_payload(session->epoch)));
}

// ---- Host: receiving --------------------------------------------------------------------------

void zombie_network::receive(shell::PacketKind kind, const Variant& data, int sender) {
    Coop* session = Coop::of(this);
    if (!session || !field()) return;
    if (session->authority) {
        // One packet kind serves two purposes, told apart by the type of the data: an array is a
        // supply order, a bare integer a restart request. The array branch returns whether or not
        // the order was taken, so an array does not reach the base class as a request.
        if (kind == Relay::REQUEST_PACKET && data.is<Array>()) {
            // [epoch, order]: never a restart request, whatever it holds.
            const Array& pair = data.get<Array>();
            // The pointer stays null for a pair of the wrong size or an epoch that is not an
            // integer, and the next test drops both along with a foreign epoch.
            const int64_t* round = pair.size() == 2 ? pair[0].get_if<int64_t>() : nullptr;
            if (round && *round == session->epoch) take_order(data, sender);
            return;
        }
        // The ready report and the restart request are the bare epoch, an integer.
        if ((kind == Relay::REQUEST_PACKET || kind == Relay::READY_PACKET) && !data.is<int64_t>()) return;
    }
    CoopBattle::receive(kind, data, sender);
}

void zombie_network::take_order(const Variant& data, int sender) {
    Coop* session = Coop::of(this);
    zombie_attack* root = field();
    // The sender doubles as the seat that pays for the order, so it must be a remote player's.
    // With human_count 3, senders 1 and 2 pass while 0 and 3 are refused.
    if (!is_live || sender < 1 || sender >= session->human_count) return;
    std::optional<SupplyOrder> order = SupplyOrder::read(data, session->epoch);
    if (!order) return;
    // The supply decides; a refused order simply never shows in the snapshots.
    if (root->supply().request(sender, order->action, order->item, order->cell, order->turned)) {
        ++orders_taken_;
        log_info("Zombie attack: seat %d's order (%s %lld) carried out", sender, order->action.c_str(),
                 (long long)order->item);
    }
}

void zombie_network::receive_input(Runner* remote, const Variant& data) {
    Coop* session = Coop::of(this);
    zombie_attack* root = field();
    const Array* entries = data.get_if<Array>();
    // The order of the tests matters: the null and empty checks must come before entry 0 is looked
    // at.
    if (!session || !root || !remote || !entries || entries->empty() || !(*entries)[0].is<int64_t>()) return;
    // An input of another length holds no view to split off, so it goes to the battle's handling
    // unchanged.
    if (entries->size() != ZombieInput::ENTRIES) {
        CoopBattle::receive_input(remote, data);
        return;
    }
    std::optional<ZombieInput> input = ZombieInput::read(data);
    if (!input || input->epoch != session->epoch) return;
    // The base call returns nothing, so the counter tells whether it took the input: 7 before and
    // 7 after means refused and the view is dropped, 8 means applied and the view is reported.
    const int before = get_inputs_applied();
    Array battle_input = *entries;
    // Cuts off the trailing view, so the base class gets the length it knows.
    battle_input.resize(battle::BattleInput::ENTRIES);
    CoopBattle::receive_input(remote, Variant(std::move(battle_input)));
    // Only the view of an input the battle took: a refused one says nothing of where the peer looks.
    if (get_inputs_applied() == before) return;
    if (std::optional<Rect2> view = input->view_rect()) root->report_view(*remote, *view);
}

// ---- Host: the snapshot -----------------------------------------------------------------------

SnapshotRecord zombie_network::write_snapshot() {
    Coop* session = Coop::of(this);
    zombie_attack* root = field();
    SnapshotRecord out;
    out.set("epoch", Variant(session ? session->epoch : int64_t(1)));
    if (!root) {
        // The recorded sounds are dropped here too, or they would pile up while there is no scene
        // to send.
        audio_events.clear();
        return out;
    }
    out.set("wave", Variant(root->wave));
    out.set("elapsed", Variant(root->elapsed()));

    Array fighters;
    const std::vector<Node2D*> seats = root->fighters();
    // The index is the seat. A seat without a Runner still gets a row, or the rows after it would
    // move to the wrong fighter on the client.
    for (size_t seat = 0; seat < seats.size(); ++seat) {
        auto* fighter = dynamic_cast<Runner*>(seats[seat]);
        ZombieFighterRow row;
        if (fighter) {
            row.position = fighter->get_global_position();
            // A downed fighter reports no speed, because the client hands this value to the art as
            // its movement.
            row.velocity = fighter->is_downed() ? Vector2() : fighter->get_real_velocity();
            row.health = double(fighter->vitals.health());
            row.down_age = double(fighter->state.down_age);
            row.hit_glow = double(fighter->state.hit_glow);
            // The fighter's own position stands in for the aim until the art has a finite target.
            row.aim = row.position;
            if (const models::zombie_player_art* art = root->art_of(int(seat))) {
                row.wanted_yaw = art->wanted_yaw;
                row.raise_weight = art->raise_weight;
                row.trigger_active = art->trigger_active;
                if (art->colt_aim_target.is_finite()) row.aim = art->colt_aim_target;
            }
            // Three throw figures packed in one vector: x is the time elapsed, y the facing, z the
            // stride.
            row.throw_state = Variant(Vector3(float(fighter->throws.throw_elapsed), fighter->throws.throw_facing,
                                              fighter->throws.throw_stride));
            row.grenade_cooldown = double(fighter->throws.grenade_cooldown);
            row.throw_target = fighter->throws.throw_target;
        } else {
            row.throw_state = Variant(Vector3(-1.0f, 1.0f, -1.0f));
        }
        row.shots = seat < root->shot_counts.size() ? root->shot_counts[seat] : 0;
        fighters.push_back(row.to_variant());
    }
    out.set("fighters", Variant(std::move(fighters)));

    // Straight to bytes: the bodies are most of the record, and the corpses are what a trim may cut.
    SnapshotRecord::Rows& bodies = out.rows("zombies", true);
    for (const auto& [id, handle] : root->zombie_ids()) {
        // The map is walked in ascending id, so beyond the cap the highest ids are left out, and a
        // client frees its replicas of those. Handles skipped below do not count towards the cap.
        if (bodies.rows() >= ZombieSnapshot::MAX_ZOMBIES) break;
        const auto* z = ObjectDB::get_as<Zombie>(handle);
        // A handle can outlive its zombie, and one queued for deletion is as good as gone; leaving
        // it out makes the clients free theirs.
        if (!z || z->is_queued_for_deletion()) continue;
        ZombieRow row;
        row.position = z->get_global_position();
        row.health = z->health();
        row.frame = z->frame();
        row.tint = z->body ? z->body->get_modulate() : Color(1, 1, 1, 1);
        row.opacity = double(z->get_modulate().a);
        // The writer refers to this loop's row, so it has to run before the row goes out of scope.
        // The last argument marks a corpse, which a trim may cut.
        bodies.add(
            [&, id = id](std::vector<uint8_t>& bytes) {
                encode_into(Variant(id), bytes);
                ZombieRow::LAYOUT.encode_into(row, bytes);
            },
            z->downed());
    }
    out.set("supply", root->supply().snapshot());

    SnapshotRecord::Rows& audio = out.rows("audio");
    for (const AudioRow& row : audio_events) {
        if (audio.rows() >= ZombieSnapshot::MAX_AUDIO) break;
        audio.add([&](std::vector<uint8_t>& bytes) { AudioRow::LAYOUT.encode_into(row, bytes); });
    }
    SnapshotRecord::Rows& reports = out.rows("weapon_reports");
    for (const zombie_attack::Report& r : root->weapon_audio) {
        if (reports.rows() >= ZombieSnapshot::MAX_REPORTS) break;
        reports.add_value(Variant(Array{Variant(int64_t(r.seat)), Variant(r.weapon), Variant(r.at), Variant(double(r.pitch))}));
    }

    Array heads;
    for (const auto& [count, at] : root->headshots) heads.push_back(Variant(Array{Variant(count), Variant(at)}));
    out.set("headshots", Variant(std::move(heads)));
    // The count goes with the latest place and direction, so a client that missed a snapshot still
    // notices the strike.
    out.set("impact", Variant(Array{Variant(root->impact_count), Variant(root->impact_position()), Variant(root->impact_angle)}));
    out.set("finished", Variant(root->battle_finished()));
    if (combat::GunEffects* fx = root->flanders_style_lab::gun_effects()) {
        SnapshotRecord::EffectsSink sink(out.map("effects"));
        fx->write_visuals(sink);
        out.cap_effects(combat::EffectsRecord::MAX_ROWS);
    } else {
        // The key is present even without effects, as an empty dictionary.
        out.set("effects", Variant(Dictionary{}));
    }
    // Sounds and reports are one-time events without a counter, so both lists are emptied once
    // written and a client does not hear them again from the next snapshot. Writing a snapshot
    // therefore changes state: a second call straight after would hold none of them.
    audio_events.clear();
    root->weapon_audio.clear();
    return out;
}

battle::BattleSnapshot::TrimReport zombie_network::trim_snapshot(SnapshotRecord& record, size_t budget) {
    return record.trim(budget, trim_order());
}

// ---- Client: applying -------------------------------------------------------------------------

bool zombie_network::apply_snapshot(const Dictionary& state) {
    Coop* session = Coop::of(this);
    zombie_attack* root = field();
    if (!session || !root) return false;
    const std::vector<Node2D*> seats = root->fighters();
    // The whole snapshot is read and checked against the epoch and the number of seats before
    // anything in the scene changes.
    std::optional<ZombieSnapshot> snap = ZombieSnapshot::read(Variant(state), session->epoch, seats.size());
    if (!snap) {
        // The counter is tested before it goes up, so the 1st, 201st and 401st refusals are logged
        // and a steady stream of bad snapshots does not flood the log.
        if (snapshots_refused_++ % 200 == 0)
            log_warning("Zombie attack: a snapshot of the host was refused (%d so far)", snapshots_refused_);
        return false;
    }

    root->set_elapsed(snap->elapsed);
    // The first accepted snapshot ends the client's opening hold.
    if (root->opening_hold()) root->set_opening_hold(false);
    root->set_wave(snap->wave);

    const int own = std::max(0, root->seat_of(root->runner()));
    Supply& supply = root->supply();
    // A copy, not a reference: apply_snapshot may overwrite the loadouts, and the old kit is
    // needed to see what changed.
    const std::optional<Supply::Kit> kit =
        size_t(own) < supply.loadouts.size() ? std::optional<Supply::Kit>(supply.loadouts[size_t(own)]) : std::nullopt;
    if (supply.apply_snapshot(snap->supply) && kit && size_t(own) < supply.loadouts.size()) {
        const Supply::Kit& now = supply.loadouts[size_t(own)];
        // This client's purchase went through.
        if (now.owned != kit->owned || now.grenade != kit->grenade) root->close_supply_panel();
    }

    for (size_t seat = 0; seat < snap->fighters.size(); ++seat)
        if (snap->fighters[seat]) apply_fighter(seat, *snap->fighters[seat]);
    // The bodies come from the raw dictionary, not from `snap`; apply_zombies reads them row by
    // row, so an unreadable row is skipped alone.
    apply_zombies(state.get(Variant("zombies")).get<Dictionary>());
    apply_local_headshot(*snap);
    play_audio(*snap);
    play_weapon_reports(*snap);
    if (const Dictionary* effects = snap->effects.get_if<Dictionary>())
        if (combat::GunEffects* fx = root->flanders_style_lab::gun_effects()) fx->apply_visual_snapshot(*effects);
    // With a local count of 4 and 7 in the snapshot, one strike is shown and the count becomes 7;
    // an equal or lower count shows nothing.
    if (snap->impact && snap->impact->count > root->impact_count) {
        // Several strikes between two snapshots show as one.
        root->impact_count = snap->impact->count;
        root->show_strike(snap->impact->at, snap->impact->direction);
    }
    if (snap->finished && !root->battle_finished()) root->finish();
    return true;
}

void zombie_network::apply_fighter(size_t index, const ZombieFighterRow& row) {
    zombie_attack* root = field();
    auto* fighter = root ? dynamic_cast<Runner*>(root->fighter(int(index))) : nullptr;
    if (!fighter) return;
    // The host's position is the target: this mode never snaps a fighter there.
    locations[fighter->get_instance_id()] = row.position;
    // Kept at zero or above because std::clamp needs its lower bound not to exceed the upper. With
    // a full health of 100, a row of 130 gives 100, and -5 gives 0, which also marks the fighter
    // as downed.
    const double full = std::max(0.0, double(fighter->vitals.max_health()));
    const float health = float(std::clamp(row.health, 0.0, full));
    fighter->vitals.set_health(health);
    fighter->vitals.set_downed(health <= 0.0f);
    fighter->state.hit_glow = float(row.hit_glow);
    fighter->queue_redraw();

    // Noted before the row overwrites the throw, so that the end of a throw can be seen below.
    const bool threw = fighter->throws.running();
    if (fighter->vitals.downed()) {
        // As the host's fighter shows its fall: the fall sheet, the art back in place and untinted.
        fighter->state.down_age = float(std::clamp(row.down_age, 0.0, 1.0));
        fighter->set_pose(Runner::FALL, 4, row.fall_frame());
        if (fighter->art) {
            fighter->art->set_position({});
            fighter->art->set_modulate(Color(1, 1, 1, 1));
        }
    } else if (std::optional<ZombieFighterRow::Throw> pose = row.throw_figures()) {
        fighter->throws.throw_elapsed = pose->elapsed;
        fighter->throws.throw_facing = float(pose->facing);
        fighter->throws.throw_stride = float(pose->stride);
        fighter->throws.grenade_cooldown = float(std::clamp(*row.grenade_cooldown, 0.0, double(fighter->item_cooldown())));
        fighter->throws.throw_target = *row.throw_target;
        if (fighter->throws.running() && fighter->art) {
            // Only the horizontal scale changes: a facing of -1 mirrors the art, and the height
            // keeps its value.
            const Vector2 scale = fighter->art->get_scale();
            fighter->art->set_scale({float(pose->facing) * Runner::ART_SCALE, scale.y});
        }
        // `threw` covers the snapshot in which a throw has just ended; without it the rig would
        // keep its last throwing pose.
        if (threw || fighter->throws.running()) fighter->sync_rig_art();
    }

    if (models::zombie_player_art* art = root->art_of(int(index))) {
        // Caps the received speed at what this fighter can run, keeping the direction.
        art->replicated_velocity = row.velocity.limit_length(fighter->movement.run_speed);
        art->wanted_yaw = row.wanted_yaw;
        art->raise_weight = row.raise_weight;
        art->trigger_active = row.trigger_active;
        art->colt_aim_target = row.aim;
        // A total that rises from 10 to 12 restarts the shot animation once, not twice; an
        // unchanged one leaves it running.
        if (index < root->shot_counts.size() && row.shots > root->shot_counts[index]) {
            root->shot_counts[index] = row.shots;
            art->shot_age = 0.0;
        }
    }
}

void zombie_network::apply_zombies(const Dictionary& rows) {
    zombie_attack* root = field();
    if (!root) return;
    // The bodies the host no longer lists leave the maps first and are freed after: nothing is
    // taken out of a map while it is walked, and an id listed again gets a new replica.
    std::vector<int64_t> gone;
    // Being listed is enough to keep a replica, even if its row turns out unreadable below; it
    // then just misses this update.
    for (const auto& [id, handle] : root->zombie_ids()) {
        const bool listed = rows.has(Variant(id));
        if (!listed) gone.push_back(id);
    }
    for (int64_t id : gone) {
        // The smoothing entry is keyed by the instance id, so it must go while the zombie can
        // still be looked up.
        if (Zombie* z = root->zombie(id)) locations.erase(z->get_instance_id());
        root->free_zombie(id);
    }
    for (const auto& [key, value] : rows.entries()) {
        const int64_t* id = key.get_if<int64_t>();
        if (!id || *id < 0) continue;
        std::optional<ZombieRow> row = ZombieRow::read(value);
        if (!row) continue;
        Zombie* z = root->zombie(*id);
        // A new replica starts at the row's position and without a target, as the host does the
        // chasing.
        if (!z) z = root->add_zombie(*id, row->position, nullptr);
        if (!z) continue;
        locations[z->get_instance_id()] = row->position;
        z->apply_replica(int(row->health), int(row->frame), row->tint, float(row->opacity));
    }
}

void zombie_network::apply_local_headshot(const ZombieSnapshot& snap) {
    zombie_attack* root = field();
    const int own = root ? root->seat_of(root->runner()) : -1;
    // The seat is checked against both lists, since the snapshot's and the scene's may differ in
    // length.
    if (own < 0 || size_t(own) >= snap.headshots.size() || size_t(own) >= root->headshots.size()) return;
    const std::optional<ZombieSnapshot::Headshot>& mine = snap.headshots[size_t(own)];
    // Only a higher total shows a marker, so the same headshot in later snapshots stays silent.
    // The new total is stored before the marker is shown.
    if (!mine || mine->count <= root->headshots[size_t(own)].first) return;
    root->headshots[size_t(own)] = {mine->count, mine->at};
    root->show_hit_marker(mine->at);
}

void zombie_network::play_audio(const ZombieSnapshot& snap) {
    zombie_attack* root = field();
    combat::GunEffects* fx = root ? root->flanders_style_lab::gun_effects() : nullptr;
    if (!fx) return;
    for (const ZombieSnapshot::Audio& row : snap.audio) {
        // The mode's own sounds by their path, else only a sound of the game's folder that loads.
        std::string path;
        if (zombie_attack::in_audio_catalog(row.path)) {
            path = row.path;
        } else if (std::optional<std::string> checked = checked_asset(row.path, "sfx", ".wav");
                   checked && playable_sound(*checked)) {
            path = *checked;
        } else {
            continue;
        }
        fx->play_sound(path, row.at, float(row.gain_db), 1.0f, false);
    }
}

void zombie_network::play_weapon_reports(const ZombieSnapshot& snap) {
    zombie_attack* root = field();
    if (!root) return;
    // The rows have no counter to compare; they play once because the host empties its list after
    // each snapshot. The pitch is the host's, so a shot sounds alike for the players.
    for (const ZombieSnapshot::Report& row : snap.reports)
        root->play_weapon_report(int(row.seat), row.weapon, row.at, float(row.pitch));
}

}  // namespace qrv::zombies
