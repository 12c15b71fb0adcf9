// The battle snapshot's rows of CoopBattle: the host writes the whole battle as a BattleSnapshot,
// every client applies it. Everything a client applies came from a peer: the rows are read by
// BattleSnapshot's checked readers first, names and paths are tested before they name a node or a
// file, and nothing here trusts a count, a number or a text as sent.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/physics/area2d.h"
#include "engine/render/node2d.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/battlefield.h"
#include "game/battle/coop_battle.h"
#include "game/battle/defense.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/explosive_barrel.h"
#include "game/battle/machine_gun.h"
#include "game/battle/tank_boss.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/battle_groups.h"
#include "game/combat/gun_effects.h"
#include "game/combat/medkit.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/models/campaign_infantry_art.h"
#include "game/rig/rig_art.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/coop.h"

namespace qrv::battle {

using combat::AllyRifleman;
using combat::HitReceiver;
using combat::Rifleman;
using combat::Runner;
using Row = BattleSnapshot;
using Reinforcements = std::vector<std::pair<std::string, Runner*>>;

namespace {

// Bounds on what a client keeps per scene for the paths hosts name.
constexpr size_t MAX_CACHED_TEXTURES = 256;
// Once this many refused paths are remembered, further bad ones are still refused but looked up
// anew each time; memory stays bounded whatever paths a host names.
constexpr size_t MAX_REFUSED_PATHS = 256;
// Past this count a sound is tested again at each use instead of being remembered.
constexpr size_t MAX_CHECKED_SOUNDS = 128;

// The drawing parts of any actor a pose row shows.
struct Parts {
    // The pointers are borrowed from the actor and any of them may be null, so a user tests each
    // part before touching it.
    Node2D* art = nullptr;
    Sprite2D* sprite = nullptr;
    Node2D* shadow = nullptr;
};

// What kind of actor a pose row shows, found once per row: a battle's rows are mostly its enemies',
// so a rifleman is tried first.
struct Actor {
    // At most one of the first four is set. body is the same object seen as a target that can be
    // hit; for an actor of none of these kinds it may be the one pointer that is set, or null as
    // well.
    Runner* runner = nullptr;
    AllyRifleman* mate = nullptr;
    Rifleman* enemy = nullptr;
    Defense* crew = nullptr;
    HitReceiver* body = nullptr;
};

// The casts stop at the first match, and that match also supplies body, which saves a second
// lookup through HitReceiver::of for the common kinds.
Actor actor_of(Node2D* node) {
    Actor a;
    if ((a.enemy = dynamic_cast<Rifleman*>(node))) {
        a.body = a.enemy;
    } else if ((a.runner = dynamic_cast<Runner*>(node))) {
        a.body = a.runner;
    } else if ((a.mate = dynamic_cast<AllyRifleman*>(node))) {
        a.body = a.mate;
    } else if ((a.crew = dynamic_cast<Defense*>(node))) {
        a.body = a.crew;
    } else {
        a.body = HitReceiver::of(node);
    }
    return a;
}

// Known kinds hand over their own members. Squadmates and crews have their shadow fetched by node
// name, and any other actor is searched wholly by name, so renaming Artwork, Character or Shadow
// in such a scene would stop its parts from being replicated.
Parts parts_of(Node2D* actor, const Actor& a) {
    if (a.runner) return {a.runner->art, a.runner->sprite, a.runner->shadow};
    if (a.mate) return {a.mate->art, a.mate->sprite, a.mate->get_node_as<Node2D>("Shadow")};
    if (a.enemy) return {a.enemy->art, a.enemy->sprite, a.enemy->shadow};
    if (a.crew) return {a.crew->art, a.crew->sprite, a.crew->get_node_as<Node2D>("Shadow")};
    return {actor->get_node_as<Node2D>("Artwork"), actor->get_node_as<Sprite2D>("Artwork/Character"),
            actor->get_node_as<Node2D>("Shadow")};
}

Parts parts_of(Node2D* actor) {
    return parts_of(actor, actor_of(actor));
}

// Runners and squadmates alone give a rig here; for enemies, crews and null the result is null,
// and callers then skip the tracking angles.
rig::RigArt* rig_art_of(Node2D* fighter) {
    if (auto* r = dynamic_cast<Runner*>(fighter)) return r->rig_art;
    if (auto* a = dynamic_cast<AllyRifleman*>(fighter)) return a->rig_art;
    return nullptr;
}

// std::clamp hands a NaN back unchanged, so a value has to be known finite before it comes here,
// and lo must not exceed hi.
double clamp_real(double v, double lo, double hi) {
    return std::clamp(v, lo, hi);
}

// Turns a missing parent into an empty list, which lets the loops below run without a null test of
// their own.
std::vector<Node*> children_of(Node* node) {
    return node ? node->get_children() : std::vector<Node*>{};
}

models::campaign_infantry_art* infantry_art_of(Node* unit) {
    return unit ? dynamic_cast<models::campaign_infantry_art*>(
                      unit->get_node_or_null(models::campaign_infantry_art::NODE_NAME))
                : nullptr;
}

const Variant& key(const Dictionary& state, const char* name) {
    return state.get(Variant(name));
}

}  // namespace

// Without a session this is false, so the rows then follow the campaign branches.
bool CoopBattle::pvp() const {
    shell::Coop* session = coop();
    return session && session->pvp();
}

// ---------------------------------------------------------------------------------------------
// Host: rows

void CoopBattle::record_audio(const std::string& path, Vector2 at, float gain_db) {
    // write_snapshot is what empties this list. Before the first snapshot, or between two of them,
    // the sounds heard first are kept and the rest are lost.
    if (audio_events.size() >= Row::MAX_AUDIO) return;
    audio_events.push_back({path, at, gain_db});
}

// A null actor becomes an empty array rather than being left out, which keeps every later row at
// the index of its seat or crew.
Array CoopBattle::pose(Node2D* actor) const {
    return actor ? pose_row(actor).to_array() : Array{};
}

// Collects what a client needs to draw the actor without simulating it. Parts the actor lacks keep
// the default values of the row, so its layout is the same for every kind of actor. apply_pose is
// the reading side; a value added here needs its counterpart there.
Row::PoseRow CoopBattle::pose_row(Node2D* actor) const {
    Row::PoseRow row;
    if (!actor) return row;
    Parts parts = parts_of(actor);
    row.position = actor->get_global_position();
    if (HitReceiver* body = HitReceiver::of(actor)) {
        row.health = body->get_health();
        row.downed = body->is_downed();
    }
    if (parts.art) {
        row.art_scale = parts.art->get_scale();
        row.art_tint = parts.art->get_modulate();
        row.art_offset = parts.art->get_position();
    }
    if (parts.sprite) {
        rig::RigPictures* pictures = rig::RigPictures::of(*this);
        // Textures travel as paths. With no picture store the path is empty, which actor_texture
        // answers with null, and the client keeps the picture it already shows.
        row.texture = pictures ? pictures->path_of(parts.sprite->get_texture().get()) : std::string();
        row.frame_count = parts.sprite->get_hframes();
        row.frame = parts.sprite->get_frame();
        row.sprite_tint = parts.sprite->get_modulate();
        row.sprite_offset = parts.sprite->get_position();
    }
    if (parts.shadow) row.shadow_tint = parts.shadow->get_modulate();
    return row;
}

// -1 marks a fighter who is armed or is no runner. The client uses the value just for a runner
// that it, too, considers unarmed.
double CoopBattle::unarmed_stride(Node2D* fighter) const {
    auto* r = dynamic_cast<Runner*>(fighter);
    return r && r->is_unarmed() ? double(r->movement.stride) : -1.0;
}

Vector2 CoopBattle::tracking_angles(Node2D* fighter) const {
    rig::RigArt* art = rig_art_of(fighter);
    return art ? Vector2(art->gaze_angle, art->aim_angle) : Vector2();
}

double CoopBattle::throw_cooldown(Node2D* fighter) const {
    auto* r = dynamic_cast<Runner*>(fighter);
    return r ? double(r->throws.grenade_cooldown) : 0.0;
}

// Three numbers: seconds into the throw, a flag for a throw at the feet, and the stride. A
// squadmate's medkit throw uses the same layout with the flag fixed at 1, so apply_fighters can
// read both from one list. An actor that cannot throw sends -1, 0, -1.
Vector3 CoopBattle::throw_pose(Node2D* fighter) const {
    if (auto* r = dynamic_cast<Runner*>(fighter))
        return {float(r->throws.throw_elapsed), r->throws.throw_underfoot ? 1.0f : 0.0f, r->throws.throw_stride};
    if (auto* a = dynamic_cast<AllyRifleman*>(fighter)) return {float(a->medkit_elapsed), 1.0f, a->medkit_stride};
    return {-1.0f, 0.0f, -1.0f};
}

Array CoopBattle::gun_pose(const MachineGun* gun) const {
    if (!gun) return {};
    return Row::GunRow{gun->burst_left, gun->fire_delay, gun->aim_angle, gun->zone_origin}.to_array();
}

// Lists each prop that differs from its intact state, not just those changed since the last
// snapshot, so a client that missed a record catches up with the next one. With barracks at index
// 2 holding 40 of 100 health the row is [2, 40]; at full health there is no row.
Array CoopBattle::terrain_snapshot() const {
    Array rows;
    for (size_t i = 0; i < props.size(); ++i) {
        auto index = Variant(int64_t(i));
        Node* prop = ObjectDB::get_as<Node>(props[i]);
        // A prop already freed or about to be is reported as 0. Its id stays in props, so the
        // indices after it do not shift.
        if (!prop || prop->is_queued_for_deletion()) {
            rows.push_back(Variant(Array{index, Variant(0)}));
        } else if (auto* b = dynamic_cast<destructible_barracks*>(prop)) {
            // Against the barracks' own full health: a level may give it more than the standard.
            if (b->health < b->max_health) rows.push_back(Variant(Array{index, Variant(b->health)}));
        } else if (auto* w = dynamic_cast<barbed_wire*>(prop)) {
            // Wire has no stage between whole and destroyed, so 0 is the one value it sends.
            if (w->destroyed) rows.push_back(Variant(Array{index, Variant(0)}));
        } else if (auto* c = dynamic_cast<destructible_crates*>(prop)) {
            if (c->destroyed) {
                rows.push_back(Variant(Array{index, Variant(0)}));
            } else if (c->hits_left < destructible_crates::HITS_TO_BREAK) {
                rows.push_back(Variant(Array{index, Variant(c->hits_left)}));
            }
        } else if (auto* e = dynamic_cast<explosive_barrel*>(prop)) {
            if (e->destroyed) {
                rows.push_back(Variant(Array{index, Variant(0)}));
            } else if (e->hits_left < explosive_barrel::HITS_TO_DETONATE) {
                rows.push_back(Variant(Array{index, Variant(e->hits_left)}));
            }
        }
    }
    return rows;
}

// Positions are local to the drops node, and apply_drops sets them as local positions again.
// Pickups waiting for deletion are left out, which is how a client learns that a kit was taken.
Dictionary CoopBattle::drops_snapshot() const {
    Dictionary rows;
    Node2D* drops = depot ? depot->medkit_drops() : nullptr;
    const size_t limit = pvp() ? Row::MAX_PVP_DROPS : Row::MAX_DROPS;
    for (Node* child : children_of(drops)) {
        if (rows.size() >= limit) break;
        auto* pickup = dynamic_cast<Node2D*>(child);
        if (!pickup || pickup->is_queued_for_deletion()) continue;
        rows.set(Variant(pickup->get_name()), Variant(pickup->get_position()));
    }
    return rows;
}

// Builds the record in one pass over the live scene, in the order of the set and rows calls. It
// has a side effect: the pending sounds are consumed, so a second call in the same step, also
// through snapshot(), yields a record without them.
SnapshotRecord CoopBattle::write_snapshot() {
    shell::Coop* session = coop();
    const bool in_pvp = pvp();
    SnapshotRecord out;
    out.set("epoch", Variant(session ? session->epoch : int64_t(1)));
    if (!depot) {
        // Sounds gathered while there is no battlefield are discarded instead of turning up late
        // in some later record.
        audio_events.clear();
        return out;
    }
    std::vector<Node2D*> seats = depot->fighters();
    auto* source = role_of<SnapshotSource>(depot);
    auto* front = role_of<CampaignFront>(depot);
    auto* objectives = role_of<BattleObjectives>(depot);

    out.set("stage", Variant(int64_t(in_pvp || !front ? 1 : front->stage_number())));
    out.set("wave", Variant(int64_t(in_pvp || !front ? 0 : front->wave_index())));
    Array fighters, tracking, strides, cooldowns, throws;
    // The five lists run in parallel, one entry per seat even for an empty one. apply_fighters
    // ignores a side list whose length differs from the fighters', so skipping a seat in one of
    // them would lose that list for everybody.
    for (Node2D* fighter : seats) {
        fighters.push_back(Variant(pose(fighter)));
        tracking.push_back(Variant(tracking_angles(fighter)));
        strides.push_back(Variant(unarmed_stride(fighter)));
        cooldowns.push_back(Variant(throw_cooldown(fighter)));
        throws.push_back(Variant(throw_pose(fighter)));
    }
    out.set("fighters", Variant(std::move(fighters)));

    // The enemies' rows go straight to bytes: they are most of a large record and the first
    // rows a trim measures.
    SnapshotRecord::Rows& enemies = out.rows("enemies", true);
    // In pvp the enemies entry is still created above but stays without rows.
    if (!in_pvp) {
        for (Node* child : children_of(front ? front->opponents() : nullptr)) {
            if (enemies.rows() >= Row::MAX_ENEMIES) break;
            auto* enemy = dynamic_cast<Node2D*>(child);
            if (!enemy) continue;
            const Row::PoseRow row = pose_row(enemy);
            // The callback writes a map entry, name first and pose second, straight into the
            // record. The downed flag is handed over beside the bytes, so it can be known without
            // decoding the row.
            enemies.add(
                [&](std::vector<uint8_t>& bytes) {
                    encode_into(Variant(enemy->get_name()), bytes);
                    row.encode_into(bytes);
                },
                row.downed);
        }
    }

    Array crews;
    // One row for every child, even one that is no Defense: its gun is then empty and its wreck
    // false. The client pairs rows with its own children by index and compares the counts first,
    // so no child may be skipped.
    for (Node* child : children_of(source ? source->emplacements() : nullptr)) {
        auto* crew = dynamic_cast<Defense*>(child);
        crews.push_back(Variant(Array{Variant(pose(dynamic_cast<Node2D*>(child))),
                                      Variant(crew ? gun_pose(crew->machine_gun) : Array{}),
                                      Variant(crew && crew->wreck && crew->wreck->is_visible())}));
    }
    out.set("crews", Variant(std::move(crews)));
    out.set("tracking", Variant(std::move(tracking)));
    out.set("unarmed_strides", Variant(std::move(strides)));
    out.set("throw_cooldowns", Variant(std::move(cooldowns)));
    out.set("throw_poses", Variant(std::move(throws)));

    Array tank_row;
    // Without a tank, or in pvp, tank_row stays an empty array and the entry is still sent.
    if (tank_boss* tank = !in_pvp && objectives ? objectives->tank() : nullptr) {
        Row::TankRow row;
        row.health = tank->vitals.health();
        row.destroyed = tank->vitals.downed();
        row.art_offset = tank->art ? tank->art->get_position() : Vector2();
        row.mirrored = tank->art && tank->art->is_flipped_h();
        row.art_tint = tank->art ? tank->art->get_modulate() : Color(1, 1, 1, 1);
        row.gun = Variant(gun_pose(tank->machine_gun));
        row.attack_progress = double(tank->attack_progress);
        row.next_attack_is_salvo = tank->next_attack_is_salvo;
        row.under_attack = tank->under_attack;
        tank_row = row.to_array();
    }
    out.set("tank", Variant(std::move(tank_row)));
    out.set("terrain", Variant(terrain_snapshot()));
    SnapshotRecord::Rows& drops = out.rows("drops", true);
    // Kept in a named variable because the loop below walks references into it; they have to
    // outlive the call that produced them.
    const Dictionary pickups = drops_snapshot();
    for (const auto& [name, at] : pickups.entries()) drops.add_entry(name, at);

    if (combat::GunEffects* fx = depot->gun_effects()) {
        SnapshotRecord::EffectsSink sink(out.map("effects"));
        fx->write_visuals(sink);
        // The cap comes after the effects have written everything, since the sink itself takes
        // what it is given.
        out.cap_effects(combat::EffectsRecord::MAX_ROWS);
    } else {
        out.set("effects", Variant(Dictionary{}));
    }
    SnapshotRecord::Rows& audio = out.rows("audio");
    for (const AudioRow& row : audio_events) {
        // Tested again although record_audio has the same limit, because audio_events is a public
        // field that others can fill.
        if (audio.rows() >= Row::MAX_AUDIO) break;
        audio.add([&](std::vector<uint8_t>& bytes) { AudioRow::LAYOUT.encode_into(row, bytes); });
    }

    Label* title = source ? source->death_title() : nullptr;
    Button* button = source ? source->restart_button() : nullptr;
    // Four fields: finished, stage cleared, end title and button text. Both texts are cut to a
    // maximum length, so a long caption cannot swell the record.
    Array result{Variant(depot->battle_finished()), Variant(!in_pvp && front && front->stage_cleared()),
                 Variant(Row::cut_text(title ? title->get_text() : std::string(), Row::MAX_END_TEXT)),
                 Variant(Row::cut_text(button ? button->get_text() : std::string(), Row::MAX_END_TEXT))};
    out.set("result", Variant(std::move(result)));
    Array respawn;
    // Sent as two lists by seat, lives and times. In pvp, or for a battlefield that has no squad
    // lives, the entry is an empty array.
    if (auto* squad = role_of<SquadLives>(depot); squad && !in_pvp) {
        Array lives, times;
        for (int count : squad->lives()) lives.push_back(Variant(int64_t(count)));
        for (float time : squad->respawn_times()) times.push_back(Variant(double(time)));
        respawn = Array{Variant(std::move(lives)), Variant(std::move(times))};
    }
    out.set("respawn", Variant(std::move(respawn)));
    if (in_pvp) {
        auto* capture = role_of<CaptureRound>(depot);
        out.set("capture", capture ? capture->capture_snapshot() : Variant());
        Dictionary reserves;
        auto* held = role_of<Reserves>(depot);
        for (const auto& [label, soldier] : held ? held->reinforcements() : Reinforcements{}) {
            if (reserves.size() >= Row::MAX_RESERVES) break;
            // A label over the limit is skipped and not shortened: it is the soldier's key on both
            // sides, and two shortened labels might become equal.
            if (!soldier || label.size() > Row::MAX_RESERVE_LABEL) continue;
            reserves.set(Variant(label), Variant(Array{Variant(int64_t(soldier->team)), Variant(pose(soldier))}));
        }
        out.set("reserves", Variant(std::move(reserves)));
    } else if (auto* record = role_of<CampaignRecord>(depot)) {
        out.set("campaign", record->campaign_snapshot());
    }
    if (source && source->infantry_3d()) {
        // Gathered first: a fighter and an enemy of the same name share one row.
        Dictionary infantry;
        auto add = [&](Node* unit) {
            // The limit counts fighters and enemies together. Fighters are added first, so a
            // crowded field costs enemies their rows before it costs a player his.
            if (!unit || infantry.size() >= Row::MAX_INFANTRY) return;
            if (auto* art = infantry_art_of(unit)) infantry.set(Variant(unit->get_name()), art->network_pose());
        };
        for (Node2D* fighter : seats) add(fighter);
        for (Node* enemy : children_of(front ? front->opponents() : nullptr)) add(enemy);
        SnapshotRecord::Rows& rows = out.rows("infantry", true);
        for (const auto& [name, row] : infantry.entries()) rows.add_entry(name, row);
    }
    // Cleared after the rows are encoded, so each sound goes out in one record. A sound whose row
    // is later trimmed is not sent again.
    audio_events.clear();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Client: applying

bool CoopBattle::apply_snapshot(const Dictionary& state) {
    // With nothing to apply to, the record still counts as taken, and the client goes live.
    if (!depot) return true;
    const bool in_pvp = pvp();
    std::vector<Node2D*> seats = depot->fighters();
    auto* source = role_of<SnapshotSource>(depot);
    auto* front = role_of<CampaignFront>(depot);
    auto* objectives = role_of<BattleObjectives>(depot);
    Node* crews_node = source ? source->emplacements() : nullptr;
    // Describes this client's scene: seats, crew count, mode and whether a tank stands. It is
    // compared with the record before anything changes, since rows are paired with actors by
    // index.
    Row::Shape shape{seats.size(), size_t(crews_node ? crews_node->get_child_count() : 0), in_pvp,
                     objectives && objectives->tank() != nullptr};
    // A record that does not fit the scene changes nothing but is still taken. This is also the
    // way a record with the round alone gets a client live.
    if (!Row::matches(state, shape)) return true;
    ++snapshots_matched_;
    // Emptied so that an actor without a row in this record is no longer pulled towards an old
    // target; each apply_pose below stores its target afresh.
    locations.clear();
    apply_fighters(key(state, "fighters").get<Array>(), state);
    apply_crews(key(state, "crews").get<Array>());
    if (in_pvp) {
        if (auto* capture = role_of<CaptureRound>(depot)) capture->apply_capture_snapshot(key(state, "capture"));
        apply_reserves(key(state, "reserves"));
    } else {
        const int64_t* wave = key(state, "wave").get_if<int64_t>();
        const int64_t* stage = key(state, "stage").get_if<int64_t>();
        // Wave and stage are applied together or not at all. Both are limited to 1 << 20, that is
        // 1048576, before they are narrowed to int; a stage of 0 becomes 1.
        if (wave && stage && front) {
            front->set_wave_index(int(std::clamp<int64_t>(*wave, 0, 1 << 20)));
            front->set_stage_number(int(std::clamp<int64_t>(*stage, 1, 1 << 20)));
        }
        apply_enemies(key(state, "enemies").get<Dictionary>());
        if (const Array* tank = key(state, "tank").get_if<Array>(); tank && objectives && objectives->tank())
            apply_tank(*tank);
    }
    // Comes after the enemies, so a unit created from this very record already gets its infantry
    // pose.
    apply_infantry(state);
    apply_terrain(state.has(Variant("terrain")) ? key(state, "terrain") : Variant(Array{}));
    if (auto* record = role_of<CampaignRecord>(depot); record && !in_pvp)
        record->apply_campaign_snapshot(key(state, "campaign"));
    // A record without drops is read as one with an empty map, and an empty map takes away every
    // pickup the client still shows. Missing terrain, by contrast, merely means that no prop has
    // changed.
    apply_drops(state.has(Variant("drops")) ? key(state, "drops") : Variant(Dictionary{}));
    apply_visuals(state);
    apply_result(state);
    apply_respawn(state);
    return true;
}

// Applies each seat in a fixed order: stride and throw state first, then the pose, whose end
// redraws the rig from that state, and last the cooldown and tracking angles.
void CoopBattle::apply_fighters(const Array& rows, const Dictionary& state) {
    std::vector<Node2D*> seats = depot ? depot->fighters() : std::vector<Node2D*>{};
    const size_t count = std::min(rows.size(), seats.size());
    std::vector<std::optional<Row::ThrowRow>> throws = Row::throw_rows(key(state, "throw_poses"), rows.size());
    // Gives a side list only if it has exactly one entry per fighter row; otherwise null, and the
    // whole list is ignored. That keeps the [seat] lookups below in range.
    auto per_seat = [&](const char* name) -> const Array* {
        const Array* list = key(state, name).get_if<Array>();
        return list && list->size() == rows.size() ? list : nullptr;
    };
    const Array* strides = per_seat("unarmed_strides");
    const Array* cooldowns = per_seat("throw_cooldowns");
    const Array* tracking = per_seat("tracking");
    for (size_t seat = 0; seat < count; ++seat) {
        Node2D* fighter = seats[seat];
        if (!fighter) continue;
        auto* runner = dynamic_cast<Runner*>(fighter);
        auto* mate = dynamic_cast<AllyRifleman*>(fighter);
        const std::optional<Row::ThrowRow>& throw_row = throws[seat];
        if (runner) {
            if (runner->is_unarmed() && strides)
                if (std::optional<double> stride = Row::unarmed_stride((*strides)[seat])) runner->movement.stride = float(*stride);
            if (throw_row) {
                // Elapsed time may be -1, the value throw_pose sends for an actor that has no
                // throw, and is capped at the length of a fighter's throw. A time of 99 becomes
                // FIGHTER_THROW_TIME.
                runner->throws.throw_elapsed = clamp_real(throw_row->elapsed, -1.0, Row::FIGHTER_THROW_TIME);
                runner->throws.throw_underfoot = throw_row->underfoot;
                // A row that carries no stride is given -1, the same value that throw_pose sends
                // for none.
                runner->throws.throw_stride = throw_row->has_stride ? float(clamp_real(throw_row->stride, -1.0, 1.0)) : -1.0f;
            }
        } else if (mate && throw_row && throw_row->has_stride) {
            mate->medkit_elapsed = clamp_real(throw_row->elapsed, -1.0, Row::SQUADMATE_THROW_TIME);
            mate->medkit_stride = float(clamp_real(throw_row->stride, -1.0, 1.0));
        }
        // After the throw state, so the redrawn rig shows the throw.
        apply_pose(fighter, rows[seat]);
        // The upper bound is this runner's own item cooldown, so a host's number cannot lock the
        // grenade for longer than the local rules allow.
        if (runner && cooldowns)
            if (std::optional<double> cooldown = finite_real((*cooldowns)[seat]))
                runner->throws.grenade_cooldown = float(clamp_real(*cooldown, 0.0, runner->item_cooldown()));
        if (rig::RigArt* art = rig_art_of(fighter); art && tracking)
            if (std::optional<Vector2> angles = Row::tracking((*tracking)[seat]))
                art->set_tracking_angles(angles->x, angles->y);
    }
}

void CoopBattle::apply_crews(const Array& rows) {
    auto* source = role_of<SnapshotSource>(depot);
    std::vector<Node*> crews = children_of(source ? source->emplacements() : nullptr);
    for (size_t i = 0; i < rows.size() && i < crews.size(); ++i) {
        const Array* row = rows[i].get_if<Array>();
        // One malformed row is skipped by itself; the crews after it still match by index.
        if (!row || row->size() != 3) continue;
        apply_pose(dynamic_cast<Node2D*>(crews[i]), (*row)[0]);
        if (auto* crew = dynamic_cast<Defense*>(crews[i])) {
            if (crew->machine_gun) apply_gun(crew->machine_gun, (*row)[1]);
            // Anything other than a true bool hides the wreck, so a value of the wrong type is not
            // read as visible.
            if (crew->wreck) crew->wreck->set_visible((*row)[2].is<bool>() && (*row)[2].get<bool>());
        }
    }
}

// Makes the opponents match the host's list by name. If the client has A and B and the rows name B
// and C, B is posed, C is created and then posed, and A is freed. If the rows cannot be read at
// all the function returns early, so a bad list does not empty the field.
void CoopBattle::apply_enemies(const Dictionary& rows) {
    auto* front = role_of<CampaignFront>(depot);
    Node* opponents = front ? front->opponents() : nullptr;
    if (!opponents) return;
    std::optional<std::vector<std::pair<std::string, const Variant*>>> named = Row::enemy_rows(rows);
    if (!named) return;
    // By the units' own names, which live as long as the units; each marked once its row is seen.
    struct Present {
        Node2D* unit;
        bool kept;
    };
    std::vector<Node*> children = opponents->get_children();
    std::unordered_map<std::string_view, Present> present;
    present.reserve(children.size() + named->size());
    for (Node* child : children)
        if (auto* unit = dynamic_cast<Node2D*>(child)) present.emplace(unit->get_name(), Present{unit, false});
    for (const auto& [name, row] : *named) {
        auto it = present.find(name);
        if (it == present.end()) {
            // The front may supply its own kind of rifleman; the plain one stands in when it
            // returns null.
            std::unique_ptr<Node2D> made = front->create_rifleman();
            if (!made) made = Rifleman::make();
            // The name is set before the unit enters the tree, since it is the key by which the
            // next snapshot finds this unit again.
            made->set_name(name);
            Node2D* unit = opponents->add_child(std::move(made));
            // A replica never simulates: the host's rows move it.
            unit->set_physics_process(false);
            it = present.emplace(unit->get_name(), Present{unit, false}).first;
        }
        it->second.kept = true;
        apply_pose(it->second.unit, *row);
    }
    // A unit left unmarked is gone on the host. queue_free puts the deletion off, so the pointers
    // held in this map stay usable until the function ends.
    for (auto& [name, entry] : present)
        if (!entry.kept) entry.unit->queue_free();
}

void CoopBattle::apply_tank(const Array& row) {
    auto* objectives = role_of<BattleObjectives>(depot);
    tank_boss* tank = objectives ? objectives->tank() : nullptr;
    std::optional<Row::TankRow> read = Row::TankRow::read(Variant(row));
    if (!tank || !read) return;
    // Compared before set_downed overwrites the old state. This makes the fall an event of one
    // snapshot, and the spawn markers at the end are hidden once rather than with every later row.
    const bool fell_now = read->destroyed && !tank->vitals.downed();
    tank->vitals.set_health(float(read->health));
    tank->vitals.set_downed(read->destroyed);
    if (tank->art) {
        if (read->art_offset) tank->art->set_position(*read->art_offset);
        tank->art->set_flip_h(read->mirrored);
        if (read->art_tint) tank->art->set_modulate(*read->art_tint);
    }
    if (tank->ground_shadow) tank->ground_shadow->set_flip_h(read->mirrored);
    if (tank->machine_gun) apply_gun(tank->machine_gun, read->gun);
    // A shorter row lacks the attack fields, and the tank then keeps the values it has.
    if (read->full) {
        if (read->attack_progress) tank->attack_progress = float(*read->attack_progress);
        tank->next_attack_is_salvo = read->next_attack_is_salvo;
        // The flag goes one way on a client: a row can raise it but not lower it, and the front is
        // told just on the change.
        if (read->under_attack && !tank->under_attack) {
            tank->under_attack = true;
            if (auto* front = role_of<CampaignFront>(depot)) front->on_tank_attacked();
        }
    }
    if (fell_now)
        for (destructible_barracks* barracks : objectives->barracks())
            if (barracks) barracks->hide_spawn_marker();
    tank->queue_redraw();
}

// Removes first, then adds. A soldier whose label is missing from the record goes, a new label
// gets a soldier with the team and position of its row, and old and new alike are then posed.
void CoopBattle::apply_reserves(const Variant& value) {
    auto* held = role_of<Reserves>(depot);
    if (!held) return;
    std::optional<std::vector<Row::ReserveRow>> rows = Row::reserve_rows(value);
    if (!rows) return;
    const Dictionary* keys = value.get_if<Dictionary>();
    // The label is looked up both as text and as a StringName, so a key of either type keeps its
    // soldier.
    for (const auto& [label, soldier] : held->reinforcements())
        if (!keys->has(Variant(label)) && !keys->has(Variant(StringName(label)))) held->remove_reinforcement(label);
    for (const Row::ReserveRow& row : *rows) {
        Runner* soldier = nullptr;
        for (const auto& [label, existing] : held->reinforcements())
            if (label == row.label) soldier = existing;
        if (!soldier) soldier = held->add_reinforcement(row.label, row.team, row.position);
        if (soldier) apply_pose(soldier, row.pose);
    }
}

// Rows are found by unit name and handed to the unit's infantry art; a battle without 3D infantry,
// or a unit without that art, is passed over.
void CoopBattle::apply_infantry(const Dictionary& state) {
    auto* source = role_of<SnapshotSource>(depot);
    if (!source || !source->infantry_3d()) return;
    const Dictionary* rows = Row::infantry_rows(key(state, "infantry"));
    if (!rows) return;
    auto apply = [&](Node* unit) {
        if (!unit) return;
        models::campaign_infantry_art* art = infantry_art_of(unit);
        if (!art) return;
        const Variant* row = rows->find(Variant(unit->get_name()));
        // A bad or missing row leaves the unit as it was.
        (void)art->apply_network_pose(row ? *row : Variant());
    };
    for (Node2D* fighter : depot->fighters()) apply(fighter);
    auto* front = role_of<CampaignFront>(depot);
    for (Node* enemy : children_of(front ? front->opponents() : nullptr)) apply(enemy);
}

// Moves props towards the host's state and never back: one that is already destroyed is skipped,
// and crates and barrels are not given hits back. The number of props is passed to the reader to
// bound the index used below.
void CoopBattle::apply_terrain(const Variant& value) {
    std::optional<std::vector<Row::TerrainRow>> rows = Row::terrain_rows(value, props.size());
    if (!rows) return;
    for (const Row::TerrainRow& row : *rows) {
        Node* prop = ObjectDB::get_as<Node>(props[size_t(row.index)]);
        HitReceiver* body = HitReceiver::of(prop);
        if (!prop || !body || body->is_destroyed() || prop->is_queued_for_deletion()) continue;
        // Bounded before any subtraction or narrowing to int. Barracks and crates further treat -1
        // as 0.
        const int64_t value_of_row = std::clamp<int64_t>(row.value, -1, 1 << 20);
        if (auto* b = dynamic_cast<destructible_barracks*>(prop)) {
            b->apply_health(int(std::max<int64_t>(value_of_row, 0)));
        } else if (auto* c = dynamic_cast<destructible_crates*>(prop)) {
            // The difference is dealt as one hit, so the crates' own damage handling runs. With 3
            // hits left here and 1 in the row, the crates take a hit of 2; a row equal to or above
            // the local count does nothing.
            int64_t lost = int64_t(c->hits_left) - std::max<int64_t>(value_of_row, 0);
            if (lost > 0) c->receive_hit(float(lost));
        } else if (auto* w = dynamic_cast<barbed_wire*>(prop)) {
            if (value_of_row == 0) {
                w->destroyed = true;
                w->show_ruined();
            }
        } else if (auto* e = dynamic_cast<explosive_barrel*>(prop)) {
            if (value_of_row <= 0) {
                // Gone on the host: its blast is in the effects rows, so none of its own here.
                e->destroyed = true;
                e->set_visible(false);
                e->queue_free();
            } else {
                // Barrels take single hits of 1, at most two per snapshot. With 3 left here and a
                // row of 1 that is two hits; a difference of 0 or less means the loop does not
                // run.
                int64_t lacking = std::min<int64_t>(int64_t(e->hits_left) - value_of_row, 2);
                for (int64_t i = 0; i < lacking; ++i) e->receive_hit(1.0f);
            }
        }
    }
}

// Matches the pickups by name in two passes: first those the host no longer lists are freed, then
// missing ones are made. A kit still shown keeps its node and its place.
void CoopBattle::apply_drops(const Variant& value) {
    Node2D* drops = depot ? depot->medkit_drops() : nullptr;
    if (!drops) return;
    auto rows = Row::drop_rows(value, pvp());
    if (!rows) return;
    std::unordered_set<std::string> names;
    for (const auto& row : *rows) names.insert(row.first);
    std::unordered_set<std::string> present;
    for (Node* child : drops->get_children()) {
        if (!names.count(child->get_name())) {
            child->queue_free();
        } else if (!child->is_queued_for_deletion()) {
            // A pickup already waiting for deletion does not count as present, so a row with its
            // name still gets a new node.
            present.insert(child->get_name());
        }
    }
    for (const auto& [name, at] : *rows) {
        // A row without a usable position cannot create a kit, yet its name was in the first pass,
        // so an existing kit with that name stays.
        if (!at || present.count(name)) continue;
        std::unique_ptr<combat::Medkit> pickup = combat::Medkit::make();
        pickup->set_name(name);
        pickup->set_position(*at);
        // A replica never heals: the host's rows say who took a kit.
        pickup->set_monitoring(false);
        combat::Medkit* added = drops->add_child(std::move(pickup));
        added->set_physics_process(false);
        present.insert(name);
    }
}

void CoopBattle::apply_visuals(const Dictionary& state) {
    combat::GunEffects* effects = depot ? depot->gun_effects() : nullptr;
    if (!effects) return;
    if (const Dictionary* record = key(state, "effects").get_if<Dictionary>()) effects->apply_visual_snapshot(*record);
    for (const Row::AudioRow& row : Row::audio_rows(key(state, "audio"))) {
        // A path from the host must lie in the sfx folder, end in .wav and exist in the content
        // before playable_sound tries to load it. A row that fails is dropped and the next one is
        // still played.
        std::optional<std::string> path = checked_asset(row.path, "sfx", ".wav");
        if (!path || !playable_sound(*path)) continue;
        effects->play_sound(*path, row.at, row.gain_db);
    }
}

void CoopBattle::apply_result(const Dictionary& state) {
    std::optional<Row::ResultRow> result = Row::result_row(key(state, "result"));
    auto* source = role_of<SnapshotSource>(depot);
    // Ends the battle view once. As soon as the local battlefield counts as finished, further
    // result rows are ignored, so the title and button are not rewritten with each snapshot.
    if (!result || !source || depot->battle_finished()) return;
    if (auto* front = role_of<CampaignFront>(depot); front && !pvp()) front->set_stage_cleared(result->stage_cleared);
    source->show_restart(result->title);
    // The host's own button text replaces the one the end screen chose.
    if (Button* button = source->restart_button()) button->set_text(result->button);
}

void CoopBattle::apply_respawn(const Dictionary& state) {
    auto* squad = role_of<SquadLives>(depot);
    if (pvp() || !squad || depot->battle_finished()) return;
    const size_t seats = key(state, "fighters").as_array().size();
    std::optional<std::vector<Row::RespawnEntry>> rows = Row::respawn_rows(key(state, "respawn"), seats);
    if (!rows) return;
    std::vector<int> lives = squad->lives();
    std::vector<float> times = squad->respawn_times();
    // The lists grow to the number of seats and never shrink, which makes room for each entry's
    // seat index. With 2 lives known and 4 seats, two zeros are added; seats without an entry keep
    // their numbers.
    lives.resize(std::max(lives.size(), seats), 0);
    times.resize(std::max(times.size(), seats), 0.0f);
    for (const Row::RespawnEntry& entry : *rows) {
        lives[entry.seat] = entry.lives;
        times[entry.seat] = entry.time;
    }
    squad->set_lives(lives);
    squad->set_respawn_times(times);
    squad->update_respawn_status();
}

// Shows one actor as the host sees it; fighters, crews, enemies and reserves all pass through
// here. An unreadable row changes nothing. Health comes first, then the visible parts, then the
// rig, which is synchronised from the values just written.
void CoopBattle::apply_pose(Node2D* actor, const Variant& value) {
    if (!actor) return;
    std::optional<Row::PoseRow> row = Row::PoseRow::read(value);
    if (!row) return;
    // _process reads this target on the frames between snapshots and moves the actor towards it.
    locations[actor->get_instance_id()] = row->position;
    // Placed at once while loading, or when the gap exceeds SNAP_DISTANCE, as after a respawn far
    // away; a smaller gap is left for _process to smooth.
    if (!is_live || actor->get_global_position().distance_to(row->position) > Row::SNAP_DISTANCE)
        actor->set_global_position(row->position);

    const Actor kind = actor_of(actor);
    Runner* runner = kind.runner;
    AllyRifleman* mate = kind.mate;
    Rifleman* enemy = kind.enemy;
    Defense* crew = kind.crew;
    // Entered only on a change, so an actor whose health is the same is not redrawn with every
    // snapshot.
    if (HitReceiver* body = kind.body;
        body && (row->health != double(body->get_health()) || row->downed != body->is_downed())) {
        // The cap depends on the kind: crews have a fixed maximum, runners their own, squadmates
        // and other friendly actors 100, and anyone else what the body reports. A row of 250 for a
        // squadmate is stored as 100.
        double full = crew ? Defense::MAX_HEALTH
                           : runner ? runner->vitals.max_health()
                                    : (mate || actor->is_in_group(combat::groups::FRIENDLY)) ? 100.0
                                                                                        : body->get_max_health();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow.
        auto health = float(std::clamp(row->health, 0.0, std::max(full, 0.0)));
        if (runner) {
            runner->vitals.set_health(health);
            runner->vitals.set_downed(row->downed);
        } else if (mate) {
            mate->vitals.set_health(health);
            mate->vitals.set_downed(row->downed);
        } else if (enemy) {
            enemy->vitals.set_health(health);
            enemy->vitals.set_downed(row->downed);
        } else if (crew) {
            crew->vitals.set_health(health);
            crew->vitals.set_downed(row->downed);
        }
        actor->queue_redraw();
    }

    Parts parts = parts_of(actor, kind);
    if (parts.art) {
        parts.art->set_scale(row->art_scale);
        parts.art->set_modulate(row->art_tint);
        parts.art->set_position(row->art_offset);
    }
    if (parts.sprite) {
        // When the path is refused the old picture, frame count and frame all stay; a frame number
        // from another sheet would pick the wrong image. The tint and offset below are applied
        // either way.
        if (TextureRef texture = actor_texture(row->texture)) {
            // The store's spelling of a path actor_texture took: without the optional scheme.
            std::string_view path = row->texture;
            // Six characters, the length of the scheme. actor_texture has already accepted the
            // path at this point, so what is left is the spelling the setters below use.
            if (path.starts_with("res://")) path.remove_prefix(6);
            const int frames = int(row->frame_count);
            const int frame = int(row->frame);
            // Runners, squadmates and enemies take the picture through their own methods, while
            // crews and other actors have the sprite set directly, the frame count before the
            // frame that counts within it.
            if (runner) {
                runner->set_pose(std::string(path), frames, frame);
            } else if (mate) {
                mate->show_pose(std::string(path), frames, frame);
            } else if (enemy) {
                enemy->show_frame(std::string(path), frames, frame);
            } else {
                parts.sprite->set_texture(texture);
                parts.sprite->set_hframes(frames);
                parts.sprite->set_frame(frame);
            }
        }
        parts.sprite->set_modulate(row->sprite_tint);
        parts.sprite->set_position(row->sprite_offset);
    }
    // Follows the sprite, art and health changes above, so the rig or mortar drawing is built from
    // the new state and not from that of the previous snapshot.
    if (runner) runner->sync_rig_art();
    if (mate) mate->sync_rig_art();
    if (crew) crew->sync_mortar_art();
    if (parts.shadow) {
        parts.shadow->set_modulate(row->shadow_tint);
        if (crew && crew->vitals.downed() && crew->weapon == Defense::Weapon::MORTAR) parts.shadow->hide();
    }
}

void CoopBattle::apply_gun(MachineGun* gun, const Variant& value) {
    std::optional<Row::GunRow> row = Row::GunRow::read(value);
    if (!gun || !row) return;
    // The burst cannot exceed the gun's own size: for a gun with bursts of 8, a row saying 500
    // gives 8 and one saying -3 gives 0. A negative burst_size counts as 0, which keeps the bounds
    // in order.
    const int burst = int(std::clamp<int64_t>(row->burst_left, 0, std::max(gun->burst_size, 0)));
    // Narrowed only once in range; the gun clamps and redraws itself.
    (void)gun->apply_row(burst, float(clamp_real(row->fire_delay, -60.0, 60.0)),
                         float(clamp_real(row->aim_angle, -1.0e4, 1.0e4)), row->zone_origin);
}

// ---------------------------------------------------------------------------------------------
// Replicated assets

std::optional<std::string> CoopBattle::checked_asset(std::string_view path, std::string_view folder,
                                                     std::string_view suffix) {
    // The spelling is settled first, and the store is asked just about the accepted form, so text
    // outside the expected folder and suffix never reaches a file lookup. A missing store refuses
    // every path.
    std::optional<std::string> canonical = Row::canonical_asset(path, folder, suffix);
    if (!canonical) return std::nullopt;
    rig::RigPictures* store = rig::RigPictures::of(*this);
    if (!store || !store->exists(*canonical)) return std::nullopt;
    return canonical;
}

bool CoopBattle::allowed_asset(std::string_view path, std::string_view folder, std::string_view suffix) {
    return checked_asset(path, folder, suffix).has_value();
}

// Finds the picture for a path a host sent, remembering the outcome both ways, since the same few
// sheets come back with every snapshot. The key is the path as sent, so two spellings of one file
// take two places in the cache.
TextureRef CoopBattle::actor_texture(const std::string& path) {
    if (auto it = texture_cache.find(path); it != texture_cache.end()) return it->second;
    if (path.empty() || refused_assets_.count(path)) return nullptr;
    std::optional<std::string> canonical;
    // The folder is not part of the request, so each one is tried in turn and the first that
    // accepts the path wins. A path under none of them is refused.
    for (const char* folder : {"uk", "ger", "crews"}) {
        canonical = checked_asset(path, folder, ".png");
        if (canonical) break;
    }
    rig::RigPictures* store = rig::RigPictures::of(*this);
    // A full cache refuses new paths too, even good ones, and the refusal is remembered like any
    // other while there is room; pictures already cached go on working.
    if (!canonical || !store || texture_cache.size() >= MAX_CACHED_TEXTURES) {
        if (refused_assets_.size() < MAX_REFUSED_PATHS) refused_assets_.insert(path);
        return nullptr;
    }
    TextureRef texture = store->texture(*canonical);
    texture_cache.emplace(path, texture);
    return texture;
}

// Loads the sound through the effects once per path and keeps the answer, good or bad, so a broken
// file is not tried again for each row. Without effects the answer is false.
bool CoopBattle::playable_sound(const std::string& path) {
    if (auto it = sounds_checked_.find(path); it != sounds_checked_.end()) return it->second;
    combat::GunEffects* effects = depot ? depot->gun_effects() : nullptr;
    const bool ok = effects && effects->sound(path) != nullptr;
    if (sounds_checked_.size() < MAX_CHECKED_SOUNDS) sounds_checked_.emplace(path, ok);
    return ok;
}

}  // namespace qrv::battle
