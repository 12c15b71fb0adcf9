#include "game/combat/gun_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/wav_decoder.h"
#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/physics/collision_object2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/render/audio_stream_player2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/medkit.h"
#include "game/rig/battle_throw.h"
#include "game/rig/rig_pictures.h"

namespace qrv::combat {

namespace {

constexpr const char* FRIENDLY = "friendly_units";
constexpr const char* GRENADE_TARGETS = "grenade_targets";
constexpr const char* BARRELS = "explosive_barrels";
constexpr const char* CRATES = "destructible_crates";
constexpr const char* BARRACKS = "destructible_barracks";
constexpr const char* WIRE = "wire_barriers";
constexpr const char* PVP_FIGHTERS = "pvp_fighters";
constexpr const char* PVP_DEFENSES = "pvp_defenses";

constexpr uint32_t SWEEP_LAYERS = 1u | 2u | 128u;
constexpr uint32_t TEAM_BODY_LAYERS[2] = {1024u, 2048u};
constexpr float MACHINE_GUN_TRACER_LIFT = 31.0f;
constexpr float ROUND_AFTERGLOW = 0.13f;
constexpr float SOUND_MAX_DISTANCE = 1050.0f;
constexpr float SOUND_ATTENUATION = 0.6f;
constexpr float SOUND_SCREEN_MARGIN = 120.0f;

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

struct Member {
    Node2D* node = nullptr;
    HitReceiver* receiver = nullptr;
};

Member live_member(ObjectId id) {
    Member m;
    m.node = ObjectDB::get_as<Node2D>(id);
    // One that is leaving the battle takes nothing more.
    if (m.node && (!m.node->is_inside_tree() || m.node->is_queued_for_deletion())) m.node = nullptr;
    if (m.node) m.receiver = HitReceiver::of(m.node);
    if (!m.receiver) m.node = nullptr;
    return m;
}

float scaled_distance(Vector2 p, Vector2 center, Vector2 scale) {
    return ((p - center) / scale).length();
}

float round_half_away(float v) {
    return std::round(v);
}

}  // namespace

GunEffects::GunEffects() {
    set_name("GunEffects");
}

GunEffects::~GunEffects() = default;

void GunEffects::_enter_tree() {
    if (!blast_effects_) {
        blast_effects_ = make_child<Blast>();
        // Smoke and clods under the flashes and tracers drawn here.
        blast_effects_->set_show_behind_parent(true);
        blast_effects_->remote_impact.connect(this,
                                              [this](Vector2 at, float size) { explosion_started.emit(at, size); });
    }
    if (!blast_atlas_) {
        rig::RigPictures& pictures = *rig::RigPictures::of(*this);
        blast_atlas_ = pictures.texture(BLAST_ATLAS);
        mortar_flash_ = pictures.texture(MORTAR_FLASH);
        mortar_shell_ = pictures.texture(MORTAR_SHELL);
    }
    set_texture_filter(TextureFilterMode::NEAREST);
}

// --- projectiles -------------------------------------------------------------------------------

std::shared_ptr<Round> GunEffects::emit_round(Vector2 origin, Vector2 end, Vector2 aim, Vector2 casing_point,
                                              bool hit, const RoundOptions& o) {
    if (!finite(origin) || !finite(end) || !finite(aim) || !finite(casing_point)) return nullptr;
    auto round = std::make_shared<Round>();
    round->origin = origin;
    round->end = end;
    round->direction = aim;
    round->victim = o.victim ? o.victim->get_instance_id() : ObjectId();
    round->rifle = o.rifle;
    round->sniper = o.sniper;
    round->damage = std::max(0, o.damage);
    round->flash = o.flash;
    round->impact = hit;
    float speed = o.sniper ? SNIPER_TRACE_SPEED : TRACE_SPEED;
    round->travel_time = std::max(origin.distance_to(end) / speed, MIN_TRAVEL_TIME);
    rounds_.push_back(round);
    if (o.pellet_only) return round;
    if (o.sidearm) {
        add_puff(origin, {12.0f * aim.x, -20.0f}, 0.29f, 8.0f);
        if (o.eject_on_fire) eject_casing(casing_point, aim, o.casing_height, true);
        if (!o.report.empty()) play_sound(o.report, origin, -19.0f);
        return round;
    }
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
    if (!o.report.empty())
        play_sound(o.report, origin, -12.0f);
    else
        play_sound(ROUNDS[size_t(((shot_count % 5) + 5) % 5)], origin, -9.0f);
    shot_count += 1;
    return round;
}

std::shared_ptr<Round> GunEffects::emit_machine_gun_round(Vector2 muzzle, Vector2 ground_origin, Vector2 ground_end,
                                                          const std::string& report, TextureRef flash,
                                                          int source_team, int damage) {
    if (!finite(muzzle) || !finite(ground_origin) || !finite(ground_end)) return nullptr;
    Vector2 end = ground_end - Vector2{0.0f, MACHINE_GUN_TRACER_LIFT};
    RoundOptions o;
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
    shell->flight_time = std::clamp(origin.distance_to(landing) / SHELL_SPEED, 0.65f, 1.35f);
    shells_.push_back(shell);
    return shell;
}

std::shared_ptr<ArcShot> GunEffects::emit_mortar(Vector2 origin, Vector2 landing, int source_team) {
    if (!finite(origin) || !finite(landing)) return nullptr;
    auto mortar = std::make_shared<ArcShot>();
    mortar->origin = origin;
    mortar->landing = landing;
    mortar->source_team = source_team;
    bool teamed = source_team >= 0;
    float speed = teamed ? 575.0f : 280.0f;
    float longest = teamed ? 3.6f : 1.6f;
    mortar->flight_time = std::clamp(origin.distance_to(landing) / speed, 1.05f, longest) / MORTAR_SPEED_FACTOR;
    mortar_rounds_.push_back(mortar);
    mortar_flashes_.push_back({origin, 0.0f});
    add_puff(origin, {7.0f, -46.0f}, 0.7f, 18.0f);
    play_sound(MORTAR_REPORT, origin, -14.0f);
    return mortar;
}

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
    grenade->throw_side = side < 0.0f ? -1.0f : 1.0f;
    grenade->flight_time =
        std::clamp(origin.distance_to(landing) / GRENADE_SPEED, GRENADE_MIN_FLIGHT, GRENADE_MAX_FLIGHT);
    grenades_.push_back(grenade);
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
    kit->flight_time = std::clamp(origin.distance_to(landing) / 250.0f, 0.16f, 0.28f);
    medkit_throws_.push_back(kit);
    return kit;
}

