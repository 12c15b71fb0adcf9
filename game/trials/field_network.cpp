/*
 * Carries an online trial between its host and clients, as a layer over CoopBattle. On the host,
 * receive turns clients' requests and march input into calls on the controller, and write_snapshot
 * packs the round into one record; on a client, receive takes the advance and apply_snapshot
 * spreads that record over the local nodes in a fixed order. The troop roster can span several
 * snapshots, so troop_page and apply_troops keep their place between calls and match it by
 * revision and row offset. The session's epoch ties requests and the advance to one round, and
 * moved_on_ shuts receive once the next is chosen.
 */
#include "game/trials/field_network.h"

#include <algorithm>
#include <cmath>

#include "engine/io/compression.h"
#include "engine/render/sprite2d.h"
#include "engine/net/codec.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/battle_snapshot.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"
#include "engine/scene/input_event.h"
#include "game/battle/battle_input.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/trials/arcade_march.h"
#include "game/trials/field_battle.h"
#include "game/trials/hud.h"
#include "game/trials/race.h"
#include "game/trials/trial_mode.h"
#include "game/trials/wave_defense.h"

namespace qrv::trials {

using battle::SnapshotRecord;
using combat::Runner;
using shell::Coop;
using shell::Relay;
using shell::Rules;

namespace {

// A missing key yields a shared empty Variant, so callers can chain get_if on the result without a
// null test.
const Variant& entry(const Dictionary& d, const char* key) {
    static const Variant NIL;
    const Variant* v = d.find(Variant(key));
    return v ? *v : NIL;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// The node

FieldNetwork::FieldNetwork() {
    set_name("FieldNetwork");
}

FieldBattle* FieldNetwork::field() const {
    return dynamic_cast<FieldBattle*>(depot);
}

void FieldNetwork::receive(shell::PacketKind kind, const Variant& data, int sender) {
    Coop* session = Coop::of(this);
    FieldBattle* f = field();
    if (!session || !f || moved_on_) return;
    if (session->authority) {
        // Seat 0 is the host's own, so with three humans only senders 1 and 2 are heard.
        if (sender < 1 || sender >= session->human_count) return;
        if (kind == Relay::REQUEST_PACKET) {
            // The base's restart request (a bare epoch) is not among these: online, a trial moves
            // on only by the vote.
            if (std::optional<FieldCommand> command = FieldCommand::read(data, session->epoch))
                take_command(*command, sender);
            return;
        }
        if (kind == Relay::INPUT_PACKET) {
            if (!f->started) return;
            std::vector<Runner*> seats = f->squad();
            if (size_t(sender) >= seats.size() || !seats[size_t(sender)] || seats[size_t(sender)]->vitals.downed())
                return;
            // The march places its fighters itself: a client's row steers its column and fires its
            // officer's revolver with the row's own trigger flags.
            if (ArcadeMarch* march = f->march()) {
                if (!is_live || f->battle_finished()) return;
                const std::optional<battle::BattleInput> row =
                    battle::BattleInput::decode(data, session->epoch, ArcadeMarch::CAMERA_BOUNDS);
                if (!row) return;
                march->set_remote_input(sender, row->move);
                march->set_remote_fire(sender, row->aim, row->fire_held, row->tap_shot);
                return;
            }
        }
        CoopBattle::receive(kind, data, sender);
        return;
    }
    if (sender != 0) return;
    if (kind == Relay::ADVANCE_PACKET) {
        const Array* pair = data.get_if<Array>();
        if (!pair || pair->size() != 2) return;
        const int64_t* epoch = (*pair)[0].get_if<int64_t>();
        // The host writes the trial as an integer.
        const int64_t* index = (*pair)[1].get_if<int64_t>();
        std::optional<Rules::Scenario> trial = index ? Rules::scenario_of(*index) : std::nullopt;
        // Only the very next round is taken: at epoch 4 the packet must say 5, so a repeated or
        // stale advance changes nothing.
        if (moved_on_ || !epoch || *epoch != session->epoch + 1 || !trial) return;
        moved_on_ = true;
        session->epoch = *epoch;
        session->load_field_round(Rules::index(*trial));
        return;
    }
    CoopBattle::receive(kind, data, sender);
}

void FieldNetwork::_unhandled_input(InputEvent& event) {
    Coop* session = Coop::of(this);
    FieldBattle* f = field();
    if (f && f->defense()) {
        const auto* key = event.as<InputEventKey>();
        const bool escape = event.is_action(battle::BattleRound::CANCEL_ACTION) ||
                            (key && (key->keycode == Key::ESCAPE || key->physical_keycode == Key::ESCAPE));
        Hud* h = f->hud();
        // The shop's Escape and the placement's fire and Escape are the controller's.
        if (escape && h && h->shop_open()) return;
        if (f->build_order >= 0 && (escape || event.is_action("fire"))) return;
    }
    // A client's click in the march queues its officer's shot; the base would drop it, the march's
    // fighters having no weapons of their own.
    if (session && f && !session->authority && f->march() && is_live && !f->battle_finished() &&
        event.is_action_pressed("fire") && !event.is_echo()) {
        if (Runner* own = f->player(); own && !own->vitals.downed()) {
            last_aim = shell::MobileControls::world_aim(*f);
            queued_fire = true;
            if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
            return;
        }
    }
    CoopBattle::_unhandled_input(event);
}

void FieldNetwork::send_command(const Variant& command) {
    Coop* session = Coop::of(this);
    if (!session || session->authority) return;
    send_packet(Relay::REQUEST_PACKET, encode(Variant(Array{Variant(session->epoch), command})));
}

bool FieldNetwork::advance_to(int trial) {
    Coop* session = Coop::of(this);
    if (!session || !session->online || !session->authority || moved_on_ || !Rules::valid_scenario(trial))
        return false;
    // Set first, so a second call returns false. The epoch is raised before the packet is built
    // because a client expects its own epoch plus 1, and the packet is handed over before this
    // peer opens the next trial.
    moved_on_ = true;
    session->epoch += 1;
    send_packet(Relay::ADVANCE_PACKET, encode(Variant(Array{Variant(session->epoch), Variant(int64_t(trial))})));
    session->load_field_round(trial);
    return true;
}

// Each refusal returns and each accepted command breaks out of the switch, so commands_taken_
// counts only what was passed on. The caller has already checked the field for null.
void FieldNetwork::take_command(const FieldCommand& command, int sender) {
    FieldBattle* f = field();
    const bool live = is_live && !f->battle_finished();
    switch (command.kind) {
        case FieldCommand::Kind::WHISTLE:
            if (!live) return;
            f->signal_assault();
            break;
        case FieldCommand::Kind::DEFENSE: {
            WaveDefense* d = f->defense();
            std::optional<WaveDefense::Order> order = WaveDefense::order_of(command.order);
            // The defense decides; a refused order is answered by the snapshots showing no charge.
            if (!live || !d || !order || d->purchase(sender, *order, command.point) != WaveDefense::Purchase::BOUGHT)
                return;
            break;
        }
        case FieldCommand::Kind::RECRUIT:
            if (!live) return;
            f->request_recruit(command.amount, sender);
            break;
        case FieldCommand::Kind::TRIP:
            if (!live || !f->race()) return;
            f->race()->trip(sender);
            break;
        case FieldCommand::Kind::VOTE:
            // No live test here: votes come after the battle, and cast_vote refuses them before
            // the finish.
            if (!f->cast_vote(sender, command.trial)) return;
            break;
    }
    ++commands_taken_;
}

// Builds one page and moves the pass forward, so a call has side effects and belongs to one
// snapshot. The roster is copied as ids when a pass starts; offsets then hold steady while
// troopers come and go, and a newcomer waits for the next pass.
Array FieldNetwork::troop_page() {
    FieldBattle* f = field();
    if (force_offset == 0) {
        force_page_roster.clear();
        if (f)
            for (Runner* t : f->troopers()) force_page_roster.push_back(t->get_instance_id());
    }
    const size_t first = std::min(force_offset, force_page_roster.size());
    const size_t stop = std::min(first + FORCE_PAGE, force_page_roster.size());
    std::vector<uint8_t> body;
    size_t rows = 0;
    size_t end = first;
    // The array header takes at most 3 bytes for 256 rows.
    constexpr size_t HEADER = 3;
    for (size_t i = first; i < stop; ++i) {
        auto* t = ObjectDB::get_as<Runner>(force_page_roster[i]);
        // A trooper gone since the pass began gives no row, yet end still moves past it; a page
        // can therefore hold fewer rows than end minus first.
        if (t && !t->is_queued_for_deletion()) {
            std::vector<uint8_t> row;
            encode_into(Variant(Array{Variant(StringName(t->get_name())), Variant(int64_t(std::clamp(t->team, 0, 1))),
                                      Variant(pose(t)), Variant(t->is_visible()),
                                      Variant(t->weapon.campaign_weapon)}),
                        row);
            // A page stops short rather than pass what a client takes; the next page starts here.
            if (HEADER + body.size() + row.size() > MAX_PAGE_BYTES && rows > 0) break;
            body.insert(body.end(), row.begin(), row.end());
            ++rows;
        }
        end = i + 1;
    }
    std::vector<uint8_t> raw;
    encode_array_header(rows, raw);
    raw.insert(raw.end(), body.begin(), body.end());
    CompressionResult packed = compress_bytes(raw);
    force_offset = end;
    // An empty roster is complete at once, with 0 to 0 and no rows, so clients can remove what
    // they still hold.
    const bool complete = force_offset >= force_page_roster.size();
    Array page{Variant(force_revision), Variant(int64_t(first)), Variant(int64_t(end)), Variant(complete),
               Variant(int64_t(raw.size())), Variant(PackedByteArray(packed.ok() ? packed.bytes : std::vector<uint8_t>{}))};
    if (complete) {
        force_revision += 1;
        force_offset = 0;
    }
    return page;
}

// Uses a pose row only when it has 12 entries and a 3-frame sheet, and otherwise leaves the stride
// alone. The frame is clamped to 0 to 2, so 5 becomes 2, and the rig art is synced after the
// change.
void FieldNetwork::take_march_stride(Runner& marcher, const Array& pose_row) {
    const int64_t* frames = pose_row.size() == 12 ? pose_row[7].get_if<int64_t>() : nullptr;
    const int64_t* frame = pose_row.size() == 12 ? pose_row[8].get_if<int64_t>() : nullptr;
    if (!frames || *frames != 3 || !frame) return;
    marcher.movement.stride = float(std::clamp<int64_t>(*frame, 0, 2));
    marcher.sync_rig_art();
}

void FieldNetwork::apply_troops(const Variant& value) {
    FieldBattle* f = field();
    if (!f) return;
    std::optional<TroopPage> page = TroopPage::read(value);
    if (!page || page->revision < troop_scan) return;
    if (page->revision > troop_scan) {
        troop_scan = page->revision;
        troop_seen.clear();
        troop_offset = 0;
    }
    // Tracks whether the pass is unbroken. After a page 0 to 40, one starting at 40 keeps the
    // chain; one starting at 80 sets -1, which lasts until the next revision. Rows of a broken
    // pass are still applied, only the removal at the end is lost.
    if (troop_offset >= 0 && page->first == troop_offset) {
        troop_offset = page->end;
    } else {
        troop_offset = -1;
    }
    std::vector<Runner*> present = f->troopers();
    size_t count = present.size();
    for (const TroopPage::Row& row : page->rows) {
        auto* t = dynamic_cast<Runner*>(f->get_node_or_null(row.name));
        // The name matched a runner outside the troop roster, which a troop row must not move.
        if (t && !f->is_trooper(*t)) continue;
        if (!t) {
            if (count >= MAX_FORCES) continue;
            t = f->add_force(row.team, *row.pose[0].get_if<Vector2>(), row.name);
            if (!t) continue;
            ++count;
        }
        if (f->defense() && row.weapon && *row.weapon != t->weapon.campaign_weapon) {
            // A defender's kit, and only one a defender may carry.
            for (int role : WaveDefense::DEFENDER_ROLES)
                if (Relay::BRITISH_WEAPONS[size_t(role)] == *row.weapon) t->set_campaign_role(role);
        }
        apply_pose(t, Variant(row.pose));
        if (f->march() && t->team == FieldBattle::BLUE) take_march_stride(*t, row.pose);
        t->set_visible(row.visible);
        troop_seen.insert(row.name);
    }
    // Removal needs both the last page and an unbroken chain: troop_seen then names the whole
    // pass, and whoever is not in it is no longer on the host's roster.
    if (page->complete && troop_offset >= 0) {
        for (Runner* t : f->troopers()) {
            if (troop_seen.contains(t->get_name())) continue;
            locations.erase(t->get_instance_id());
            f->remove_force(*t);
        }
    }
}

void FieldNetwork::write_effects(SnapshotRecord& out) {
    FieldBattle* f = field();
    combat::GunEffects* fx = f ? f->gun_effects() : nullptr;
    if (!fx) {
        out.set("effects", Variant(Dictionary{}));
        return;
    }
    // What a client can see: a radius around each human, and the world bounds of a camera the
    // trial fixes.
    std::vector<Vector2> humans;
    std::vector<Runner*> seats = f->squad();
    for (int seat = 0; seat < f->human_count() && size_t(seat) < seats.size(); ++seat)
        if (seats[size_t(seat)]) humans.push_back(seats[size_t(seat)]->get_global_position());
    std::optional<Rect2> fixed = f->fixed_camera_bounds();

    // Sits between write_visuals and the record. A call to list sets the mode for the rows that
    // follow it, so each list must be opened before its rows; rows of the four named lists are
    // filtered and the others pass untouched.
    class Culled : public SnapshotRecord::EffectsSink {
      public:
        Culled(SnapshotRecord& record, std::vector<Vector2> humans, std::optional<Rect2> fixed)
            : EffectsSink(record), humans_(std::move(humans)), fixed_(fixed) {}
        void list(std::string_view key) override {
            EffectsSink::list(key);
            culled_ = key == "rounds" || key == "smoke" || key == "cases" || key == "mortar_flashes";
            // Reset per list, so each of the four has its own allowance of 144 rows.
            kept_ = 0;
        }
        void row(std::initializer_list<Variant> entries) override {
            if (culled_) {
                const Vector2* at = entries.size() ? entries.begin()->get_if<Vector2>() : nullptr;
                if (!at || kept_ >= MAX_NEAR_EFFECTS || !visible(*at)) return;
                ++kept_;
            }
            EffectsSink::row(entries);
        }

      private:
        // Inside the fixed camera is enough by itself; otherwise one human nearer than 720 will
        // do, so a point exactly 720 away is out.
        bool visible(Vector2 at) const {
            if (fixed_ && fixed_->has_point(at)) return true;
            return std::any_of(humans_.begin(), humans_.end(),
                               [&](Vector2 h) { return h.distance_to(at) < EFFECTS_RADIUS; });
        }
        std::vector<Vector2> humans_;
        std::optional<Rect2> fixed_;
        bool culled_ = false;
        size_t kept_ = 0;
    };
    SnapshotRecord& effects = out.map("effects");
    Culled sink(effects, std::move(humans), fixed);
    fx->write_visuals(sink);
    // This list is not culled by distance, so it is cut by number: with 70 rows the first 6 go and
    // 64 stay.
    if (SnapshotRecord::Rows* mortars = effects.find_rows("mortar_rounds"); mortars && mortars->kept() > MAX_MORTAR_ROUNDS)
        mortars->drop_front(mortars->kept() - MAX_MORTAR_ROUNDS);
    out.cap_effects(combat::EffectsRecord::MAX_ROWS);
}

SnapshotRecord FieldNetwork::write_snapshot() {
    Coop* session = Coop::of(this);
    FieldBattle* f = field();
    SnapshotRecord out;
    out.set("epoch", Variant(session ? session->epoch : int64_t(1)));
    if (!f) {
        // Emptied even with nothing to send, or the sounds would pile up until a field is there.
        audio_events.clear();
        return out;
    }
    Array fighters, tracking, strides, cooldowns, throws;
    // The five arrays run in squad order, one entry a runner, so an index means the same fighter
    // in each of them.
    for (Runner* fighter : f->squad()) {
        fighters.push_back(Variant(pose(fighter)));
        tracking.push_back(Variant(tracking_angles(fighter)));
        strides.push_back(Variant(unarmed_stride(fighter)));
        cooldowns.push_back(Variant(throw_cooldown(fighter)));
        throws.push_back(Variant(throw_pose(fighter)));
    }
    out.set("fighters", Variant(std::move(fighters)));
    out.set("tracking", Variant(std::move(tracking)));
    out.set("unarmed_strides", Variant(std::move(strides)));
    out.set("throw_cooldowns", Variant(std::move(cooldowns)));
    out.set("throw_poses", Variant(std::move(throws)));
    Array crews;
    for (battle::Defense* crew : f->crew_list())
        crews.push_back(Variant(Array{Variant(pose(crew)), Variant(gun_pose(crew->machine_gun)),
                                      Variant(crew->wreck && crew->wreck->is_visible())}));
    out.set("crews", Variant(std::move(crews)));
    // Each call takes the next page, so a snapshot written and not sent would leave a gap in the
    // clients' pass.
    out.set("troops", Variant(troop_page()));
    out.set("terrain", Variant(terrain_snapshot()));
    write_effects(out);
    SnapshotRecord::Rows& audio = out.rows("audio");
    for (const AudioRow& row : audio_events) {
        // Sounds past the limit are lost, not kept for the next snapshot: the queue is cleared
        // just below.
        if (audio.rows() >= battle::BattleSnapshot::MAX_AUDIO) break;
        audio.add([&](std::vector<uint8_t>& bytes) { AudioRow::LAYOUT.encode_into(row, bytes); });
    }
    audio_events.clear();
    out.set("field", Variant(f->round_snapshot()));
    if (f->mode)
        if (std::string_view key = f->mode->snapshot_key(); !key.empty()) out.set(key, f->mode->snapshot());
    if (f->race()) out.set("drops", Variant(drops_snapshot()));
    return out;
}

// Every record of the round makes the client live, as the battle's do: the trials' own rows are
// applied where they fit and left where they do not.
bool FieldNetwork::apply_snapshot(const Dictionary& state) {
    FieldBattle* f = field();
    if (!f) return true;
    // The defense's structures first: its crews must be there when the crew rows are counted.
    if (WaveDefense* d = f->defense()) d->apply_snapshot(entry(state, WaveDefense::KEY));
    const Array* fighters = entry(state, "fighters").get_if<Array>();
    const Array* crews = entry(state, "crews").get_if<Array>();
    // Rows are matched to local runners and crews by position, so a count that differs ends the
    // work here, with troops, terrain and round state untouched. The result is still true, and a
    // later snapshot with fitting counts is applied in full.
    if (!fighters || fighters->size() != f->squad().size() || !crews || crews->size() != f->crew_list().size())
        return true;
    apply_fighters(*fighters, state);
    if (f->march()) {
        const std::vector<Runner*> seats = f->squad();
        for (size_t i = 0; i < fighters->size() && i < seats.size(); ++i)
            if (const Array* row = (*fighters)[i].get_if<Array>(); row && seats[i]) take_march_stride(*seats[i], *row);
    }
    apply_crews(*crews);
    apply_troops(entry(state, "troops"));
    apply_terrain(state.has(Variant("terrain")) ? entry(state, "terrain") : Variant(Array{}));
    apply_visuals(state);
    if (f->race()) apply_drops(state.has(Variant("drops")) ? entry(state, "drops") : Variant(Dictionary{}));
    if (f->mode && !f->defense())
        if (std::string_view key = f->mode->snapshot_key(); !key.empty())
            f->mode->apply_snapshot(entry(state, std::string(key).c_str()));
    // Last, because it may finish the round: the fighters, crews and troops have then already been
    // given this snapshot's rows.
    f->apply_round_snapshot(entry(state, "field"));
    return true;
}

}  // namespace qrv::trials
