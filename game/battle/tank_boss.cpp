/*
 * Runs a standing unit whose attacks follow a fixed cycle of machine gun, cannons, then a wait for
 * the shells to land. make builds the node with its children, configure supplies the target and
 * the effects, and step then advances one phase machine per physics tick. Damage arrives through
 * take_hit and ends the cycle once vitals is downed, after which step only makes smoke.
 * update_charge_bar derives the bar's state from the phase and its timers, and _draw merely reads
 * it.
 */
#include "game/battle/tank_boss.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/physics/area2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/scene_registry.h"
#include "game/battle/machine_gun.h"
#include "game/battle/prop_parts.h"
#include "game/combat/arc_shot.h"
#include "game/combat/gun_effects.h"
#include "game/rig/rig_pictures.h"

namespace qrv::battle {

namespace {

constexpr Color HIT_TINT{1.35f, 0.7f, 0.55f, 1.0f};
constexpr Color WRECK_TINT{0.48f, 0.42f, 0.39f, 1.0f};

}  // namespace

tank_boss::tank_boss() { set_name("Tank"); }

tank_boss::~tank_boss() = default;

std::unique_ptr<tank_boss> tank_boss::make() {
    auto tank = std::make_unique<tank_boss>();
    tank->add_to_group("enemy_tank");
    tank->add_to_group("grenade_targets");
    tank->ground_shadow = PropParts::add_picture(*tank, "GroundShadow", SHADOW_PICTURE, {100.0f, 24.0f});
    auto* footprint = tank->make_child<StaticBody2D>();
    footprint->set_name("Footprint");
    // This is the WALL_LAYER bit, so the tank's own body shows up in wall rays; salvo_possible has
    // to exclude it.
    footprint->set_collision_layer(1);
    footprint->set_collision_mask(0);
    auto* hull = footprint->make_child<CollisionPolygon2D>(
        std::vector<Vector2>{{-80.0f, -6.0f}, {-20.0f, -26.0f}, {80.0f, -6.0f}, {20.0f, 14.0f}});
    hull->set_name("Hull");
    tank->art = PropParts::add_picture(*tank, "Artwork", PICTURE, PICTURE_ORIGIN);
    PropParts::add_aim_target(*tank, Rect2(-75.0f, -84.0f, 150.0f, 80.0f));
    // Looked up by name, so this must match the name add_aim_target gives the node.
    tank->aim_target = tank->get_node_as<Area2D>("AimTarget");
    tank->machine_gun = tank->make_child<MachineGun>();
    tank->machine_gun->set_position(HULL_GUN);
    // The hull gun sits low in the hull: its muzzle only a little ahead of the mount.
    tank->machine_gun->muzzle = {14.0f, -4.0f};
    tank->machine_gun->casing_point = {2.0f, 0.0f};
    tank->machine_gun->casing_height = 20.0f;
    return tank;
}

void tank_boss::register_scenes(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return make(); });
}

void tank_boss::_enter_tree() {
    // step rewrites the picture's position as art_origin plus recoil, so the resting place has to
    // be recorded first.
    if (art) art_origin = art->get_position();
}

void tank_boss::configure(Node2D* hero, combat::GunEffects* gun_effects) {
    // An id is kept instead of a pointer, so a target that has been freed is simply not found.
    target = hero ? hero->get_instance_id() : ObjectId();
    effects = gun_effects;
    if (machine_gun) {
        machine_gun->join_battle(gun_effects);
        machine_gun->fire_delay = INITIAL_PAUSE;
    }
    // Reapplies the current multiplier, because the gun's reach follows it only once the setter
    // has run.
    set_fire_range_multiplier(fire_range_multiplier);
}

