/*
 * Simulates and draws a battle's short-lived shots, blasts, smoke, brass, sounds and throw
 * preview. The emit and throw methods append to the lists in fx_. The physics step sweeps some
 * bullets along the ground, ages the arcs and turns their landings into damage, then drains the
 * queued barrel blasts. The frame step resolves the other bullets' arrivals and ages smoke and
 * brass. _draw reads the same lists without changing them, and apply_visual_snapshot can replace
 * them all at once from a record.
 */
#include "game/combat/gun_effects.h"

#include <algorithm>
#include <array>
#include <span>
#include <cmath>
#include <cstdio>

#include "engine/audio/wav_decoder.h"
#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/render/font.h"
#include "engine/physics/collision_object2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/render/audio_stream_player2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/battle_groups.h"
#include "game/combat/casing_art.h"
#include "game/combat/effects_record.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/medkit.h"
#include "game/rig/battle_throw.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/game_content.h"
#include "game/shell/project_theme.h"

namespace qrv::combat {

namespace {

using namespace groups;

// The sweep mask of a round without a team; sweep_one replaces it when source_team is 0 or more.
constexpr uint32_t SWEEP_LAYERS = 1u | 2u | 128u;
// Indexed by the team that owns the bodies. sweep_one looks up 1 - source_team, so a round of team
// 0 tests 2048 and leaves 1024 out.
constexpr uint32_t TEAM_BODY_LAYERS[2] = {1024u, 2048u};
// How far above its ground end a machine-gun tracer is drawn to end, in world pixels. The visible
// line and the line tested for hits are separate.
constexpr float MACHINE_GUN_TRACER_LIFT = 31.0f;
// Seconds a round stays listed after it arrives. Sparks are drawn from the round itself, so they
// cannot outlast this.
constexpr float ROUND_AFTERGLOW = 0.13f;
constexpr float SOUND_MAX_DISTANCE = 1050.0f;
constexpr float SOUND_ATTENUATION = 0.6f;
constexpr float SOUND_SCREEN_MARGIN = 120.0f;
constexpr float PI = 3.14159265358979f;
constexpr float TAU = 2.0f * PI;

// The gate for points at the emitters: a NaN let into a list would spread through the later lerps,
// distances and drawing.
bool finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Group members as ids, so a receiver that frees or moves others while we walk cannot leave us
// holding a dangling pointer.
std::vector<ObjectId> members(SceneTree* tree, const char* group) {
    std::vector<ObjectId> ids;
    if (!tree) return ids;
    for (Node* node : tree->get_nodes_in_group(group)) ids.push_back(node->get_instance_id());
    return ids;
}

// Either both pointers are set or both are null, so callers test the receiver alone. They are raw
// pointers for immediate use: after a receive call has run, look the id up again instead of
// keeping one.
struct Member {
    Node2D* node = nullptr;
    HitReceiver* receiver = nullptr;
};

Member live_member(ObjectId id) {
    Member m;
    m.node = ObjectDB::get_as<Node2D>(id);
    // One that is leaving the battle takes nothing more, and one not shown yet takes nothing.
    if (m.node && (!m.node->is_inside_tree() || m.node->is_queued_for_deletion() || !m.node->is_visible_in_tree()))
        m.node = nullptr;
    if (m.node) m.receiver = HitReceiver::of(m.node);
    if (!m.receiver) m.node = nullptr;
    return m;
}

// Divides the offset by the scale on each axis, which turns an ellipse on the ground into a circle
// of one radius. With a scale of (1, 0.5) a point 30 px below the centre counts as 60 away.
// Neither scale component may be 0.
float scaled_distance(Vector2 p, Vector2 center, Vector2 scale) {
    return ((p - center) / scale).length();
}

// Halves go away from zero: 2.5 gives 3, not the even 2.
float round_half_away(float v) {
    return std::round(v);
}

}  // namespace

GunEffects::GunEffects() {
    set_name("GunEffects");
}

GunEffects::~GunEffects() = default;

// May run more than once, as when the node is moved to another parent. The two guards keep the
// Blast child and the pictures from the first entry; an atlas that came back empty makes the next
// entry load all the pictures again.
void GunEffects::_enter_tree() {
    if (!blast_effects_) {
        blast_effects_ = make_child<Blast>();
        // Smoke and clods under the flashes and tracers drawn here.
        blast_effects_->set_show_behind_parent(true);
        // Passes Blast's remote_impact on as explosion_started, the signal explode emits too, so a
        // listener needs to connect to only one.
        blast_effects_->remote_impact.connect(this,
                                              [this](Vector2 at, float size) { explosion_started.emit(at, size); });
    }
    if (!blast_atlas_) {
        rig::RigPictures& pictures = *rig::RigPictures::of(*this);
        blast_atlas_ = pictures.texture(BLAST_ATLAS);
        mortar_flash_ = pictures.texture(MORTAR_FLASH);
        mortar_shell_ = pictures.texture(MORTAR_SHELL);
        for (bool medkit : {false, true}) {
            rig::BattleThrow::ProjectileArt art = rig::BattleThrow::projectile_art(pictures, medkit);
            ItemPicture& picture = item_pictures_[medkit ? 1 : 0];
            if (!art.texture.empty()) picture.texture = pictures.texture(art.texture);
            picture.grip = art.grip;
            // draw_thrown divides by the density, so zero, a negative or a non-finite value is
            // replaced by 1.
            picture.density = art.density > 0.0f && std::isfinite(art.density) ? art.density : 1.0f;
        }
    }
    set_texture_filter(TextureFilterMode::NEAREST);
}

// --- projectiles -------------------------------------------------------------------------------

std::shared_ptr<Round> GunEffects::emit_round(Vector2 origin, Vector2 end, Vector2 aim, Vector2 casing_point,
                                              bool hit, const RoundOptions& o) {
    // Null means nothing was added, drawn or played. Callers must test for it before writing to
    // the round, as emit_machine_gun_round does.
    if (!finite(origin) || !finite(end) || !finite(aim) || !finite(casing_point)) return nullptr;
    auto round = std::make_shared<Round>();
    round->origin = origin;
    round->end = end;
    round->direction = aim;
    // Kept as an id because the victim may be freed while the bullet flies; resolve_arrivals looks
    // it up on arrival.
    round->victim = o.victim ? o.victim->get_instance_id() : ObjectId();
    round->rifle = o.rifle;
    round->sniper = o.sniper;
    round->damage = std::max(0, o.damage);
    round->flash = o.flash;
    round->impact = hit;
    float speed = o.sniper ? SNIPER_TRACE_SPEED : TRACE_SPEED;
    // A shot whose ends coincide gets MIN_TRAVEL_TIME instead of 0, since sweep_one divides by
    // this time.
    round->travel_time = std::max(origin.distance_to(end) / speed, MIN_TRAVEL_TIME);
    fx_.rounds.push_back(round);
    // Leaves with the bullet alone, so the pellets of one shot can share a single puff, case and
    // report.
    if (o.pellet_only) return round;
    if (o.sidearm) {
        add_puff(origin, {12.0f * aim.x, -20.0f}, 0.29f, 8.0f);
        if (o.eject_on_fire) eject_casing(casing_point, aim, o.casing_height, true);
        if (!o.report.empty()) play_sound(o.report, origin, -19.0f);
        return round;
    }
    // Ejects no case here, whatever eject_on_fire says; a rifle's brass needs its own eject_casing
    // call.
    if (o.rifle) {
        if (!o.report.empty()) {
            add_puff(origin, {16.0f * aim.x, -27.0f}, 0.45f, 11.0f);
            play_sound(o.report, origin, -19.0f);
        } else {
            add_puff(origin + aim * 9.0f, {10.0f * aim.x, -26.0f}, 0.36f, 10.0f);
            play_sound(RIFLE_REPORT, origin, -20.5f);
        }
        return round;
    }
    add_puff(origin + aim * 9.0f, aim * 19.0f + Vector2{5.0f, -38.0f}, 0.76f, 17.0f);
    add_puff(origin + aim * 17.0f, aim * 24.0f + Vector2{-2.0f, -22.0f}, 0.48f, 11.0f);
    if (o.eject_on_fire) eject_casing(casing_point, aim, o.casing_height);
    // An empty report cycles through five sounds. The doubled modulo keeps the index in 0 … 4 for
    // a negative count too: −1 % 5 is −1 in C++, and adding 5 gives 4.
    if (!o.report.empty())
        play_sound(o.report, origin, -12.0f);
    else
        play_sound(ROUNDS[size_t(((shot_count % 5) + 5) % 5)], origin, -9.0f);
    // Counts only shots that get this far. Pellets, sidearms and rifles have returned, and so have
    // the rounds of emit_machine_gun_round, which take the rifle branch.
    shot_count += 1;
    return round;
}

std::shared_ptr<Round> GunEffects::emit_machine_gun_round(Vector2 muzzle, Vector2 ground_origin, Vector2 ground_end,
                                                          const std::string& report, TextureRef flash,
                                                          int source_team, int damage) {
    if (!finite(muzzle) || !finite(ground_origin) || !finite(ground_end)) return nullptr;
    // The tracer flies from the muzzle to this raised end for the eye, while sweep_one looks for
    // hits between ground_origin and ground_end.
    Vector2 end = ground_end - Vector2{0.0f, MACHINE_GUN_TRACER_LIFT};
    RoundOptions o;
    // Chooses emit_round's rifle branch: one puff, no case and no step of shot_count. The drawn
    // muzzle flash is shorter as well when no flash picture is given.
    o.rifle = true;
    o.damage = damage;
    o.report = report;
    o.flash = std::move(flash);
    auto round = emit_round(muzzle, end, muzzle.direction_to(end), ground_origin, false, o);
    if (!round) return nullptr;
    round->swept = true;
    round->source_team = source_team;
    round->ground_origin = ground_origin;
    round->ground_end = ground_end;
    // Replaces the time emit_round took from the tracer's line with that of the ground line, so
    // the sweep runs at TRACE_SPEED on the ground. draw_round derives the tracer's speed from this
    // time, which keeps the two in step.
    round->travel_time = std::max(ground_origin.distance_to(ground_end) / TRACE_SPEED, MIN_TRAVEL_TIME);
    return round;
}

bool GunEffects::is_breakable(const Node* collider, bool include_barracks) {
    if (!collider) return false;
    return collider->is_in_group(BARRELS) || collider->is_in_group(CRATES) ||
           (include_barracks && collider->is_in_group(BARRACKS));
}

std::shared_ptr<ArcShot> GunEffects::emit_shell(Vector2 origin, Vector2 landing, Node* target) {
    if (!finite(origin) || !finite(landing)) return nullptr;
    auto shell = std::make_shared<ArcShot>();
    shell->origin = origin;
    shell->landing = landing;
    shell->target = target ? target->get_instance_id() : ObjectId();
    // Between the limits the time follows the distance at SHELL_SPEED. A nearer landing makes the
    // shell fly slower than that and a farther one faster, so the warning circle is shown for at
    // least 0.65 s.
    shell->flight_time = std::clamp(origin.distance_to(landing) / SHELL_SPEED, 0.65f, 1.35f);
    fx_.shells.push_back(shell);
    return shell;
}

std::shared_ptr<ArcShot> GunEffects::emit_mortar(Vector2 origin, Vector2 landing, int source_team) {
    if (!finite(origin) || !finite(landing)) return nullptr;
    auto mortar = std::make_shared<ArcShot>();
    mortar->origin = origin;
    mortar->landing = landing;
    mortar->source_team = source_team;
    // Team 0 is a side like any other. A negative source_team means none, and land_mortar then
    // spares nobody on account of a team.
    bool teamed = source_team >= 0;
    float speed = teamed ? 575.0f : 280.0f;
    float longest = teamed ? 3.6f : 1.6f;
    // The clamp comes before the division, so MORTAR_SPEED_FACTOR scales the limits too. Over 1150
    // px a teamed shot takes 1150 / 575 = 2 s, while one without a team works out at 4.1 s and is
    // cut to 1.6 s, both before the factor.
    mortar->flight_time = std::clamp(origin.distance_to(landing) / speed, 1.05f, longest) / MORTAR_SPEED_FACTOR;
    fx_.mortar_rounds.push_back(mortar);
    fx_.mortar_flashes.push_back({origin, 0.0f});
    add_puff(origin, {7.0f, -46.0f}, 0.7f, 18.0f);
    play_sound(MORTAR_REPORT, origin, -14.0f);
    return mortar;
}

// Adds no projectile and no damage: two puffs at each muzzle and one report for the pair, played
// halfway between them.
void GunEffects::tank_volley_flash(Vector2 near_muzzle, Vector2 far_muzzle) {
    if (!finite(near_muzzle) || !finite(far_muzzle)) return;
    for (Vector2 muzzle : {near_muzzle, far_muzzle}) {
        add_puff(muzzle, {3.0f, -48.0f}, 0.8f, 22.0f);
        add_puff(muzzle + Vector2{-10.0f, 3.0f}, {-24.0f, -25.0f}, 0.58f, 15.0f, true);
    }
    play_sound(TANK_REPORT, (near_muzzle + far_muzzle) * 0.5f, -14.0f);
}

std::shared_ptr<ArcShot> GunEffects::throw_grenade(Vector2 origin, Vector2 landing, int source_team, bool,
                                                   float side) {
    if (!finite(origin) || !finite(landing) || !std::isfinite(side)) return nullptr;
    auto grenade = std::make_shared<ArcShot>();
    grenade->origin = origin;
    grenade->landing = landing;
    grenade->source_team = source_team;
    grenade->underfoot = false;
    // Reduced to a bare sign, with 0 counting as right; draw_thrown mirrors the picture and its
    // turn by it.
    grenade->throw_side = side < 0.0f ? -1.0f : 1.0f;
    grenade->flight_time =
        std::clamp(origin.distance_to(landing) / GRENADE_SPEED, GRENADE_MIN_FLIGHT, GRENADE_MAX_FLIGHT);
    fx_.grenades.push_back(grenade);
    return grenade;
}

std::shared_ptr<ArcShot> GunEffects::throw_medkit(Vector2 origin, Vector2 landing, bool, float side,
                                                  int source_team) {
    if (!finite(origin) || !finite(landing) || !std::isfinite(side)) return nullptr;
    auto kit = std::make_shared<ArcShot>();
    kit->origin = origin;
    kit->landing = landing;
    kit->source_team = source_team;
    kit->underfoot = true;
    kit->throw_side = side < 0.0f ? -1.0f : 1.0f;
    // At 250 px/s the limits are met at 40 px and 70 px; a 100 px throw still lands after 0.28 s.
    kit->flight_time = std::clamp(origin.distance_to(landing) / 250.0f, 0.16f, 0.28f);
    fx_.medkit_throws.push_back(kit);
    return kit;
}

// --- blasts ------------------------------------------------------------------------------------

void GunEffects::queue_barrel_blast(Vector2 center) {
    if (!finite(center)) return;
    // Only queued here. drain_barrels sets it off at the end of a physics step, so a barrel that
    // bursts during another blast's walk over the groups does not start a nested walk.
    barrel_blasts_.push_back(center);
}

int GunEffects::grenade_damage(float d, float radius) {
    // Written as a negated test so that a NaN distance also gives 0.
    if (!(d <= radius)) return 0;
    // Falls linearly from the full damage at the centre to half at the core radius; farther out it
    // is halved once more and stays flat up to radius. For a full damage of 100 that is 100 at the
    // centre, 75 halfway through the core, 50 at its edge and 25 beyond.
    float base = float(GRENADE_DAMAGE) * (1.0f + (0.5f - 1.0f) * (std::min(d, GRENADE_CORE_RADIUS) / GRENADE_CORE_RADIUS));
    return int(d <= GRENADE_CORE_RADIUS ? round_half_away(base) : round_half_away(base * 0.5f));
}

void GunEffects::grenade_blast(Vector2 center, int source_team, float radius, Blast::Profile profile) {
    if (!finite(center) || !std::isfinite(radius)) return;
    explode(center, profile == Blast::Profile::GRENADE ? 94.0f : 144.0f, GRENADE_REPORT, profile);
    SceneTree* tree = get_tree();
    // Wire is measured against the core radius alone, whatever radius the caller gave.
    for (ObjectId id : members(tree, WIRE))
        if (Member m = live_member(id); m.receiver) m.receiver->receive_blast(center, GRENADE_SCALE, GRENADE_CORE_RADIUS);
    for (ObjectId id : members(tree, GRENADE_TARGETS)) {
        Member m = live_member(id);
        if (!m.receiver) continue;
        // The thrower's side is spared only in the two PVP groups; other targets are hit whatever
        // their team. A negative source_team spares nobody.
        if (source_team >= 0 && (m.node->is_in_group(PVP_FIGHTERS) || m.node->is_in_group(PVP_DEFENSES)) &&
            m.receiver->get_team() == source_team)
            continue;
        int damage = grenade_damage(scaled_distance(m.node->get_global_position(), center, GRENADE_SCALE), radius);
        // A 0 must not be passed on: to a receiver it means its own default hit, so a target out
        // of reach would be hurt.
        if (damage > 0) m.receiver->receive_hit(float(damage));
    }
    for (const char* group : {BARRELS, CRATES})
        for (ObjectId id : members(tree, group))
            if (Member m = live_member(id); m.receiver)
                m.receiver->receive_blast(center, GRENADE_SCALE, radius, GRENADE_CORE_RADIUS);
    for (ObjectId id : members(tree, BARRACKS)) {
        Member m = live_member(id);
        if (!m.receiver || (source_team >= 0 && m.receiver->get_team() == source_team)) continue;
        m.receiver->receive_blast(center, GRENADE_SCALE, radius, GRENADE_CORE_RADIUS);
    }
}

// Shared by shells and mortars. Barrels and crates have no side and are always offered the blast;
// barracks of the given team are left out unless team is negative.
void GunEffects::blast_breakables(Vector2 center, Vector2 scale, float radius, int team) {
    SceneTree* tree = get_tree();
    for (const char* group : {BARRELS, CRATES})
        for (ObjectId id : members(tree, group))
            if (Member m = live_member(id); m.receiver) m.receiver->receive_blast(center, scale, radius);
    for (ObjectId id : members(tree, BARRACKS)) {
        Member m = live_member(id);
        if (!m.receiver || (team >= 0 && m.receiver->get_team() == team)) continue;
        m.receiver->receive_blast(center, scale, radius);
    }
}

void GunEffects::explode_structure(Vector2 center) {
    explode(center, 144.0f, TANK_REPORT, Blast::Profile::MEDIUM, 26.0f);
}

// Shows, sounds and announces a blast but deals no damage itself; the landing methods do that
// after calling it.
void GunEffects::explode(Vector2 center, float size, const std::string& report, Blast::Profile profile,
                         float flash_lift) {
    if (!finite(center) || !std::isfinite(size) || !std::isfinite(flash_lift)) return;
    float frame = profile == Blast::Profile::HEAVY ? Blast::HEAVY_FLASH_FRAME_TIME : BLAST_FRAME_TIME;
    // flash_lift raises only the flash picture. The Blast impact, the signal and the sound keep
    // the real centre. The flash lasts two frames of the chosen time, after which _physics_process
    // removes it.
    fx_.explosions.push_back({center - Vector2{0.0f, flash_lift}, size, 0.0f, frame});
    // Null until this node has entered a tree for the first time.
    if (blast_effects_) blast_effects_->add_impact(center, profile);
    explosion_started.emit(center, size);
    play_sound(report, center, -14.0f);
    queue_redraw();
}

void GunEffects::land_shell(const ArcShot& shell) {
    explode(shell.landing, 144.0f, TANK_REPORT, Blast::Profile::MEDIUM);
    blast_breakables(shell.landing, SHELL_SCALE, SHELL_RADIUS, -1);
    // Looked up after the breakables were hit, so a target freed by them is skipped. It is hit on
    // its own because it need not belong to FRIENDLY.
    Node2D* target = ObjectDB::get_as<Node2D>(shell.target);
    if (target && target->is_inside_tree())
        if (HitReceiver* receiver = HitReceiver::of(target);
            receiver && scaled_distance(target->get_global_position(), shell.landing, SHELL_SCALE) <= SHELL_RADIUS)
            receiver->receive_hit(float(SHELL_DAMAGE));
    for (ObjectId id : members(get_tree(), FRIENDLY)) {
        // The aimed target has had its hit above; without this, one that is also in FRIENDLY would
        // take it twice.
        if (id == shell.target) continue;
        Member m = live_member(id);
        if (m.receiver && scaled_distance(m.node->get_global_position(), shell.landing, SHELL_SCALE) <= SHELL_RADIUS)
            m.receiver->receive_hit(float(SHELL_DAMAGE));
    }
}

void GunEffects::land_mortar(const ArcShot& mortar) {
    explode(mortar.landing, 144.0f, GRENADE_REPORT, Blast::Profile::MEDIUM);
    blast_breakables(mortar.landing, SHELL_SCALE, MORTAR_RADIUS, mortar.source_team);
    SceneTree* tree = get_tree();
    for (ObjectId id : members(tree, WIRE))
        if (Member m = live_member(id); m.receiver) m.receiver->receive_blast(mortar.landing, SHELL_SCALE, MORTAR_RADIUS);
    for (ObjectId id : members(tree, FRIENDLY)) {
        Member m = live_member(id);
        if (!m.receiver) continue;
        if (mortar.source_team >= 0 && m.receiver->get_team() == mortar.source_team) continue;
        if (scaled_distance(m.node->get_global_position(), mortar.landing, SHELL_SCALE) > MORTAR_RADIUS) continue;
        // A share of the receiver's own full health, with no falloff inside MORTAR_RADIUS, unlike
        // a grenade.
        float damage = MORTAR_DAMAGE_FRACTION * m.receiver->get_max_health();
        // A receiver with no full health to take a share of takes its default hit instead of none.
        m.receiver->receive_hit(damage > 0.0f ? damage : 0.0f, false);
    }
}

void GunEffects::drain_barrels() {
    // Blasts queued by the drain itself join the back and go off in this same step, up to a bound
    // that keeps a runaway chain from stalling the step.
    int resolved = 0;
    while (!barrel_blasts_.empty() && resolved < MAX_BARREL_BLASTS_PER_STEP) {
        // Copied and popped before the blast runs, because the blast may push onto this same
        // queue.
        Vector2 center = barrel_blasts_.front();
        barrel_blasts_.pop_front();
        ++resolved;
        // Since the radius equals the core radius, damage ends at half on the edge and the flat
        // outer quarter is not reached. Team −1 lets the blast hurt both sides.
        grenade_blast(center, -1, GRENADE_CORE_RADIUS, Blast::Profile::MEDIUM);
    }
    if (!barrel_blasts_.empty())
        log_warning("Barrel chain longer than %d blasts; %d left for the next step", MAX_BARREL_BLASTS_PER_STEP,
                    int(barrel_blasts_.size()));
}

// --- updates -----------------------------------------------------------------------------------

void GunEffects::_physics_process(double delta) {
    float dt = float(delta);
    // Comes before the early return, whose test leaves the rounds list out.
    if (!fx_.rounds.empty()) sweep_rounds(dt);
    if (fx_.shells.empty() && fx_.mortar_rounds.empty() && fx_.mortar_flashes.empty() && fx_.grenades.empty() &&
        fx_.medkit_throws.empty() && fx_.medkit_pulses.empty() && fx_.explosions.empty() && barrel_blasts_.empty())
        return;
    // Walked from the back, so an erase shifts only entries already visited.
    for (size_t i = fx_.explosions.size(); i-- > 0;) {
        fx_.explosions[i].age += dt;
        if (fx_.explosions[i].age >= 2.0f * fx_.explosions[i].frame_time) fx_.explosions.erase(fx_.explosions.begin() + ptrdiff_t(i));
    }
    // A landing can run code that shortens the list. If i then lies past its end the walk stops,
    // and the shells not yet visited age again from the next step.
    for (size_t i = fx_.shells.size(); i-- > 0 && i < fx_.shells.size();) {
        fx_.shells[i]->age += dt;
        if (fx_.shells[i]->age < fx_.shells[i]->flight_time) continue;
        // This handle keeps the shell alive once the list lets go of it. It is taken out before
        // landing, so code run by the landing no longer finds it in flight and cannot shift the
        // index used for the erase.
        std::shared_ptr<ArcShot> shell = fx_.shells[i];
        fx_.shells.erase(fx_.shells.begin() + ptrdiff_t(i));
        land_shell(*shell);
    }
    for (size_t i = fx_.mortar_flashes.size(); i-- > 0;) {
        fx_.mortar_flashes[i].age += dt;
        if (fx_.mortar_flashes[i].age >= MORTAR_FLASH_LIFE) fx_.mortar_flashes.erase(fx_.mortar_flashes.begin() + ptrdiff_t(i));
    }
    for (size_t i = fx_.mortar_rounds.size(); i-- > 0 && i < fx_.mortar_rounds.size();) {
        fx_.mortar_rounds[i]->age += dt;
        if (fx_.mortar_rounds[i]->age < fx_.mortar_rounds[i]->flight_time) continue;
        std::shared_ptr<ArcShot> mortar = fx_.mortar_rounds[i];
        fx_.mortar_rounds.erase(fx_.mortar_rounds.begin() + ptrdiff_t(i));
        land_mortar(*mortar);
    }
    for (size_t i = fx_.grenades.size(); i-- > 0 && i < fx_.grenades.size();) {
        fx_.grenades[i]->age += dt;
        if (fx_.grenades[i]->age < fx_.grenades[i]->flight_time) continue;
        std::shared_ptr<ArcShot> grenade = fx_.grenades[i];
        fx_.grenades.erase(fx_.grenades.begin() + ptrdiff_t(i));
        grenade_blast(grenade->landing, grenade->source_team);
    }
    // Pulses are aged before the throws below, so a kit that lands in this step shows its ring
    // from age 0.
    for (size_t i = fx_.medkit_pulses.size(); i-- > 0;) {
        fx_.medkit_pulses[i]->age += dt;
        if (fx_.medkit_pulses[i]->age >= MEDKIT_PULSE_TIME) fx_.medkit_pulses.erase(fx_.medkit_pulses.begin() + ptrdiff_t(i));
    }
    for (size_t i = fx_.medkit_throws.size(); i-- > 0 && i < fx_.medkit_throws.size();) {
        fx_.medkit_throws[i]->age += dt;
        if (fx_.medkit_throws[i]->age < fx_.medkit_throws[i]->flight_time) continue;
        std::shared_ptr<ArcShot> kit = fx_.medkit_throws[i];
        fx_.medkit_throws.erase(fx_.medkit_throws.begin() + ptrdiff_t(i));
        // The same object carries on as its own pulse: the age starts over and now runs against
        // MEDKIT_PULSE_TIME instead of the flight time.
        kit->age = 0.0f;
        fx_.medkit_pulses.push_back(kit);
        medkit_landed.emit(kit->landing, kit->source_team);
    }
    // Runs after the landings, so barrels they queued go off in this same step.
    drain_barrels();
    queue_redraw();
}

void GunEffects::sweep_rounds(float delta) {
    // Receivers hit by a sweep may fire or free things; walk a copy of the handles.
    std::vector<std::shared_ptr<Round>> rounds = fx_.rounds;
    for (size_t i = rounds.size(); i-- > 0;)
        if (rounds[i]->swept) sweep_one(*rounds[i], delta);
}

void GunEffects::sweep_one(Round& round, float delta) {
    // Progress before this step; finish below is the progress after it, and the ray covers just
    // the stretch between. With a travel time of 0.2 s, an age of 0.05 s and a step of 0.05 s,
    // that is 0.25 to 0.5 of the line.
    float start = std::clamp(round.age / round.travel_time, 0.0f, 1.0f);
    // Done before the early return: resolve_arrivals does not age swept rounds, yet it removes
    // them by age, so one that has hit must go on ageing.
    round.age += delta;
    if (start >= 1.0f || round.impact_spawned) return;
    float finish = std::min(round.age / round.travel_time, 1.0f);
    PhysicsWorld2D* space = PhysicsWorld2D::of(*this);
    std::optional<PhysicsRayResult2D> hit;
    // Without a physics world the round flies its whole line and ends as a miss.
    if (space) {
        PhysicsRayQueryParameters2D ray;
        ray.from = round.ground_origin.lerp(round.ground_end, start);
        ray.to = round.ground_origin.lerp(round.ground_end, finish);
        // Also counts a body the ray starts in, such as one standing over the gun's ground point
        // or one that moved over the bullet between two steps.
        ray.hit_from_inside = true;
        ray.collision_mask = SWEEP_LAYERS;
        // Teams 0 and 1 test bit 1 and the other team's bodies, so their own side does not stop
        // the round. Higher teams test bit 1 alone, and a negative team keeps SWEEP_LAYERS.
        if (round.source_team == 0 || round.source_team == 1)
            ray.collision_mask = 1u | TEAM_BODY_LAYERS[1 - round.source_team];
        else if (round.source_team > 1)
            ray.collision_mask = 1u;
        hit = space->intersect_ray(ray);
    }
    if (!hit) {
        // Reached once, in the step that completes the line, since the next one returns early. The
        // impact flag stays unset, so a miss raises dust but no sparks.
        if (finish >= 1.0f) add_puff(round.ground_end, {3.0f, -14.0f}, 0.28f, 8.0f, true);
        return;
    }
    float full = round.ground_origin.distance_to(round.ground_end);
    // A fraction of the whole line, not of this step's stretch; a line without length gives 0.
    float f = full > 0.0f ? std::clamp(round.ground_origin.distance_to(hit->position) / full, 0.0f, 1.0f) : 0.0f;
    round.end = round.origin.lerp(round.end, f);
    // Cutting the time by the same fraction as the path keeps the tracer's speed: a hit a quarter
    // of the way along turns 0.4 s into 0.1 s. The floor keeps the time above 0 for a hit right at
    // the start.
    round.travel_time = std::max(round.travel_time * f, 0.001f);
    round.impact = true;
    // Set before a receiver is called. It ends the sweep, so the round can hit no second body.
    round.impact_spawned = true;
    Node* struck = ObjectDB::get_as<Node>(hit->collider_id);
    if (struck && struck->is_in_group(FRIENDLY)) {
        if (HitReceiver* receiver = HitReceiver::of(struck)) receiver->receive_hit(float(round.damage));
    } else if (is_breakable(struck)) {
        // A breakable gets receive_hit's default amount, not the round's damage. A body that is
        // neither friendly nor breakable just stops the bullet.
        if (HitReceiver* receiver = HitReceiver::of(struck)) receiver->receive_hit();
    }
    add_puff(round.end, {3.0f, -25.0f}, 0.33f, 9.0f, true);
}

void GunEffects::resolve_arrivals(float delta) {
    for (size_t i = fx_.rounds.size(); i-- > 0 && i < fx_.rounds.size();) {
        std::shared_ptr<Round> round = fx_.rounds[i];
        // sweep_one has already aged the swept ones; doing it here too would make them fly ahead
        // of their own sweep.
        if (!round->swept) round->age += delta;
        // For these rounds the hit was decided when they were fired. The damage waits until the
        // tracer gets there.
        if (!round->swept && round->impact && !round->impact_spawned && round->age >= round->travel_time) {
            round->impact_spawned = true;
            Node* victim = ObjectDB::get_as<Node>(round->victim);
            // A victim that was freed or has left the tree takes nothing, and the larger dust puff
            // below shows the impact instead.
            HitReceiver* receiver = victim && victim->is_inside_tree() ? HitReceiver::of(victim) : nullptr;
            if (receiver) {
                // Read before the hit, which may itself down the receiver; a headshot counts only
                // on one that was not yet down.
                bool headshot = round->headshot && !receiver->is_downed();
                receiver->receive_hit(float(round->damage));
                if (headshot && ObjectDB::is_alive(round->shooter)) projectile_headshot.emit(round->end, round->shooter);
                add_puff(round->end, {1.0f, -21.0f}, 0.3f, 7.0f, true);
            } else {
                add_puff(round->end, {3.0f, -29.0f}, 0.46f, 11.0f, true);
            }
        }
        // The receiver may have changed the list; find the round again before removing it.
        if (round->age > std::max(FLASH_TIME, round->travel_time + ROUND_AFTERGLOW)) {
            auto it = std::find(fx_.rounds.begin(), fx_.rounds.end(), round);
            if (it != fx_.rounds.end()) fx_.rounds.erase(it);
        }
    }
}

void GunEffects::_process(double delta) {
    if (fx_.rounds.empty() && fx_.smoke.empty() && fx_.cases.empty()) return;
    float dt = float(delta);
    resolve_arrivals(dt);
    for (size_t i = fx_.smoke.size(); i-- > 0;) {
        fx_.smoke[i].age += dt;
        if (fx_.smoke[i].age > fx_.smoke[i].life) fx_.smoke.erase(fx_.smoke.begin() + ptrdiff_t(i));
    }
    update_casings(dt);
    queue_redraw();
}

void GunEffects::update_casings(float dt) {
    // With no cases but some art left, the walk is empty and the sync at the end still hides that
    // art.
    if (fx_.cases.empty() && casing_art_.empty()) return;
    for (size_t i = fx_.cases.size(); i-- > 0;) {
        Casing& c = fx_.cases[i];
        c.age += dt;
        if (c.age > CASE_LIFE) {
            fx_.cases.erase(fx_.cases.begin() + ptrdiff_t(i));
            // The erase has invalidated c, so nothing below may touch it.
            continue;
        }
        // The second ground contact ends its movement.
        if (c.bounces >= 2) continue;
        c.ground += c.drift * dt;
        c.angle += c.spin * dt;
        // Gravity grows with the drawn size, so a case shown twice as large also falls twice as
        // many pixels. The speed changes before the height, and the height uses the new speed.
        c.up_speed -= CASE_GRAVITY * c.visual_scale * dt;
        c.height += c.up_speed * dt;
        if (c.height > 0.0f) continue;
        c.height = 0.0f;
        c.bounces += 1;
        // The first contact keeps 35 % of the drift and turns 21 % of the fall into a hop: −100
        // px/s becomes +21. After the second the case lies still, keeping its angle, until
        // CASE_LIFE is over.
        if (c.bounces == 1) {
            c.drift *= 0.35f;
            c.up_speed *= -0.21f;
        }
    }
    sync_casing_art();
}

// --- smoke and casings -------------------------------------------------------------------------

void GunEffects::add_puff(Vector2 origin, Vector2 drift, float life, float size, bool dust) {
    // A life of 0 or less is refused along with non-finite values, and the puff is dropped without
    // a message.
    if (!finite(origin) || !finite(drift) || !std::isfinite(life) || !std::isfinite(size) || life <= 0.0f) return;
    Puff puff;
    puff.origin = origin;
    puff.drift = drift;
    puff.life = life;
    puff.size = size;
    // Gives each puff its own outline: draw_puff works the wobble out from this phase, so the
    // shape holds from frame to frame.
    puff.phase = rng_.randf_range(0.0f, TAU);
    puff.dust = dust;
    fx_.smoke.push_back(puff);
}

void GunEffects::eject_casing(Vector2 ground_point, Vector2 aim, float height, bool prominent,
                              std::optional<Vector2> preview_velocity, float visual_scale) {
    if (!finite(ground_point) || !finite(aim) || !std::isfinite(height) || !std::isfinite(visual_scale)) return;
    Casing c;
    c.ground = ground_point;
    c.height = height;
    c.visual_scale = visual_scale;
    // The case flies back against the aim and somewhat down the screen, at random speeds so that a
    // burst scatters.
    c.drift = -aim * rng_.randf_range(62.0f, 92.0f) + Vector2{0.0f, rng_.randf_range(19.0f, 42.0f)};
    if (prominent) {
        c.up_speed = 117.0f;
        float sign = aim.x < 0.0f ? -1.0f : aim.x > 0.0f ? 1.0f : 0.0f;
        // The sideways speed no longer depends on how steep the aim is. An aim straight up or down
        // has sign 0 and gives no sideways drift.
        c.drift.x = -sign * rng_.randf_range(94.0f, 119.0f);
        c.drift.y = rng_.randf_range(31.0f, 49.0f);
    }
    // Overrides both choices above. The given velocity is in screen terms with y downward, so (30,
    // −50) becomes a ground drift of 30 and an upward speed of 50.
    if (preview_velocity && finite(*preview_velocity)) {
        c.drift = {preview_velocity->x, 0.0f};
        c.up_speed = -preview_velocity->y;
    }
    c.angle = aim.angle();
    c.spin = rng_.randf_range(-18.0f, -10.0f);
    fx_.cases.push_back(c);
    // Brings the art up to date at once, so the new case need not wait for the next frame step.
    sync_casing_art();
}

void GunEffects::clear_casings() {
    fx_.cases.clear();
    sync_casing_art();
}

// Prefers a sibling node named Casings, so that the brass can be layered apart from the effects;
// otherwise the art hangs under this node.
Node* GunEffects::casing_parent() {
    Node* parent = get_parent();
    Node* casings = parent ? parent->get_node_or_null("Casings") : nullptr;
    return casings ? casings : this;
}

void GunEffects::sync_casing_art() {
    // Art freed with its parent is forgotten; the pool regrows under the parent there is now.
    std::erase_if(casing_art_, [](ObjectId id) { return !ObjectDB::get_as<CasingArt>(id); });
    Node* parent = casing_parent();
    // Art i shows case i. The pool grows to the largest number of cases seen and is not cut back
    // when they expire.
    while (casing_art_.size() < fx_.cases.size()) {
        auto* art = parent->make_child<CasingArt>();
        casing_art_.push_back(art->get_instance_id());
    }
    for (size_t i = 0; i < casing_art_.size(); ++i) {
        auto* art = ObjectDB::get_as<CasingArt>(casing_art_[i]);
        // Surplus art is hidden and kept for later cases instead of being freed.
        if (i >= fx_.cases.size()) {
            art->hide();
            continue;
        }
        const Casing& c = fx_.cases[i];
        art->brass = c;
        // Full until the last half second, then a linear fade: 0.25 s before the end it is 0.5.
        art->opacity = std::clamp((CASE_LIFE - c.age) * 2.0f, 0.0f, 1.0f);
        // With local_casings the ground point counts as a position within the parent. Outside a
        // tree that form is used as well, in place of the global one.
        if (local_casings || !art->is_inside_tree())
            art->set_position(c.ground);
        else
            art->set_global_position(c.ground);
        art->show();
        art->queue_redraw();
    }
}

// --- throw preview -----------------------------------------------------------------------------

void GunEffects::show_throw_preview(Vector2 origin, Vector2 landing, bool medkit, float cooldown, bool underfoot) {
    // Bad points leave the previous preview as it was, shown or hidden.
    if (!finite(origin) || !finite(landing)) return;
    throw_preview_.origin = origin;
    throw_preview_.landing = landing;
    throw_preview_.underfoot = underfoot;
    preview_medkit_ = medkit;
    // A cooldown that is not finite counts as 0, so the preview shows the throw as ready.
    preview_cooldown_ = std::isfinite(cooldown) ? std::max(0.0f, cooldown) : 0.0f;
    preview_visible_ = true;
    queue_redraw();
}

void GunEffects::hide_throw_preview() {
    if (!preview_visible_) return;
    preview_visible_ = false;
    queue_redraw();
}

std::string GunEffects::cooldown_label(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    // Rounded up in whole tenths; a cooldown that is a tenth but for float noise (0.1 + 0.2) reads
    // as that tenth, not the next.
    double tenths = std::max(0.0, std::ceil(std::min(seconds, 99999.0) * 10.0 - 1e-6));
    // The cap above limits the number to 99999.0, which fits with room to spare. For instance,
    // 0.31 s is 3.1 tenths, rounded up to 4 and shown as 0,4.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
    std::string label(text);
    std::replace(label.begin(), label.end(), '.', ',');
    return label + " с";
}

// --- effects record ----------------------------------------------------------------------------

static_assert(Explosion::HEAVY_FRAME_TIME == Blast::HEAVY_FLASH_FRAME_TIME);

// The blast marks belong to the Blast child, not to fx_; before that child exists their list is
// empty.
Dictionary GunEffects::visual_snapshot() const {
    return EffectsRecord::write(fx_, blast_effects_ ? blast_effects_->snapshot() : Array{});
}

// Gives the same record list by list to the sink, without building a Dictionary first.
void GunEffects::write_visuals(EffectsRecord::Sink& out) const {
    EffectsRecord::write(fx_, blast_effects_ ? blast_effects_->snapshot() : Array{}, out);
}

void GunEffects::apply_visual_snapshot(const Dictionary& record) {
    // New marks first: only those newer than ours are added, the rest stay as they are.
    if (blast_effects_) blast_effects_->apply_snapshot(record.get("blast_marks"));
    // Replaces the lists as a whole, so anything this peer added to fx_ since the last record is
    // dropped.
    fx_ = EffectsRecord::read(record, world_bounds);
    sync_casing_art();
    queue_redraw();
}

// --- sound -------------------------------------------------------------------------------------

void GunEffects::set_sound(const std::string& path, std::shared_ptr<const AudioStream> stream) {
    // Takes the place of what sound() would load for this path, even if it has been loaded before.
    sounds_[path] = std::move(stream);
}

std::shared_ptr<const AudioStream> GunEffects::sound(const std::string& path) {
    // An entry counts by being there, even with a null stream, so a path that failed is not read
    // again.
    auto it = sounds_.find(path);
    if (it != sounds_.end()) return it->second;
    // Out of a tree there is no game content to read from; the sound is looked for again later.
    Content* content = shell::GameContent::of(*this);
    if (!content) return nullptr;
    WavDecoder::Result loaded = WavDecoder::load(*content, path);
    if (!loaded.ok()) log_warning("Battle sound %s could not be read: %s", path.c_str(), loaded.error.c_str());
    // Stored after a failure too, so an unreadable file is read and logged once rather than at
    // each shot.
    sounds_[path] = loaded.stream;
    return loaded.stream;
}

bool GunEffects::sound_on_screen(Vector2 at) const {
    // Outside a tree there is no view to test against, so the sound passes.
    if (!is_inside_tree()) return true;
    Vector2 screen_point = get_canvas_transform().xform(at);
    return get_viewport_rect().grow(SOUND_SCREEN_MARGIN).has_point(screen_point);
}

void GunEffects::play_sound(const std::string& path, Vector2 at, float gain_db, float pitch, bool replicate) {
    if (silent || !finite(at)) return;
    // Recorded for the peers before this peer's own voice limit and view: a client far from the
    // host hears its own shots.
    if (replicate) sound_played.emit(path, at, gain_db);
    // A limit of 0 or less switches off both the voice count and the view test. With a limit set,
    // a sound out of view is dropped even while voices are free.
    if (audio_voice_limit > 0 && (active_sounds_ >= audio_voice_limit || !sound_on_screen(at))) return;
    std::shared_ptr<const AudioStream> stream = sound(path);
    if (!stream || !is_inside_tree()) return;
    auto* player = make_child<AudioStreamPlayer2D>();
    player->set_global_position(at);
    player->set_stream(stream);
    player->set_volume_db(gain_db);
    player->set_pitch_scale(pitch);
    player->set_max_distance(SOUND_MAX_DISTANCE);
    player->set_attenuation(SOUND_ATTENUATION);
    player->play();
    if (!player->is_playing()) {
        // No audio in this game: nothing holds a voice.
        player->queue_free();
        return;
    }
    active_sounds_ += 1;
    // The voice is given back when the sound finishes. The player is captured by id because it may
    // be gone by then, and the count is kept from falling below 0.
    player->finished.connect(this, [this, id = player->get_instance_id()] {
        active_sounds_ = std::max(0, active_sounds_ - 1);
        if (Node* done = ObjectDB::get_as<Node>(id)) done->queue_free();
    });
}

// --- drawing -----------------------------------------------------------------------------------

namespace {

// A straight line from origin to landing, lifted by half a sine wave; y grows downward, so the
// lift is subtracted. At a height of 37 the lift is 0 at both ends, 37 in the middle and about 26
// at a quarter.
Vector2 arc_point(const ArcShot& arc, float p, float height) {
    return arc.origin.lerp(arc.landing, p) - Vector2{0.0f, std::sin(PI * p) * height};
}

// A flight time of 0 counts as landed instead of dividing by zero.
float progress(const ArcShot& arc) {
    return arc.flight_time > 0.0f ? std::clamp(arc.age / arc.flight_time, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

void GunEffects::draw_shell(const ArcShot& shell) {
    float p = progress(shell);
    // Squeezes the circle by the same scale and radius that land_shell uses for its distances, so
    // the drawn ellipse is the area that gets hit. The transform must be undone before the shell
    // is drawn, or its arc would be squeezed too.
    draw_set_transform(shell.landing, 0.0f, SHELL_SCALE);
    draw_circle({}, SHELL_RADIUS, Color(1.0f, 0.35f, 0.12f, 0.12f + 0.1f * p));
    draw_arc({}, SHELL_RADIUS, 0.0f, TAU, 33, Color(1.0f, 0.67f, 0.3f, 0.8f), 1.5f);
    draw_set_transform({});
    constexpr float HEIGHT = 37.0f;
    Vector2 head = arc_point(shell, p, HEIGHT);
    // The streak trails by 12 % of the flight and is held at the origin until that much has been
    // flown.
    Vector2 tail = arc_point(shell, std::max(0.0f, p - 0.12f), HEIGHT);
    draw_line(tail, head, Color(0.91f, 0.39f, 0.14f, 0.72f), 5.0f);
    draw_line(tail.lerp(head, 0.45f), head, Color(1.0f, 0.8f, 0.36f), 2.0f);
    draw_circle(head, 5.0f, Color::html("#734027"));
    draw_circle(head, 3.4f, Color::html("#ffd589"));
}

void GunEffects::draw_mortar_round(const ArcShot& mortar) {
    float p = progress(mortar);
    draw_set_transform(mortar.landing, 0.0f, SHELL_SCALE);
    draw_circle({}, MORTAR_RADIUS, Color(1.0f, 0.64f, 0.18f, 0.09f + 0.18f * p));
    draw_arc({}, MORTAR_RADIUS, 0.0f, TAU, 41, Color(1.0f, 0.76f, 0.36f, 0.9f), 1.5f);
    // Fills like a clock from the top: at p = 0.25 it has reached the right-hand side, and at
    // landing the ring is closed.
    if (p > 0.0f) draw_arc({}, 45.0f, -0.5f * PI, -0.5f * PI + p * TAU, 33, Color(1.0f, 0.89f, 0.62f), 2.0f);
    draw_set_transform({});
    constexpr float HEIGHT = 158.0f;
    Vector2 head = arc_point(mortar, p, HEIGHT).round();
    Vector2 behind = arc_point(mortar, std::max(0.0f, p - 0.025f), HEIGHT);
    // The shell points along its path, taken from a spot slightly earlier on the arc. If both
    // points coincide there is no direction, so it lies at angle 0.
    float angle = head == behind ? 0.0f : (head - behind).angle();
    draw_set_transform(head, angle);
    draw_texture_rect(mortar_shell_, Rect2(-15.0f, -15.0f, 30.0f, 30.0f));
    draw_set_transform({});
}

void GunEffects::draw_thrown(const ArcShot& item, bool medkit) {
    float p = progress(item);
    float lift = rig::BattleThrow::arc_height(item.underfoot);
    Vector2 head = arc_point(item, p, lift).round();
    // The shadow runs along the ground from under the release point at the thrower's feet.
    float r = rig::BattleThrow::release_offset(item.underfoot).y * ART_SCALE;
    Vector2 shadow = (item.origin - Vector2{0.0f, r}).lerp(item.landing, p).round();
    draw_rect(Rect2(shadow - Vector2{4.0f, 2.0f}, {8.0f, 4.0f}), Color(0.13f, 0.1f, 0.09f, 0.38f));
    const ItemPicture& picture = item_pictures_[medkit ? 1 : 0];
    // Without a picture the item is still shown by its shadow.
    if (!picture.texture) return;
    float side = item.throw_side < 0.0f ? -1.0f : 1.0f;
    float angle = (rig::BattleThrow::release_rotation(item.underfoot) + p * rig::BattleThrow::flight_spin(item.underfoot)) *
                  side;
    // A picture with more pixels per art pixel is scaled down by its density, so it comes out at
    // the same size.
    float scale = ART_SCALE / picture.density;
    // The negative x scale mirrors the item for a throw to the left. The angle above is multiplied
    // by side as well, so the turn is mirrored with it.
    draw_set_transform(head, angle, {scale * side, scale});
    // Puts the grip on the arc point, which makes the item spin about its grip.
    draw_texture(picture.texture, -picture.grip);
    draw_set_transform({});
}

void GunEffects::draw_medkit_pulse(const ArcShot& pulse) {
    float fade = 1.0f - std::clamp(pulse.age / MEDKIT_PULSE_TIME, 0.0f, 1.0f);
    auto ring = Medkit::ring(pulse.landing, Medkit::THROW_RADIUS);
    draw_colored_polygon(std::span<const Vector2>(ring.data(), ring.size() - 1), Color(0.43f, 0.86f, 0.56f, 0.1f * fade));
    draw_polyline(ring, Color(0.62f, 0.95f, 0.68f, 0.68f * fade), 1.5f, true);
}

void GunEffects::draw_throw_preview() {
    Color tint = Color::html(preview_cooldown_ > 0.0f ? "#bdc3c1" : preview_medkit_ ? "#9de2ae" : "#f7d58e");
    const Color edge(0.12f, 0.14f, 0.13f, 0.72f);
    const ArcShot& arc = throw_preview_;
    float h = rig::BattleThrow::arc_height(arc.underfoot);
    // Every second segment is drawn, giving 5 dashes for an underhand throw and 12 for an overhand
    // one.
    int n = arc.underfoot ? 10 : 24;
    // Two passes: the wide dark one goes first and shows as a border around the narrow tinted one.
    for (const auto& [colour, width] : {std::pair{edge, 2.5f}, std::pair{tint, 1.15f}}) {
        for (int k = 0; k < n; k += 2)
            draw_line(arc_point(arc, float(k) / float(n), h), arc_point(arc, float(k + 1) / float(n), h), colour, width,
                      true);
        // 25 points for 24 steps: the last lies at a full turn, on the first, and so closes the
        // ring.
        std::array<Vector2, 25> mark;
        for (size_t i = 0; i < mark.size(); ++i) {
            float a = float(i) * TAU / 24.0f;
            mark[i] = arc.landing + Vector2{std::cos(a), std::sin(a) * 0.55f} * PREVIEW_RING_RADIUS;
        }
        draw_polyline(mark, colour, width, true);
    }
    if (preview_cooldown_ <= 0.0f) return;
    FontRef font = shell::ProjectTheme::font_of(*this);
    if (!font) return;
    // The highest point is where the line's slope cancels that of the sine: cos(πp) = (landing.y −
    // origin.y) / (πh). A level throw gives p = 0.5. The clamp covers a drop or climb too steep to
    // have a peak between the ends.
    float apex = std::acos(std::clamp((arc.landing.y - arc.origin.y) / (PI * h), -1.0f, 1.0f)) / PI;
    Vector2 at = arc_point(arc, apex, h) - Vector2{0.0f, 7.0f};
    const float width = 120.0f;
    // The text box is 120 px wide and starts half of that to the left, so the centred label sits
    // over the peak.
    draw_string_outlined(font, {std::round(at.x - width * 0.5f), std::round(at.y)}, cooldown_label(preview_cooldown_),
                         HorizontalAlignment::CENTER, width, PREVIEW_FONT_SIZE, Color::html("#edf0ef"), 3,
                         Color::html("#252b29"));
}

void GunEffects::draw_puff(const Puff& puff) {
    float f = puff.life > 0.0f ? std::clamp(puff.age / puff.life, 0.0f, 1.0f) : 1.0f;
    float opacity = std::pow(1.0f - f, 1.35f) * (puff.dust ? 0.69f : 0.65f);
    float radius = PUFF_START_RADIUS + (puff.size - PUFF_START_RADIUS) * f;
    Vector2 center = (puff.origin + puff.drift * puff.age).round();
    std::array<Vector2, 9> outline;
    for (size_t i = 0; i < outline.size(); ++i) {
        float angle = float(i) * TAU / 9.0f;
        // Ranges from 0.76 to 1 of the radius, so the outline is uneven but stays within it.
        float wobble = 0.88f + 0.12f * std::sin(2.9f * float(i) + puff.phase);
        outline[i] = (center + Vector2{std::cos(angle), std::sin(angle)} * radius * wobble).round();
    }
    Color fill = puff.dust ? Color(0.72f, 0.57f, 0.39f, opacity) : Color(0.5f, 0.49f, 0.44f, opacity);
    draw_colored_polygon(outline, fill);
    draw_circle(center + Vector2{-1.0f, -2.0f}, 0.56f * radius, Color(0.84f, 0.8f, 0.68f, 0.65f * opacity));
}

void GunEffects::draw_round(const Round& round) {
    float length = round.origin.distance_to(round.end);
    // Shorter shots get no streak, which also keeps the divisions by length below away from 0.
    // Flash and sparks are drawn either way.
    if (length >= 3.0f) {
        bool timed = (round.swept || round.sniper) && round.travel_time > 0.0f;
        // A swept or sniper round has a travel time of its own, so its speed is taken from that.
        // The others use TRACE_SPEED.
        float speed = timed ? length / round.travel_time : TRACE_SPEED;
        float head = std::min(round.age * speed + 13.0f, length);
        // With the 13 px lead of the head, a streak is at most 56 px long, or 70 px for a sniper.
        // The head stops at the end while the tail catches up, after which nothing is drawn.
        float tail = std::max(0.0f, round.age * speed - (round.sniper ? 57.0f : 43.0f));
        if (head > tail) {
            Vector2 from = round.origin.lerp(round.end, tail / length);
            Vector2 to = round.origin.lerp(round.end, head / length);
            if (round.sniper) {
                draw_line(from, to, Color(0.76f, 0.82f, 0.56f, 0.78f), 4.0f);
                draw_line(from.lerp(to, 0.2f), to, Color(0.96f, 1.0f, 0.79f), 1.9f);
                draw_circle(to, 2.4f, Color(0.99f, 1.0f, 0.92f));
            } else {
                draw_line(from, to, Color(1.0f, 0.48f, 0.12f, 0.74f), 3.5f);
                draw_line(from.lerp(to, 0.21f), to, Color(1.0f, 0.97f, 0.65f), 1.6f);
                draw_circle(to, 2.1f, Color(1.0f, 0.99f, 0.84f));
            }
        }
    }
    if (round.age < FLASH_TIME) draw_muzzle_flash(round);
    if (round.impact && round.age >= round.travel_time) draw_sparks(round);
}

void GunEffects::draw_muzzle_flash(const Round& round) {
    Vector2 p = round.origin;
    // A round without a direction flashes to the right, since a zero vector cannot be normalised.
    Vector2 d = round.direction.length_squared() > 0.0f ? round.direction.normalized() : Vector2{1.0f, 0.0f};
    if (round.flash) {
        // The picture holds two frames side by side; each is shown for half of FLASH_TIME.
        int frame = round.age < FLASH_TIME * 0.5f ? 0 : 1;
        draw_set_transform(p.round(), d.angle());
        draw_texture_rect_region(round.flash, Rect2(-10.0f, -24.0f, 54.0f, 48.0f),
                                 Rect2(36.0f * float(frame), 0.0f, 36.0f, 32.0f));
        draw_set_transform({});
        return;
    }
    Vector2 n{d.y, -d.x};
    // Shrinks from 27 px to 9 px over FLASH_TIME; a rifle's is 63 % of that, so it starts at about
    // 17 px.
    float length = 27.0f + (9.0f - 27.0f) * (round.age / FLASH_TIME);
    if (round.rifle) length *= 0.63f;
    const std::array<Vector2, 8> outer = {p - d * 5.0f,          p + n * 5.0f,          p + d * 7.0f + n * 11.0f,
                                          p + d * 12.0f + n * 4.0f, p + d * length,        p + d * 11.0f - n * 3.0f,
                                          p + d * 7.0f - n * 9.0f,  p - n * 4.0f};
    const std::array<Vector2, 4> inner = {p - d * 3.0f, p + n * 4.0f, p + d * (0.78f * length), p - n * 4.0f};
    draw_colored_polygon(outer, Color(1.0f, 0.48f, 0.12f, 0.9f));
    draw_colored_polygon(inner, Color(1.0f, 0.96f, 0.62f));
    draw_circle(p, 3.0f, Color(1.0f, 1.0f, 0.89f));
}

void GunEffects::draw_sparks(const Round& round) {
    float t = round.age - round.travel_time;
    float opacity = std::clamp(1.0f - t / SPARK_TIME, 0.0f, 1.0f);
    if (opacity <= 0.0f) return;
    Vector2 back = round.direction.length_squared() > 0.0f ? -round.direction.normalized() : Vector2{-1.0f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        // Five sparks fan out around the way back to the shooter, 0.51 rad apart, from −1.02 to
        // +1.02. Their speeds rise from 52 to 100 px/s in steps of 12, so they spread unevenly.
        Vector2 dir = back.rotated(float(i - 2) * 0.51f);
        Vector2 from = round.end + dir * t * (52.0f + 12.0f * float(i));
        draw_line(from, from + dir * 4.5f, Color(1.0f, 0.79f, 0.39f, opacity), 1.5f);
    }
}

void GunEffects::draw_mortar_flash(const MortarFlash& flash) {
    // The fourth frame is held until the flash is removed.
    int frame = std::min(3, int(std::max(0.0f, flash.age) / MORTAR_FLASH_FRAME_TIME));
    draw_texture_rect_region(mortar_flash_, Rect2(flash.origin.round() - Vector2{24.0f, 41.0f}, {48.0f, 48.0f}),
                             Rect2(32.0f * float(frame), 0.0f, 32.0f, 32.0f));
}

void GunEffects::draw_explosion(const Explosion& e) {
    // The second frame is held to the end, and it also stands in when the frame time is not above
    // 0.
    int frame = e.frame_time > 0.0f ? std::min(1, int(std::max(0.0f, e.age) / e.frame_time)) : 1;
    // 72 % of the picture lies above the centre, so the burst rises from the ground point.
    Rect2 rect(e.center - Vector2{0.5f * e.size, 0.72f * e.size}, {e.size, e.size});
    draw_texture_rect_region(blast_atlas_, rect, Rect2(float(frame) * 64.0f, 0.0f, 64.0f, 64.0f));
}

// Later calls cover earlier ones: landing areas and thrown items lie lowest, then the preview and
// smoke, with tracers, mortar flashes and explosions on top.
void GunEffects::_draw() {
    for (const auto& shell : fx_.shells) draw_shell(*shell);
    for (const auto& mortar : fx_.mortar_rounds) draw_mortar_round(*mortar);
    for (const auto& grenade : fx_.grenades) draw_thrown(*grenade, false);
    for (const auto& kit : fx_.medkit_throws) draw_thrown(*kit, true);
    for (const auto& pulse : fx_.medkit_pulses) draw_medkit_pulse(*pulse);
    if (preview_visible_) draw_throw_preview();
    for (const Puff& puff : fx_.smoke) draw_puff(puff);
    for (const auto& round : fx_.rounds) draw_round(*round);
    for (const MortarFlash& flash : fx_.mortar_flashes) draw_mortar_flash(flash);
    for (const Explosion& e : fx_.explosions) draw_explosion(e);
}

}  // namespace qrv::combat