// --- blasts ------------------------------------------------------------------------------------

void GunEffects::queue_barrel_blast(Vector2 center) {
    if (!finite(center)) return;
    barrel_blasts_.push_back(center);
}

int GunEffects::grenade_damage(float d, float radius) {
    if (!(d <= radius)) return 0;
    float base = float(GRENADE_DAMAGE) * (1.0f + (0.5f - 1.0f) * (std::min(d, GRENADE_CORE_RADIUS) / GRENADE_CORE_RADIUS));
    return int(d <= GRENADE_CORE_RADIUS ? round_half_away(base) : round_half_away(base * 0.5f));
}

void GunEffects::grenade_blast(Vector2 center, int source_team, float radius, Blast::Profile profile) {
    if (!finite(center) || !std::isfinite(radius)) return;
    explode(center, profile == Blast::Profile::GRENADE ? 94.0f : 144.0f, GRENADE_REPORT, profile);
    SceneTree* tree = get_tree();
    for (ObjectId id : members(tree, WIRE))
        if (Member m = live_member(id); m.receiver) m.receiver->receive_blast(center, GRENADE_SCALE, GRENADE_CORE_RADIUS);
    for (ObjectId id : members(tree, GRENADE_TARGETS)) {
        Member m = live_member(id);
        if (!m.receiver) continue;
        if (source_team >= 0 && (m.node->is_in_group(PVP_FIGHTERS) || m.node->is_in_group(PVP_DEFENSES)) &&
            m.receiver->get_team() == source_team)
            continue;
        int damage = grenade_damage(scaled_distance(m.node->get_global_position(), center, GRENADE_SCALE), radius);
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

void GunEffects::explode(Vector2 center, float size, const std::string& report, Blast::Profile profile,
                         float flash_lift) {
    if (!finite(center) || !std::isfinite(size) || !std::isfinite(flash_lift)) return;
    float frame = profile == Blast::Profile::HEAVY ? Blast::HEAVY_FLASH_FRAME_TIME : BLAST_FRAME_TIME;
    explosions_.push_back({center - Vector2{0.0f, flash_lift}, size, 0.0f, frame});
    if (blast_effects_) blast_effects_->add_impact(center, profile);
    explosion_started.emit(center, size);
    play_sound(report, center, -14.0f);
    queue_redraw();
}

void GunEffects::land_shell(const ArcShot& shell) {
    explode(shell.landing, 144.0f, TANK_REPORT, Blast::Profile::MEDIUM);
    blast_breakables(shell.landing, SHELL_SCALE, SHELL_RADIUS, -1);
    Node2D* target = ObjectDB::get_as<Node2D>(shell.target);
    if (target && target->is_inside_tree())
        if (HitReceiver* receiver = HitReceiver::of(target);
            receiver && scaled_distance(target->get_global_position(), shell.landing, SHELL_SCALE) <= SHELL_RADIUS)
            receiver->receive_hit(float(SHELL_DAMAGE));
    for (ObjectId id : members(get_tree(), FRIENDLY)) {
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
        Vector2 center = barrel_blasts_.front();
        barrel_blasts_.pop_front();
        ++resolved;
        grenade_blast(center, -1, GRENADE_CORE_RADIUS, Blast::Profile::MEDIUM);
    }
    if (!barrel_blasts_.empty())
        log_warning("Barrel chain longer than %d blasts; %d left for the next step", MAX_BARREL_BLASTS_PER_STEP,
                    int(barrel_blasts_.size()));
}

// --- updates -----------------------------------------------------------------------------------

void GunEffects::_physics_process(double delta) {
    float dt = float(delta);
    if (!rounds_.empty()) sweep_rounds(dt);
    if (shells_.empty() && mortar_rounds_.empty() && mortar_flashes_.empty() && grenades_.empty() &&
        medkit_throws_.empty() && medkit_pulses_.empty() && explosions_.empty() && barrel_blasts_.empty())
        return;
    for (size_t i = explosions_.size(); i-- > 0;) {
        explosions_[i].age += dt;
        if (explosions_[i].age >= 2.0f * explosions_[i].frame_time) explosions_.erase(explosions_.begin() + ptrdiff_t(i));
    }
    for (size_t i = shells_.size(); i-- > 0 && i < shells_.size();) {
        shells_[i]->age += dt;
        if (shells_[i]->age < shells_[i]->flight_time) continue;
        std::shared_ptr<ArcShot> shell = shells_[i];
        shells_.erase(shells_.begin() + ptrdiff_t(i));
        land_shell(*shell);
    }
    for (size_t i = mortar_flashes_.size(); i-- > 0;) {
        mortar_flashes_[i].age += dt;
        if (mortar_flashes_[i].age >= MORTAR_FLASH_LIFE) mortar_flashes_.erase(mortar_flashes_.begin() + ptrdiff_t(i));
    }
    for (size_t i = mortar_rounds_.size(); i-- > 0 && i < mortar_rounds_.size();) {
        mortar_rounds_[i]->age += dt;
        if (mortar_rounds_[i]->age < mortar_rounds_[i]->flight_time) continue;
        std::shared_ptr<ArcShot> mortar = mortar_rounds_[i];
        mortar_rounds_.erase(mortar_rounds_.begin() + ptrdiff_t(i));
        land_mortar(*mortar);
    }
    for (size_t i = grenades_.size(); i-- > 0 && i < grenades_.size();) {
        grenades_[i]->age += dt;
        if (grenades_[i]->age < grenades_[i]->flight_time) continue;
        std::shared_ptr<ArcShot> grenade = grenades_[i];
        grenades_.erase(grenades_.begin() + ptrdiff_t(i));
        grenade_blast(grenade->landing, grenade->source_team);
    }
    for (size_t i = medkit_pulses_.size(); i-- > 0;) {
        medkit_pulses_[i]->age += dt;
        if (medkit_pulses_[i]->age >= MEDKIT_PULSE_TIME) medkit_pulses_.erase(medkit_pulses_.begin() + ptrdiff_t(i));
    }
    for (size_t i = medkit_throws_.size(); i-- > 0 && i < medkit_throws_.size();) {
        medkit_throws_[i]->age += dt;
        if (medkit_throws_[i]->age < medkit_throws_[i]->flight_time) continue;
        std::shared_ptr<ArcShot> kit = medkit_throws_[i];
        medkit_throws_.erase(medkit_throws_.begin() + ptrdiff_t(i));
        kit->age = 0.0f;
        medkit_pulses_.push_back(kit);
        medkit_landed.emit(kit->landing, kit->source_team);
    }
    drain_barrels();
    queue_redraw();
}

void GunEffects::sweep_rounds(float delta) {
    // Receivers hit by a sweep may fire or free things; walk a copy of the handles.
    std::vector<std::shared_ptr<Round>> rounds = rounds_;
    for (size_t i = rounds.size(); i-- > 0;)
        if (rounds[i]->swept) sweep_one(*rounds[i], delta);
}

void GunEffects::sweep_one(Round& round, float delta) {
    float start = std::clamp(round.age / round.travel_time, 0.0f, 1.0f);
    round.age += delta;
    if (start >= 1.0f || round.impact_spawned) return;
    float finish = std::min(round.age / round.travel_time, 1.0f);
    PhysicsWorld2D* space = PhysicsWorld2D::of(*this);
    std::optional<PhysicsRayResult2D> hit;
    if (space) {
        PhysicsRayQueryParameters2D ray;
        ray.from = round.ground_origin.lerp(round.ground_end, start);
        ray.to = round.ground_origin.lerp(round.ground_end, finish);
        ray.hit_from_inside = true;
        ray.collision_mask = SWEEP_LAYERS;
        if (round.source_team == 0 || round.source_team == 1)
            ray.collision_mask = 1u | TEAM_BODY_LAYERS[1 - round.source_team];
        else if (round.source_team > 1)
            ray.collision_mask = 1u;
        hit = space->intersect_ray(ray);
    }
    if (!hit) {
        if (finish >= 1.0f) add_puff(round.ground_end, {3.0f, -14.0f}, 0.28f, 8.0f, true);
        return;
    }
    float full = round.ground_origin.distance_to(round.ground_end);
    float f = full > 0.0f ? std::clamp(round.ground_origin.distance_to(hit->position) / full, 0.0f, 1.0f) : 0.0f;
    round.end = round.origin.lerp(round.end, f);
    round.travel_time = std::max(round.travel_time * f, 0.001f);
    round.impact = true;
    round.impact_spawned = true;
    Node* struck = ObjectDB::get_as<Node>(hit->collider_id);
    if (struck && struck->is_in_group(FRIENDLY)) {
        if (HitReceiver* receiver = HitReceiver::of(struck)) receiver->receive_hit(float(round.damage));
    } else if (is_breakable(struck)) {
        if (HitReceiver* receiver = HitReceiver::of(struck)) receiver->receive_hit();
    }
    add_puff(round.end, {3.0f, -25.0f}, 0.33f, 9.0f, true);
}

void GunEffects::resolve_arrivals(float delta) {
    for (size_t i = rounds_.size(); i-- > 0 && i < rounds_.size();) {
        std::shared_ptr<Round> round = rounds_[i];
        if (!round->swept) round->age += delta;
        if (!round->swept && round->impact && !round->impact_spawned && round->age >= round->travel_time) {
            round->impact_spawned = true;
            Node* victim = ObjectDB::get_as<Node>(round->victim);
            HitReceiver* receiver = victim && victim->is_inside_tree() ? HitReceiver::of(victim) : nullptr;
            if (receiver) {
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
            auto it = std::find(rounds_.begin(), rounds_.end(), round);
            if (it != rounds_.end()) rounds_.erase(it);
        }
    }
}

void GunEffects::_process(double delta) {
    if (rounds_.empty() && smoke_.empty() && cases_.empty()) return;
    float dt = float(delta);
    resolve_arrivals(dt);
    for (size_t i = smoke_.size(); i-- > 0;) {
        Puff& puff = smoke_[i];
        puff.age += dt;
        puff.at += puff.drift * dt;
        if (puff.age > puff.life) smoke_.erase(smoke_.begin() + ptrdiff_t(i));
    }
    for (size_t i = cases_.size(); i-- > 0;) {
        Casing& c = cases_[i];
        c.age += dt;
        if (c.height > 0.0f || c.rise > 0.0f) {
            c.at += c.velocity * dt;
            c.rise -= 620.0f * dt;
            c.height = std::max(0.0f, c.height + c.rise * dt);
            if (c.height == 0.0f) c.rise = 0.0f;
        }
        if (c.age > CASE_LIFE) cases_.erase(cases_.begin() + ptrdiff_t(i));
    }
    queue_redraw();
}

// --- smoke and casings -------------------------------------------------------------------------

void GunEffects::add_puff(Vector2 at, Vector2 drift, float life, float size, bool dust) {
    if (!finite(at) || !finite(drift) || !std::isfinite(life) || !std::isfinite(size) || life <= 0.0f) return;
    smoke_.push_back({at, drift, life, size, 0.0f, dust});
}

void GunEffects::eject_casing(Vector2 from, Vector2 aim, float height, bool prominent) {
    if (!finite(from) || !finite(aim) || !std::isfinite(height)) return;
    // Out to the right of the bore and up, then down to the ground line below the ejection port.
    Vector2 side = Vector2{-aim.y, aim.x} * (aim.x < 0.0f ? -1.0f : 1.0f);
    cases_.push_back({from, side * 38.0f - aim * 22.0f, std::max(0.0f, height), 120.0f, 0.0f, prominent});
}

// --- sound -------------------------------------------------------------------------------------

void GunEffects::set_sound(const std::string& path, std::shared_ptr<const AudioStream> stream) {
    sounds_[path] = std::move(stream);
}

std::shared_ptr<const AudioStream> GunEffects::sound(const std::string& path) {
    auto it = sounds_.find(path);
    if (it != sounds_.end()) return it->second;
    if (!content_) {
        content_ = std::make_unique<Content>();
        FileStatus status = content_->mount_folder(Content::default_content_dir());
        if (!status.ok()) log_warning("Battle sounds: content folder could not be opened: %s", status.message.c_str());
    }
    WavDecoder::Result loaded = WavDecoder::load(*content_, path);
    if (!loaded.ok()) log_warning("Battle sound %s could not be read: %s", path.c_str(), loaded.error.c_str());
    sounds_[path] = loaded.stream;
    return loaded.stream;
}

bool GunEffects::sound_on_screen(Vector2 at) const {
    if (!is_inside_tree()) return true;
    Vector2 screen_point = get_canvas_transform().xform(at);
    return get_viewport_rect().grow(SOUND_SCREEN_MARGIN).has_point(screen_point);
}

void GunEffects::play_sound(const std::string& path, Vector2 at, float gain_db, float pitch, bool replicate) {
    if (silent || !finite(at)) return;
    if (audio_voice_limit > 0 && (active_sounds_ >= audio_voice_limit || !sound_on_screen(at))) return;
    if (replicate) sound_played.emit(path, at, gain_db);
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
    player->finished.connect(this, [this, id = player->get_instance_id()] {
        active_sounds_ = std::max(0, active_sounds_ - 1);
        if (Node* done = ObjectDB::get_as<Node>(id)) done->queue_free();
    });
}

// --- drawing -----------------------------------------------------------------------------------

void GunEffects::draw_explosion(const Explosion& e) {
    int frame = std::clamp(int(e.age / e.frame_time), 0, 1);
    Rect2 rect(e.center - Vector2{e.size, e.size} * 0.5f, {e.size, e.size});
    draw_texture_rect_region(blast_atlas_, rect, Rect2(float(frame) * 64.0f, 0.0f, 64.0f, 64.0f));
}

void GunEffects::_draw() {
    static const Color SMOKE = Color::html("#8a8578");
    static const Color DUST = Color::html("#7d7a55");
    static const Color TRACER = Color::html("#ffd171");
    static const Color CASE = Color::html("#c49a45");
    for (const Puff& puff : smoke_) {
        float t = puff.age / puff.life;
        Color c = puff.dust ? DUST : SMOKE;
        c.a = 0.55f * (1.0f - t);
        draw_circle(puff.at.round(), std::round(puff.size * (0.5f + 0.5f * t) * 0.5f), c);
    }
    for (const Casing& c : cases_)
        draw_rect(Rect2((c.at - Vector2{0.0f, c.height}).round(), {c.prominent ? 2.0f : 1.0f, 1.0f}), CASE);
    for (const auto& round : rounds_) {
        if (round->age >= round->travel_time) continue;
        float head = std::clamp(round->age / round->travel_time, 0.0f, 1.0f);
        float tail = std::max(0.0f, head - 0.08f);
        draw_line(round->origin.lerp(round->end, tail), round->origin.lerp(round->end, head), TRACER, 1.0f);
    }
    for (const MortarFlash& flash : mortar_flashes_) {
        int frame = std::clamp(int(flash.age / MORTAR_FLASH_LIFE * 4.0f), 0, 3);
        draw_texture_rect_region(mortar_flash_, Rect2(flash.origin - Vector2{16, 24}, {32, 32}),
                                 Rect2(float(frame) * 32.0f, 0.0f, 32.0f, 32.0f));
    }
    for (const auto& mortar : mortar_rounds_) {
        float p = std::clamp(mortar->age / mortar->flight_time, 0.0f, 1.0f);
        Vector2 at = mortar->origin.lerp(mortar->landing, p) - Vector2{0.0f, std::sin(p * 3.14159265f) * 120.0f};
        draw_texture(mortar_shell_, (at - Vector2{4, 4}).round());
    }
    static const Color GRENADE = Color::html("#3b3f45");
    static const Color KIT = Color::html("#c4bc8c");
    static const Color SHADOW(0.0f, 0.0f, 0.0f, 0.3f);
    static const Color RING = Color::html("#93d9ff");
    for (const auto* list : {&grenades_, &medkit_throws_})
        for (const auto& item : *list) {
            float p = std::clamp(item->age / item->flight_time, 0.0f, 1.0f);
            Vector2 ground = item->origin.lerp(item->landing, p).round();
            Vector2 lifted = ground - Vector2{0.0f, std::round(rig::BattleThrow::arc_lift(p, item->underfoot))};
            draw_rect(Rect2(ground - Vector2{2, 0}, {4, 1}), SHADOW);
            draw_rect(Rect2(lifted - Vector2{1.5f, 1.5f}, {3, 3}), item->underfoot ? KIT : GRENADE);
        }
    for (const auto& shell : shells_) {
        float p = std::clamp(shell->age / shell->flight_time, 0.0f, 1.0f);
        draw_rect(Rect2(shell->origin.lerp(shell->landing, p).round() - Vector2{1, 1}, {3, 2}), GRENADE);
    }
    for (const auto& pulse : medkit_pulses_) {
        float t = std::clamp(pulse->age / MEDKIT_PULSE_TIME, 0.0f, 1.0f);
        Color c = RING;
        c.a = 0.8f * (1.0f - t);
        auto ring = Medkit::ring(pulse->landing, Medkit::THROW_RADIUS * (0.6f + 0.4f * t));
        draw_polyline(ring, c, 1.0f);
    }
    for (const Explosion& e : explosions_) draw_explosion(e);
}

}  // namespace qrv::combat