void tank_boss::set_fire_range_multiplier(float multiplier) {
    // NaN, infinity, zero and negative values leave the previous multiplier in force.
    if (!std::isfinite(multiplier) || multiplier <= 0.0f) return;
    fire_range_multiplier = multiplier;
    // Scales the distance from the tank, not from the start of the gun's zone. With an offset of
    // 20 and a REACH of 200, a multiplier of 2 gives 220 * 2 - 20 = 420, so the far edge moves
    // from 220 to 440. Starting from the constant keeps repeated calls from compounding.
    if (machine_gun)
        machine_gun->reach = (machine_gun->zone_offset + MachineGun::REACH) * multiplier - machine_gun->zone_offset;
}

// The cover flag is ignored, so cover makes no difference to the damage taken here.
void tank_boss::take_hit(float damage, bool) { receive_damage(PropParts::whole_hits(damage)); }

void tank_boss::receive_damage(int damage) {
    if (vitals.downed() || capture_objective || damage <= 0) return;
    const combat::Health::Hit hit = vitals.take(float(damage));
    if (hit == combat::Health::Hit::IGNORED) return;
    // Nothing here clears the flag, so attacked goes out once, on the first accepted hit.
    if (!under_attack) {
        under_attack = true;
        attacked.emit();
    }
    hit_glow = HIT_GLOW;
    queue_redraw();
    // What follows runs once, since later hits return at the downed check above.
    if (hit != combat::Health::Hit::DOWNED) return;
    if (machine_gun) machine_gun->cancel();
    last_shell.reset();
    if (art) art->set_modulate(WRECK_TINT);
    if (aim_target) {
        // The lambda captures the area itself, not the tank. Inside the tree the layer change
        // waits until after physics; outside it can be made directly.
        Area2D* aim = aim_target;
        if (is_inside_tree())
            set_deferred_after_physics([aim] { aim->set_collision_layer(0); });
        else
            aim->set_collision_layer(0);
    }
    if (effects) effects->explode(get_global_position(), 144.0f);
    // Emitted last, so listeners find the gun cancelled and the wreck tint set.
    defeated.emit();
}

// Null for a freed or downed target. A node without a HitReceiver counts as standing.
Node2D* tank_boss::target_node() const {
    auto* node = dynamic_cast<Node2D*>(ObjectDB::get(target));
    if (!node) return nullptr;
    combat::HitReceiver* receiver = combat::HitReceiver::of(node);
    if (receiver && receiver->is_downed()) return nullptr;
    return node;
}

// Gives 1 for a target to the left or level with the tank, as the picture faces left, and -1 to
// the right. Multiplying a cannon's x by it mirrors the muzzle: -65.2 becomes 65.2.
float tank_boss::side_toward(Vector2 at) const { return at.x - get_global_position().x <= 0.0f ? 1.0f : -1.0f; }

bool tank_boss::salvo_possible() {
    Node2D* t = target_node();
    if (!t) return false;
    Vector2 at = t->get_global_position();
    float reach = RANGE * fire_range_multiplier;
    // With the default multiplier of 2 the reach is 880. Written as a negated <=, the test also
    // refuses a NaN distance.
    if (!(get_global_position().distance_squared_to(at) <= reach * reach)) return false;
    PhysicsWorld2D* space = is_inside_tree() ? PhysicsWorld2D::of(*this) : nullptr;
    // Without a physics world, range alone decides.
    if (!space) return true;
    PhysicsRayQueryParameters2D ray;
    ray.from = get_global_transform().xform({NEAR_CANNON.x * side_toward(at), 0.0f});
    ray.to = at;
    ray.collision_mask = WALL_LAYER;
    ray.hit_from_inside = true;
    if (auto* footprint = get_node_as<CollisionObject2D>("Footprint")) ray.exclude.push_back(footprint);
    auto hit = space->intersect_ray(ray);
    // A ray that stops at the target itself still counts as a clear line.
    return !hit || ObjectDB::get(hit->collider_id) == t;
}

// Dividing by SHELL_SCALE undoes the ground's scaling, so the spacing is even there before it is
// scaled back. For a shot due left, aim is (-1, 0) and flank (0, 78) before scaling: one shell on
// the point, one to each side and one 78 beyond it.
std::array<Vector2, 4> tank_boss::salvo_landings(Vector2 from, Vector2 landing) {
    const Vector2 scale = combat::GunEffects::SHELL_SCALE;
    Vector2 offset = (landing - from) / scale;
    // A target straight on the tank gives no line of fire: shells fall as if fired leftward.
    Vector2 aim = offset.length_squared() > 1e-12f ? offset.normalized() : Vector2{-1.0f, 0.0f};
    Vector2 ahead = aim * SALVO_SPACING * scale;
    Vector2 flank = Vector2{aim.y, -aim.x} * SALVO_SPACING * scale;
    return {landing, landing + flank, landing - flank, landing + ahead};
}

bool tank_boss::fire_salvo() {
    Node2D* t = target_node();
    if (!t || !effects) return false;
    Vector2 landing = t->get_global_position();
    float side = side_toward(landing);
    Transform2D xf = get_global_transform();
    Vector2 near_muzzle = xf.xform({NEAR_CANNON.x * side, NEAR_CANNON.y});
    Vector2 far_muzzle = xf.xform({FAR_CANNON.x * side, FAR_CANNON.y});
    auto points = salvo_landings(get_global_position(), landing);
    const Vector2 from[4] = {near_muzzle, near_muzzle, far_muzzle, far_muzzle};
    last_shell.reset();
    for (int i = 0; i < 4; ++i) {
        auto shell = effects->emit_shell(from[i], points[size_t(i)], t);
        // The shells start together, so the longest flight lands last, and that one ends the
        // phase. A shell that was not created is skipped.
        if (shell && (!last_shell || shell->flight_time > last_shell->flight_time)) last_shell = shell;
    }
    if (!last_shell) return false;
    effects->tank_volley_flash(near_muzzle, far_muzzle);
    Vector2 back = near_muzzle.direction_to(landing);
    // Pushes the picture 7 units away from the target; at RECOIL_RETURN it is back in about 0.13
    // seconds.
    recoil = -back * 7.0f;
    return true;
}

void tank_boss::_physics_process(double delta) {
    if (!capture_objective) step(float(delta));
}

void tank_boss::step(float delta) {
    if (!std::isfinite(delta) || delta < 0.0f) return;
    if (vitals.downed()) {
        smoke_delay -= delta;
        if (smoke_delay <= 0.0f && effects) {
            smoke_delay += SMOKE_INTERVAL;
            // Adding the interval keeps an even rhythm, but after a long step the delay may still
            // be due. From 0.1, a step of 1.0 leaves -0.58, which is reset to 0.32 so puffs don't
            // pile up.
            if (smoke_delay <= 0.0f) smoke_delay = SMOKE_INTERVAL;
            float x_scale = get_global_transform().x.length();
            effects->add_puff(get_global_transform().xform({7.0f, -62.0f}), {14.0f, -49.0f}, 1.1f, 17.0f * x_scale);
        }
        return;
    }
    hit_glow = std::max(0.0f, hit_glow - delta);
    if (art) art->set_modulate(hit_glow > 0.0f ? HIT_TINT : Color(1, 1, 1, 1));
    float len = recoil.length();
    // The length test stops the recoil at zero without overshooting and also rules out dividing by
    // zero.
    recoil = len > RECOIL_RETURN * delta ? recoil - recoil / len * (RECOIL_RETURN * delta) : Vector2{};
    if (art) art->set_position(art_origin + recoil);
    if (Node2D* t = target_node(); t && art) art->set_flip_h(t->get_global_position().x > get_global_position().x);
    switch (attack_phase) {
        case AttackPhase::MACHINE_GUN: {
            if (!machine_gun) break;
            bool was_busy = machine_gun->burst_left > 0;
            machine_gun->tick(delta);
            bool busy = machine_gun->burst_left > 0;
            if ((was_busy || busy) && art) art->set_flip_h(machine_gun->facing > 0.0f);
            bool ready_without_target = machine_gun->fire_delay <= 0.0f && !machine_gun->warning_target.is_valid();
            // The gun gives way when its burst has just ended, or when it is due but has no one to
            // warn and a salvo is possible. A target within cannon range but beyond the gun is
            // thus still attacked.
            if (!busy && (was_busy || (ready_without_target && salvo_possible()))) {
                attack_phase = AttackPhase::CANNONS;
                cannon_delay = ATTACK_PAUSE;
                cannon_ready = false;
            }
            break;
        }
        case AttackPhase::CANNONS:
            cannon_delay = std::max(0.0f, cannon_delay - delta);
            if (cannon_delay > 0.0f) break;
            // fire_salvo checks neither range nor walls, so salvo_possible must come first.
            if (salvo_possible() && fire_salvo()) {
                attack_phase = AttackPhase::SHELLS_IN_FLIGHT;
                cannon_ready = false;
            } else {
                cannon_delay = CANNON_RETRY;
                cannon_ready = true;
            }
            break;
        case AttackPhase::SHELLS_IN_FLIGHT:
            // A missing shell counts as landed, so the phase can't get stuck.
            if (!last_shell || last_shell->age >= last_shell->flight_time) {
                last_shell.reset();
                attack_phase = AttackPhase::MACHINE_GUN;
                machine_gun_pause = ATTACK_PAUSE;
                if (machine_gun) machine_gun->fire_delay = ATTACK_PAUSE;
            }
            break;
    }
    // Comes after the switch, because the gun's facing may have overridden the flip toward the
    // target.
    if (ground_shadow && art) ground_shadow->set_flip_h(art->is_flipped_h());
    update_charge_bar();
    queue_redraw();
}

void tank_boss::update_charge_bar() {
    const float windup = MachineGun::WINDUP;
    switch (attack_phase) {
        case AttackPhase::MACHINE_GUN: {
            int left = machine_gun ? machine_gun->burst_left : 0;
            float delay = machine_gun ? machine_gun->fire_delay : 0.0f;
            int size = machine_gun ? machine_gun->burst_size : MachineGun::BURST_SIZE;
            // Once part of the burst is fired, the bar already announces the salvo, still empty.
            if (left > 0 && left < size) {
                next_attack_is_salvo = true;
                attack_progress = 0.0f;
            } else if (left == size && left > 0) {
                next_attack_is_salvo = false;
                attack_progress = 1.0f - delay / (machine_gun_pause + windup);
            } else {
                next_attack_is_salvo = false;
                // The idle pause and the windup share one scale. With a pause of 0.9 and a windup
                // of 0.6, waiting fills the bar from 0 to 0.6, and the windup branch above covers
                // the rest.
                attack_progress = 1.0f - (std::max(delay, 0.0f) + windup) / (machine_gun_pause + windup);
            }
            break;
        }
        case AttackPhase::CANNONS:
            next_attack_is_salvo = true;
            // While retrying, cannon_delay is back at 0.2, which would show about 0.78;
            // cannon_ready holds the bar full instead.
            attack_progress = cannon_ready ? 1.0f : 1.0f - cannon_delay / ATTACK_PAUSE;
            break;
        case AttackPhase::SHELLS_IN_FLIGHT:
            next_attack_is_salvo = false;
            attack_progress = 0.0f;
            break;
    }
}

void tank_boss::_draw() {
    if (vitals.downed() || capture_objective) return;
    draw_rect(BAR, Color::html("#37241e"));
    draw_rect(BAR.grow(-1.0f), Color::html("#5c3c32"));
    Rect2 life = BAR;
    life.size.x = BAR.size.x * vitals.fraction();
    draw_rect(life, Color::html("#f29c52"));
    draw_rect(ATTACK_BAR, Color::html("#37241e"));
    draw_rect(ATTACK_BAR.grow(-1.0f), Color::html("#51433c"));
    Rect2 charge = ATTACK_BAR;
    // Clamped because a delay longer than the recorded pause would make the width negative.
    charge.size.x = ATTACK_BAR.size.x * std::clamp(attack_progress, 0.0f, 1.0f);
    draw_rect(charge, Color::html(next_attack_is_salvo ? "#ffd079" : "#98dcd4"));
}

}  // namespace qrv::battle
