/*
 * Runs one fighter, moved either by the local player's input or by the state a remote peer last
 * sent. Input events only latch a tap or start a throw; the fixed step then takes direction and
 * trigger from either source, moves the body, applies wire, runs down the timers, fires, picks a
 * pose and places the art, in that order. Sheet poses pass through set_pose, which also brings the
 * optional rig art into line, so throws and falls can take over the picture in one place. A shot
 * is traced in shoot_round and handed as a round to the effects node, which may be absent. A
 * lethal hit clears the collision layers, and respawn puts back what was recorded on first
 * entering the tree.
 */
#include "game/combat/runner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random_number_generator.h"
#include "engine/input/input.h"
#include "engine/physics/area2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/render/font.h"
#include "engine/render/polygon2d.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/battle_groups.h"
#include "game/combat/gun_effects.h"
#include "game/combat/infantry_cover.h"
#include "game/combat/soldier_parts.h"
#include "game/combat/touch_aim.h"
#include "game/rig/battle_throw.h"
#include "game/rig/rig_art.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/sprite_mount.h"
#include "game/shell/core/relay.h"
#include "game/shell/project_theme.h"

namespace qrv::combat {

namespace {

using namespace groups;
constexpr uint32_t SOLID_LAYER = 1;
// These are bit values, not layer numbers: shoot_round joins this one with a team's hit layer by a
// bitwise or.
constexpr uint32_t AIM_TARGET_LAYER = 8;
constexpr uint32_t LOCAL_PLAYER_LAYER = 2;
constexpr float FACE_DEAD_ZONE = 6.0f;       // px to either side before a target turns the fighter
constexpr float MOVE_FACE_THRESHOLD = 0.05f;  // horizontal input that turns the fighter
constexpr float MOVING_DISTANCE = 0.1f;       // px per step that count as moving
// At 0.09 per px one sheet frame lasts about 11 px of travel, since choose_pose uses the whole
// part of the stride as the frame.
constexpr float SHEET_STRIDE_RATE = 0.09f;    // stride per px without rig art
constexpr float RELAXED_CYCLE = 1.2f;
// 1.2 s divided by 0.3 s gives the four frames of the standing sheet; a change to one value needs
// the other to follow.
constexpr float RELAXED_FRAME = 0.3f;
constexpr float RUNNING_THROW_SPEED = 6.0f;  // px/s
constexpr Vector2 AIM_TARGET_OFFSET{0.0f, -32.0f};
constexpr Vector2 AIM_TARGET_SIZE{32.0f, 59.0f};
constexpr Vector2 FOOTPRINT_SIZE{16.0f, 6.0f};
// A local throw lands where the pointer is, which stays on screen: a remote one may land no
// farther from the feet than that, on a screen of this size when the fighter has no view.
constexpr Vector2 FALLBACK_SCREEN{1280.0f, 720.0f};

// Peer state and hooks can deliver NaN or infinity, which would spread through positions and slip
// past ordinary comparisons. Vectors from those sources are tested with this before use.
bool finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Zero counts as positive, so the result can serve as a mirror scale without ever flattening the
// art to no width.
float sign_of(float v) {
    return v < 0.0f ? -1.0f : 1.0f;
}

// Eases from 0 to 1 with a flat start and end. The two bounds must differ, as their distance is
// the divisor. From 0 to 0.25, an x of 0.0625 gives t = 0.25 and a result of about 0.16.
float smooth_step(float from, float to, float x) {
    float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

Runner::Runner() {
    set_name("Runner");
}

Runner::~Runner() = default;

// Builds the fighter outside any tree and hands ownership to the caller. _enter_tree finds the
// children by their names, so a rename here must be matched there. The layer and mask set here are
// also the ones respawn later restores, unless they are changed before the first entry.
std::unique_ptr<Runner> Runner::make() {
    auto runner = std::make_unique<Runner>();
    auto* shadow = runner->make_child<Polygon2D>("Shadow");
    shadow->set_polygon(SoldierParts::shadow_ellipse(13.0f, 4.0f));
    shadow->set_color(Color(0.05f, 0.07f, 0.04f, 0.35f));
    SoldierParts::add_sheet_art(*runner);
    SoldierParts::add_footprint(*runner, FOOTPRINT_SIZE);
    runner->set_collision_layer(LOCAL_PLAYER_LAYER);
    runner->set_collision_mask(SOLID_LAYER);
    runner->add_to_group(FRIENDLY);
    runner->add_to_group(GRENADE_TARGETS);
    return runner;
}

// ------------------------------------------------------------------------------------------------
// Scene life

void Runner::_enter_tree() {
    art = get_node_as<Node2D>("Artwork");
    sprite = get_node_as<Sprite2D>("Artwork/Character");
    shadow = get_node_as<Node2D>("Shadow");
    feet = get_node_as<CollisionShape2D>("Footprint");
    // The effects node is looked up as a sibling and may be null, so its users test it first.
    gun_effects = get_node_as<GunEffects>("../GunEffects");
    // The shadow and the art draw below the overlay (team mark, health bar).
    if (art) art->set_show_behind_parent(true);
    if (shadow) {
        shadow->set_show_behind_parent(true);
        shadow_origin = shadow->get_position();
    }
    // Node lookups above repeat on every entry. What follows runs once per object, so coming back
    // into the tree neither moves the spawn point nor adds a second cover node.
    if (entered_) return;
    entered_ = true;
    if (gun_effects) random_.set_seed(gun_effects->next_unit_seed());
    spawn_position = get_position();
    // Recorded while the fighter is still standing; take_hit later sets both to zero, and respawn
    // has no other source for them.
    alive_layer = get_collision_layer();
    alive_mask = get_collision_mask();
    if (feet && feet->get_shape()) {
        // The wire test borrows the footprint's shape, so wire is felt where the feet are and not
        // by the whole drawn body.
        wire_query_.shape = feet->get_shape();
        wire_query_.collision_mask = WIRE_LAYER;
        wire_query_.collide_with_bodies = true;
        wire_query_.collide_with_areas = true;
    }
    cover_status = add_child(std::make_unique<InfantryCover>(this, health_bar_rect()));
    set_process_unhandled_input(true);
    // A pose chosen before the fighter entered the tree is kept. Its weapon mount could not be
    // built then, because ensure_mount needs the tree for its pictures, so it is made now and the
    // pose is shown again.
    if (pose_.sheet.empty()) {
        set_weapon(weapon.kind);
    } else {
        ensure_mount(mount_id_);
        set_pose(pose_.sheet, pose_.frames, pose_.frame);
    }
}

void Runner::_ready() {
    apply_art_state();
}

// ------------------------------------------------------------------------------------------------
// Local input

void Runner::_unhandled_input(InputEvent& event) {
    // Presses are ignored while the fighter is down, remote, gated or has its fixed step switched
    // off. Otherwise a tap latched now would go off later, when the fighter can act again.
    if (!gate.weapons_enabled || gate.input_blocked || remote.controlled || vitals.downed() || !is_physics_processing()) return;
    SceneTree* tree = get_tree();
    if (event.is_action("throw_grenade")) {
        if (!throws.grenade_unlocked) return;
        // Pressing only starts the hold, during which _process draws the preview; releasing throws
        // at the aim of that moment. A release without a held press throws nothing but is still
        // marked as handled.
        if (event.is_pressed()) {
            throws.throw_held = true;
        } else if (throws.throw_held) {
            throws.throw_held = false;
            try_throw_grenade(local_aim());
        }
        if (tree) tree->set_input_as_handled();
        return;
    }
    if (event.is_action_pressed("fire")) {
        // The tap is latched because the shot is made in the fixed step: a press shorter than one
        // step would otherwise be lost. Its point is stored too, so the round goes where the press
        // was even if the pointer has moved on.
        weapon.tap_pending = true;
        if (auto* button = event.as<InputEventMouseButton>())
            weapon.tap_target = get_canvas_transform().affine_inverse().xform(button->position);
        else
            weapon.tap_target = local_aim();
    }
}

// Without a usable aim the answer is the fighter's own position. Its horizontal distance is then
// zero, which lies in the dead zone and turns nobody.
Vector2 Runner::local_aim() const {
    if (!is_inside_tree()) return get_global_position();
    Vector2 aim = TouchAim::world_aim(*this);
    return finite(aim) ? aim : get_global_position();
}

// The mere presence of a point matters to the fixed step: it pulls the trigger without any button
// held.
std::optional<Vector2> Runner::local_assist() {
    if (!is_inside_tree()) return std::nullopt;
    std::optional<Vector2> assist = TouchAim::automatic_aim(*this);
    return assist && finite(*assist) ? assist : std::nullopt;
}

void Runner::suppress_fire() {
    // A trigger already held stays silent until it is let go: the fixed step clears this flag in
    // the first step without a trigger. A new tap still fires, as fire_decision checks taps apart
    // from the flag.
    weapon.fire_suppressed = true;
    weapon.tap_pending = false;
}

// ------------------------------------------------------------------------------------------------
// Per-frame update

void Runner::_process(double delta) {
    if (remote.controlled) {
        // Head and weapon follow the peer's aim; nothing else happens here.
        if (rig_art && !vitals.downed() && remote.time > 0.0f && finite(remote.aim))
            rig_art->look_toward(to_art(*rig_art, remote.aim), delta);
        return;
    }
    if (vitals.downed()) {
        throws.throw_held = false;
        // The offset is added to the stored origin, not to the current position, so it cannot pile
        // up from frame to frame. The art's x scale carries the facing sign, which sends the
        // shadow to the side the body falls on.
        if (rig_art && shadow && art)
            shadow->set_position({shadow_origin.x + rig_art->fall_offset_x() * art->get_scale().x, shadow_origin.y});
    } else if (rig_art && held_prop != "axe") {
        rig_art->look_toward(to_art(*rig_art, local_aim()), delta);
    }
    // Checked every frame instead of only on release, so the preview also disappears when the
    // weapons are gated or the grenade is locked during a hold.
    if (throws.throw_held && gate.weapons_enabled && throws.grenade_unlocked && !vitals.downed())
        update_throw_preview(local_aim());
    else if (gun_effects)
        gun_effects->hide_throw_preview();
}

// ------------------------------------------------------------------------------------------------
// Fixed-rate step

Vector2 Runner::bounded_remote_direction() const {
    if (!finite(remote.direction)) return {};
    // A peer's (3, 4) becomes (0.6, 0.8): the heading survives, but the fighter runs no faster
    // than under local input.
    return remote.direction.limit_length(1.0f);
}

// Remembers the last finite aim and returns it when the peer sends a bad one. If there has never
// been a good one, a point 1 px ahead of the fighter stands in, so the result can be used without
// a further test.
Vector2 Runner::bounded_remote_aim() {
    if (finite(remote.aim)) last_remote_aim_ = remote.aim;
    else if (!finite(last_remote_aim_)) last_remote_aim_ = get_global_position() + Vector2{movement.facing, 0.0f};
    return last_remote_aim_;
}

// Only the basis of the inverse canvas transform is applied, because a size must be scaled but not
// shifted: 1280 by 720 seen at zoom 2 covers 640 by 360 world px. The absolute values keep the
// size positive on a mirrored canvas, which the clamp in bounded_remote_grenade_target relies on.
Rect2 Runner::throw_reach_rect() const {
    Vector2 screen = FALLBACK_SCREEN;
    if (Viewport* view = is_inside_tree() ? get_viewport() : nullptr) {
        Transform2D to_world = view->get_canvas_transform().affine_inverse();
        Vector2 size = to_world.basis_xform(view->get_visible_rect().size);
        if (finite(size) && size.x != 0.0f && size.y != 0.0f) screen = {std::fabs(size.x), std::fabs(size.y)};
    }
    return Rect2(get_global_position() - screen * 0.5f, screen);
}

std::optional<Vector2> Runner::bounded_remote_grenade_target() const {
    if (!finite(remote.grenade_target)) return std::nullopt;
    Rect2 reach = throw_reach_rect();
    // Each axis is clamped by itself, so a far target slides to the edge of the rectangle. With
    // the fallback screen and feet at (1000, 500), x may run from 360 to 1640, and a target at
    // (5000, 500) lands at (1640, 500).
    return Vector2{std::clamp(remote.grenade_target.x, reach.position.x, reach.position.x + reach.size.x),
                   std::clamp(remote.grenade_target.y, reach.position.y, reach.position.y + reach.size.y)};
}

void Runner::_physics_process(double delta) {
    const float dt = float(delta);
    if (vitals.downed()) {
        state.down_age += dt;
        // The four fall frames play at 11 per second and the last one is held from about 0.27 s
        // on. Calling set_pose each step also keeps the rig in its fall.
        set_pose(team == 1 ? GERMAN_FALL : FALL, 4, std::min(int(state.down_age * 11.0f), 3));
        if (art) {
            art->set_position({});
            art->set_modulate(Color(1, 1, 1, 1));
        }
        return;
    }
    // A stumble ends the step here, so movement, firing, cooldowns and a throw in progress all
    // stand still until it is over.
    if (movement.stumble(dt)) {
        set_velocity({});
        sync_rig_art();
        return;
    }
    remote.time = std::max(0.0f, remote.time - dt);

    Vector2 move;
    bool trigger = false;
    std::optional<Vector2> assist;
    if (remote.controlled) {
        move = bounded_remote_direction();
        trigger = remote.fire;
        // Called for its effect: the newest good aim is stored even in steps that do not fire.
        bounded_remote_aim();
    } else if (Input* input = Input::of(get_tree())) {
        move = input->get_vector("move_left", "move_right", "move_up", "move_down").limit_length(1.0f);
        trigger = input->is_action_pressed("fire");
    }
    if (!remote.controlled && gate.weapons_enabled) {
        assist = local_assist();
        if (assist) trigger = true;
    }
    if (remote.controlled) {
        // Once the peer's time has run out, its last direction and trigger no longer count, so a
        // silent peer's fighter stops instead of running on.
        if (remote.time <= 0.0f) {
            move = {};
            trigger = false;
        } else if (remote.grenade) {
            if (std::optional<Vector2> target = bounded_remote_grenade_target()) try_throw_grenade(*target);
        }
        // A request is good for one step. It is cleared even when it was stale or refused, so an
        // old one cannot go off later.
        remote.grenade = false;
    }
    if (movement.horizontal_only) move.y = 0.0f;
    if (hooks.movement_projection) {
        Vector2 projected = hooks.movement_projection(move);
        // The hook's answer is checked and capped again: a bad vector stops the fighter, and a
        // long one cannot raise the speed.
        move = finite(projected) ? projected.limit_length(1.0f) : Vector2{};
    }
    if (!gate.weapons_enabled) trigger = false;
    if (is_throwing()) {
        trigger = false;
        weapon.tap_pending = false;
        // A team 1 fighter stands until the item has left the hand, while others may throw on the
        // run. The throw stride further down makes the same distinction.
        if (team == 1 && throws.throw_elapsed < rig::BattleThrow::release_time(throws.throw_underfoot)) move = {};
    }
    // This stands after the gates above, so closed weapons or a throw count as letting the trigger
    // go.
    if (!trigger) weapon.fire_suppressed = false;

    // Wire slows the fighter in it, and one stepping into it.
    const Transform2D here = get_global_transform();
    const bool was_in_wire = overlaps_wire(here);
    Vector2 velocity = move * movement.run_speed;
    if (hooks.terrain_speed) {
        float factor = hooks.terrain_speed(get_global_position());
        // A non-finite factor is ignored and a negative one stops the fighter, so terrain can
        // never drive it backwards.
        if (std::isfinite(factor)) velocity *= std::max(0.0f, factor);
    }
    bool into_wire = false;
    // Tests the spot one step ahead, so the first step into wire is already slow. The probe uses
    // the full run speed, before the terrain factor.
    if (!was_in_wire && move != Vector2{}) {
        Transform2D ahead = here;
        ahead.origin = here.get_origin() + move * movement.run_speed * dt;
        into_wire = overlaps_wire(ahead);
    }
    // Being in wire and stepping into it share one condition, so the slowdown is applied once.
    if (was_in_wire || into_wire) velocity *= WIRE_SPEED_MULTIPLIER;
    set_velocity(velocity);
    move_and_slide();

    state.wire_damage_cooldown -= dt;
    // Standing still the feet are where they were tested; only a move asks the space again.
    auto in_wire_now = [&] {
        return get_global_position() != here.get_origin() ? overlaps_wire(get_global_transform()) : was_in_wire;
    };
    // The small tolerance keeps a rounding remainder from delaying the damage by a whole step.
    // Wire at either end of the move counts, and the second query is skipped when the first
    // already found some.
    if (state.wire_damage_cooldown <= GRENADE_READY_EPSILON && (was_in_wire || in_wire_now())) {
        state.wire_damage_cooldown = WIRE_DAMAGE_INTERVAL;
        receive_hit(WIRE_DAMAGE, false);
        // The wire may have brought the fighter down in this very step. Going on would let the
        // firing and pose code below work on a fallen fighter.
        if (vitals.downed()) return;
    }
    state.wire_damage_cooldown = std::max(state.wire_damage_cooldown, 0.0f);

    // Kept from before the countdown, because bolt_cycle looks for the step in which the cooldown
    // passes its mark.
    const float cooldown_before = weapon.cooldown;
    weapon.cooldown = std::max(0.0f, weapon.cooldown - dt);
    throws.cool(dt);
    state.fire_pose = std::max(0.0f, state.fire_pose - dt);
    state.hit_glow = std::max(0.0f, state.hit_glow - dt);
    state.heal_glow = std::max(0.0f, state.heal_glow - dt);
    state.recoil = state.recoil.move_toward({}, RECOIL_RETURN * dt);

    // Measured from the real velocity after sliding, so a fighter pushing against a wall does not
    // run on the spot.
    const float moved = (get_real_velocity() * dt).length();
    const bool moving = moved > MOVING_DISTANCE;
    if (moving) {
        // The rig art steps one sheet frame per 0.14 s at full speed (an unarmed German 0.18 s).
        float rate = SHEET_STRIDE_RATE;
        // At a run speed of 100 px/s the rate is 1 / 14, so the 14 px covered in 0.14 s advance
        // the stride by one frame. In wire the same frame takes longer, because the rate goes by
        // distance and not by time.
        if (rig_art && movement.run_speed > 0.0f)
            rate = 1.0f / (movement.run_speed * (team == 1 && is_unarmed() ? 0.18f : 0.14f));
        movement.advance_stride(moved, rate);
    }
    if (is_throwing()) {
        // A negative value stands for a throw without running legs; otherwise the stride is given
        // as a share of the three-frame run.
        throws.throw_stride = moving && team != 1 ? movement.stride / 3.0f : -1.0f;
        advance_throw(delta);
    }

    // Firing comes first so that its pose and recoil show in the same step. The pose must be set
    // before the art is placed, and the bolt reads the ejection point from the art as it then
    // stands.
    fire_decision(move, trigger, assist, moving);
    choose_pose(moving);
    apply_art_state();
    bolt_cycle(cooldown_before);
    refresh_overlay();
}

void Runner::refresh_overlay() {
    // The bar and the team mark are redrawn when what they show changes, not every step.
    int cover_level = cover_status ? cover_status->get_level() : 0;
    std::array<float, 5> shown = {vitals.health(), vitals.max_health(), float(cover_level), float(team), remote.bot ? 1.0f : 0.0f};
    // The floats are compared exactly, which is enough to notice a change. A value newly drawn in
    // _draw needs a slot in this array, or its changes will not ask for a redraw.
    if (shown == overlay_shown_) return;
    overlay_shown_ = shown;
    queue_redraw();
}

// Decides whether a held trigger may fire. A weapon that does not repeat needs a tap for each
// shot, unless aim assist, a peer's automatic fire, a bot or the sidearm setting stands in for the
// repeated taps.
bool Runner::trigger_repeats(bool assisted_point) const {
    if (weapon.figures().repeats) return true;
    return assisted_point || (remote.controlled && remote.auto_fire) || remote.bot || weapon.sidearm_auto_repeat;
}

void Runner::fire_decision(Vector2 move, bool trigger, std::optional<Vector2> assist, bool moving) {
    bool wanted = gate.weapons_enabled && !gate.input_blocked && !is_throwing() &&
                  (weapon.tap_pending || (trigger && !weapon.fire_suppressed && trigger_repeats(assist.has_value())));
    if (!wanted) {
        // Without a shot the fighter looks where it walks. With one it looks at the target, so it
        // can back away while firing. A throw keeps the side that try_throw_grenade chose.
        if (!is_throwing() && std::fabs(move.x) > MOVE_FACE_THRESHOLD) movement.face(move.x);
        return;
    }
    Vector2 aim = remote.controlled ? bounded_remote_aim() : local_aim();
    if (assist) aim = *assist;
    // A tap goes to its own stored point even when aim assist has found another; the override hook
    // then has the last word.
    Vector2 target = weapon.tap_pending ? weapon.tap_target : aim;
    if (hooks.weapon_target_override) target = hooks.weapon_target_override(target);
    if (!finite(target)) {
        // A peer's tap point that is no point: the shot goes where the fighter aims instead.
        target = aim;
    }
    float dx = target.x - get_global_position().x;
    if (std::fabs(dx) > FACE_DEAD_ZONE) movement.face(dx);
    // The fighter has already turned by now, so it follows its target between shots. A pending tap
    // is left in place and fires as soon as the weapon is ready.
    if (weapon.cooldown > 0.0f) return;
    if (hooks.weapon_ready_to_fire && !hooks.weapon_ready_to_fire()) return;
    bool assisted = assist.has_value() || (remote.controlled && remote.auto_fire);
    shoot(target, moving, assisted);
    weapon.tap_pending = false;
    // The interval also starts when the alternate-action hook took the place of the shot.
    weapon.cooldown = weapon.interval();
}

// The order of the branches is the priority. A firing rifle comes before movement, so it shows its
// standing sheet even on the run.
void Runner::choose_pose(bool moving) {
    if (weapon.rifle() && state.fire_pose > 0.0f) {
        // fire_pose counts down, so a rifle shows frame 0 first and frame 1 for the last 0.062 s.
        // Other weapons, in the last branch, show frame 1 first and then frame 0.
        set_pose(stand_sheet, 4, state.fire_pose < 0.062f ? 1 : 0);
    } else if (moving && state.fire_pose > 0.0f) {
        set_pose(run_fire_sheet, 1, 0);
    } else if (moving) {
        set_pose(run_sheet, 3, int(movement.stride));
    } else if (!held_prop.empty() || weapon.campaign_weapon == "unarmed") {
        state.relaxed_idle_time = std::fmod(state.relaxed_idle_time + float(get_physics_process_delta_time()), RELAXED_CYCLE);
        set_pose(stand_sheet, 4, std::min(int(state.relaxed_idle_time / RELAXED_FRAME), 3));
    } else if (weapon.rifle() && state.fire_pose <= 0.0f && weapon.cooldown > 0.0f) {
        // Frame 3 begins when the cooldown drops below BOLT_RELEASE, the moment at which
        // bolt_cycle throws the case, and frame 2 covers the time before and after it. Both places
        // must use the same mark.
        set_pose(stand_sheet, 4, weapon.cooldown > 0.095f && weapon.cooldown < BOLT_RELEASE ? 3 : 2);
    } else {
        set_pose(stand_sheet, 4, state.fire_pose > 0.07f ? 1 : 0);
    }
}

void Runner::apply_art_state() {
    if (!art) return;
    art->set_position(state.recoil);
    // The facing mirrors the art through the sign of its x scale, which throw_side reads back.
    art->set_scale({movement.facing * ART_SCALE, ART_SCALE});
    art->set_modulate(body_tint(state.hit_glow, state.heal_glow));
}

void Runner::bolt_cycle(float cooldown_before) {
    // True just in the step where the cooldown passes BOLT_RELEASE from above, so one shot gives
    // one case. A weapon whose interval is not longer than that mark would never get here.
    if (!weapon.figures().bolt || !(cooldown_before > BOLT_RELEASE && weapon.cooldown <= BOLT_RELEASE)) return;
    Vector2 ejection = effect_weapon_point("ejection", movement.facing, 3);
    Vector2 ground = ground_below(ejection);
    if (gun_effects) {
        gun_effects->eject_casing(ground, {movement.facing, 0.0f}, get_global_position().y - ejection.y, weapon.scoped());
        gun_effects->play_sound(BOLT, ejection, -22.0f);
    }
}

// ------------------------------------------------------------------------------------------------
// Wire

bool Runner::overlaps_wire(const Transform2D& at) const {
    // Without a footprint shape or outside a tree there is no wire to feel. The stored query is
    // copied, since only the place and the exclusion change from call to call.
    if (!wire_query_.shape || !is_inside_tree()) return false;
    PhysicsWorld2D* space = PhysicsWorld2D::of(*const_cast<Runner*>(this));
    if (!space) return false;
    PhysicsShapeQueryParameters2D query = wire_query_;
    // The footprint's own offset is applied on top of the given body transform, so the caller can
    // ask about a place the body has not reached yet.
    query.transform = at * (feet ? feet->get_transform() : Transform2D());
    query.exclude = {this};
    return !space->intersect_shape(query, 1).empty();
}

// ------------------------------------------------------------------------------------------------
// Throws

float Runner::throw_side(Vector2 target) const {
    // A target nearly above or below the feet gives no clear side, so the side the art shows now
    // is kept and a throw does not flip the fighter.
    float dx = target.x - get_global_position().x;
    if (std::fabs(dx) > FACE_DEAD_ZONE) return sign_of(dx);
    return art ? sign_of(art->get_scale().x) : sign_of(movement.facing);
}

Vector2 Runner::throw_start(float side, bool underfoot) const {
    return rig::BattleThrow::release_point(get_global_position(), side, ART_SCALE, underfoot);
}

void Runner::update_throw_preview(Vector2 target) {
    if (!gun_effects || !finite(target)) return;
    Vector2 origin = throw_start(throw_side(target), throws.medic);
    // Start and landing come from the same BattleThrow functions that advance_throw uses, so a
    // change to the path of the throw reaches the preview too.
    Vector2 landing = rig::BattleThrow::landing(get_global_position(), target, throws.medic);
    gun_effects->show_throw_preview(origin, landing, throws.medic, throws.cooldown_left(), throws.medic);
}

void Runner::try_throw_grenade(Vector2 landing) {
    // The conditions are tested here as well as in the input handler, because a peer's request
    // comes straight from the fixed step.
    if (!throws.grenade_unlocked || !gate.weapons_enabled || gate.input_blocked || vitals.downed() || !is_physics_processing() ||
        is_throwing() || !throws.ready() || !finite(landing))
        return;
    // Only starts the motion: the item leaves the hand later, in advance_throw. Above 6 px/s a
    // fighter outside team 1 passes its run phase; the others pass -1 and throw standing.
    throws.start(landing, throw_side(landing),
                 team != 1 && get_real_velocity().length() > RUNNING_THROW_SPEED ? movement.stride / 3.0f : -1.0f);
    movement.facing = throws.throw_facing;
    state.recoil = {};
    if (art) {
        // The art is turned and its recoil removed at once, because sync_rig_art below shows the
        // throw before the next apply_art_state.
        art->set_position({});
        art->set_scale({movement.facing * ART_SCALE, ART_SCALE});
    }
    weapon.tap_pending = false;
    sync_rig_art();
}

void Runner::advance_throw(double delta) {
    if (throws.advance(delta)) {
        Vector2 origin = throw_start(throws.throw_facing, throws.throw_underfoot);
        if (hooks.external_throw_origin) {
            std::optional<Vector2> from = hooks.external_throw_origin(rig::BattleThrow::release_time(throws.throw_underfoot));
            // The hook may decline or give a bad point; the computed release point then stands.
            if (from && finite(*from)) origin = *from;
        }
        // The landing is worked out from where the feet are at release, not where they were at the
        // start, as a fighter may have run on in between.
        Vector2 destination = rig::BattleThrow::landing(get_global_position(), throws.throw_target, throws.throw_underfoot);
        if (gun_effects) {
            if (throws.medic)
                gun_effects->throw_medkit(origin, destination, throws.throw_underfoot, throws.throw_facing, team);
            else
                gun_effects->throw_grenade(origin, destination, team, throws.throw_underfoot, throws.throw_facing);
        }
        // Sent on release even without an effects node, so listeners do not depend on one.
        grenade_thrown.emit();
    }
}

Color Runner::body_tint(float hit, float healed) {
    // A hit hides the healing tint. Healing holds its full colour until the last 0.25 s and then
    // eases to white; at 0.125 s left it is halfway.
    if (hit > 0.0f) return Color(1.35f, 0.67f, 0.55f, 1.0f);
    float t = smooth_step(0.0f, 0.25f, healed);
    return Color(1.0f + (HEAL_TINT.r - 1.0f) * t, 1.0f + (HEAL_TINT.g - 1.0f) * t, 1.0f + (HEAL_TINT.b - 1.0f) * t,
                 1.0f);
}

// ------------------------------------------------------------------------------------------------
// Poses and loadout

void Runner::set_pose(const std::string& sheet, int frames, int frame) {
    pose_.show(sprite, sheet, frames, frame);
    // The rig follows each change of the sheet pose from here, so no caller has to keep the two
    // pictures in step.
    sync_rig_art();
}

void Runner::enable_rig_art() {
    // Needs the art node, so it has no effect before the fighter has entered a tree; a second call
    // changes nothing. The art owns the rig, and rig_art only points to it.
    if (rig_art || !art) return;
    rig_art = art->add_child(std::make_unique<rig::RigArt>("CharacterRig"));
    sync_rig_art();
}

bool Runner::rig_art_visible() const {
    return rig_art && rig_art->is_visible();
}

Vector2 Runner::to_art(const rig::RigArt& on, Vector2 world) const {
    return on.get_global_transform().affine_inverse().xform(world);
}

void Runner::sync_rig_art() {
    // A throw has first claim on the picture, then a fall, then the ordinary poses.
    if (sync_throw_art()) return;
    if (!rig_art) return;
    if (vitals.downed() || movement.stumble_left > 0.0f) {
        // If the rig cannot start a fall, the code goes on: a fall sheet matches no rig pose
        // below, so the rig is hidden and the flat sheet shows the fall.
        if (rig_art->start_fall()) {
            rig_art->set_visible(true);
            if (sprite) sprite->set_visible(false);
            return;
        }
    }
    rig_art->clear_fall();
    // Undoes the shift that _process gives the shadow during a fall.
    if (shadow) shadow->set_position(shadow_origin);
    std::optional<rig::RigArt::Pose> pose;
    int last_frame = 2;
    // A rifle fighter stands and runs on its own sheets; it fires running on the common one.
    if (pose_.sheet == STAND || pose_.sheet == RIFLE_STAND) {
        pose = rig::RigArt::Pose::STAND;
        last_frame = 3;
    } else if (pose_.sheet == RUN || pose_.sheet == RIFLE_RUN) {
        pose = rig::RigArt::Pose::RUN;
    } else if (pose_.sheet == RUN_FIRE) {
        pose = rig::RigArt::Pose::RUN_FIRE;
    }
    // Rig and sheet are never shown together: a sheet without a rig pose hides the rig and brings
    // the sprite back.
    rig_art->set_visible(pose.has_value());
    if (sprite) sprite->set_visible(!pose.has_value());
    if (!pose) return;
    std::string item = !held_prop.empty() ? held_prop : weapon.campaign_weapon;
    if (team == 1 && item == "unarmed") item = "unarmed_ger";
    // Standing has frames 0 to 3 and running 0 to 2, so the frame is held within the range of the
    // chosen pose.
    rig_art->present(weapon.rifle(), *pose, std::clamp(pose_.frame, 0, last_frame), int(movement.stride), item, movement.stride / 3.0f);
}

// True means the throw has taken over the picture and sync_rig_art must leave it alone. False lets
// the ordinary pose show.
bool Runner::sync_throw_art() {
    rig::RigArt* display = rig_art ? rig_art : temporary_throw_art;
    if (!is_throwing() || vitals.downed()) {
        // The temporary rig is hidden and not destroyed after a throw, so the next throw reuses
        // it.
        if (temporary_throw_art && temporary_throw_art->is_visible()) {
            temporary_throw_art->stop_item_throw();
            temporary_throw_art->set_visible(false);
            if (sprite) sprite->set_visible(true);
        }
        if (rig_art) rig_art->stop_item_throw();
        return false;
    }
    // With an outside throw origin set, this rig does not draw the throw and the usual pose stays.
    if (hooks.external_throw_origin) return false;
    if (!display) {
        if (team == 1 || !art) return false;
        temporary_throw_art = art->add_child(std::make_unique<rig::RigArt>("ThrowRig"));
        display = temporary_throw_art;
    }
    display->set_visible(true);
    display->present_item_throw(throws.throw_underfoot, throws.throw_elapsed, throws.medic, throws.throw_stride);
    if (sprite) sprite->set_visible(false);
    return true;
}

bool Runner::is_unarmed() const {
    // A held prop outranks the weapon: an otherwise unarmed fighter holding tea does not count as
    // unarmed here.
    return held_prop == "unarmed" || (held_prop.empty() && weapon.campaign_weapon == "unarmed");
}

void Runner::hold_tea(bool enabled) {
    set_held_item(enabled ? "tea" : "");
}

void Runner::set_held_item(const std::string& id, bool update_rig) {
    held_prop = id;
    // An empty id hands the weapon back, unless the fighter is unarmed. The gate is written on
    // each call, so whoever closed it for another reason must close it again afterwards.
    gate.weapons_enabled = id.empty() && weapon.campaign_weapon != "unarmed";
    throws.cancel();
    weapon.tap_pending = false;
    state.fire_pose = 0.0f;
    // A leftover cooldown would otherwise still run the bolt and drop a case from a weapon that is
    // no longer in hand.
    if (!gate.weapons_enabled) weapon.cooldown = 0.0f;
    if (update_rig) sync_rig_art();
}

void Runner::set_campaign_role(int role) {
    if (role < 0 || role >= int(shell::Relay::BRITISH_WEAPONS.size())) return;
    int role_class = shell::Relay::role_class(role);
    throws.medic = role_class == shell::Relay::MEDIC_ROLE;
    // The weapon name must be set before the two calls below: the first derives the gate from it
    // and the second the report. The rig update is put off because set_weapon ends in set_pose,
    // which does it once with everything in place.
    weapon.campaign_weapon = std::string(shell::Relay::BRITISH_WEAPONS[size_t(role)]);
    set_held_item("", false);
    set_weapon(role_class == 1 ? FireKind::RIFLE : throws.medic ? FireKind::SIDEARM : FireKind::MACHINE_GUN);
}

// Chooses report, sheets and mount by side as well as by kind. configure_team does not do this
// again, so a fighter that changes sides needs a call here afterwards.
void Runner::set_weapon(FireKind kind) {
    weapon.kind = kind;
    const bool rifle = kind == FireKind::RIFLE;
    weapon.report = FighterWeapon::report_for(kind, team, weapon.campaign_weapon);
    if (team == 1) {
        stand_sheet = rifle ? MAUSER_STAND : MG_STAND;
        run_sheet = rifle ? MAUSER_RUN : MG_RUN;
        run_fire_sheet = MG_RUN_FIRE;
        ensure_mount(rifle ? "mauser" : "mg08");
    } else {
        stand_sheet = rifle ? RIFLE_STAND : STAND;
        run_sheet = rifle ? RIFLE_RUN : RUN;
        run_fire_sheet = RUN_FIRE;
        ensure_mount(rifle ? "enfield" : "lewis");
    }
    set_pose(stand_sheet, 4, 0);
}

void Runner::ensure_mount(std::string_view weapon_id) {
    // The id is stored even when no mount can be built yet, so that _enter_tree can make up for it
    // later.
    mount_id_ = std::string(weapon_id);
    rig::RigPictures* pictures = is_inside_tree() ? rig::RigPictures::of(*this) : nullptr;
    if (!pictures || mount_id_.empty()) return;
    // The mount reads its saved anchors when made: once per weapon, not at every respawn.
    if (weapon_mount && current_mount_ == mount_id_) return;
    weapon_mount = std::make_unique<rig::SpriteMount>(*pictures, mount_id_);
    current_mount_ = mount_id_;
}

void Runner::configure_team(int side, float durability) {
    if (side != 0 && side != 1) return;
    // NaN, infinity, zero and negative values fall back to the standard health, while an unknown
    // side leaves the fighter untouched.
    if (!std::isfinite(durability) || durability <= 0.0f) durability = MAX_HEALTH;
    team = side;
    vitals.set_max_health(durability);
    movement.facing = side == 0 ? 1.0f : -1.0f;
    if (art) art->set_scale({movement.facing * ART_SCALE, ART_SCALE});
    add_to_group(PVP_FIGHTERS);
    // The hit area is made once; later calls only move it to the other side's layer. It watches
    // nothing itself and is there to be found by the rays of shoot_round.
    if (!team_target) {
        auto area = std::make_unique<Area2D>();
        area->set_name("AimTarget");
        area->set_position(AIM_TARGET_OFFSET);
        area->set_collision_mask(0);
        area->set_monitoring(false);
        area->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(AIM_TARGET_SIZE));
        team_target = add_child(std::move(area));
    }
    team_target->set_collision_layer(TEAM_HIT_LAYERS[size_t(side)]);
}

// ------------------------------------------------------------------------------------------------
// Health

void Runner::take_hit(float damage, bool use_cover) {
    // The cover is passed along only for hits that respect it. An ignored hit leaves no glow, and
    // only the hit that brings the fighter down goes on to the steps below.
    const Health::Hit hit = vitals.take(damage, use_cover ? cover_status : nullptr);
    if (hit == Health::Hit::IGNORED) return;
    state.hit_glow = HIT_GLOW_TIME;
    queue_redraw();
    if (hit != Health::Hit::DOWNED) return;
    throws.cancel();
    set_velocity({});
    weapon.tap_pending = false;
    // Starts the fall picture now, without waiting for the next step.
    sync_rig_art();
    set_layers_after_step(0, 0, 0);
    died.emit();
}

bool Runner::restore_health(float amount) {
    // A refused heal gives no glow and no redraw, and the caller learns of it from the result.
    if (!vitals.heal(amount)) return false;
    state.heal_glow = HEAL_GLOW_TIME;
    queue_redraw();
    return true;
}

void Runner::set_layers_after_step(uint32_t layer, uint32_t mask, uint32_t target_layer) {
    // The physics engine must not see a body change its filters in the middle of its step.
    ObjectId target = team_target ? team_target->get_instance_id() : ObjectId();
    set_deferred_after_physics([this, layer, mask, target_layer, target] {
        set_collision_layer(layer);
        set_collision_mask(mask);
        if (auto* area = ObjectDB::get_as<Area2D>(target)) area->set_collision_layer(target_layer);
    });
}

void Runner::respawn() {
    set_global_position(spawn_position);
    // Must come before set_weapon below: that call syncs the rig, which would start the fall again
    // for a fighter still counted as down.
    vitals.revive();
    vitals.invulnerable = false;
    state.down_age = weapon.cooldown = state.wire_damage_cooldown = 0.0f;
    movement.reset(team == 1 ? -1.0f : 1.0f);
    throws.reset();
    state.hit_glow = state.heal_glow = state.fire_pose = remote.time = 0.0f;
    weapon.tap_pending = remote.fire = remote.auto_fire = remote.grenade = false;
    remote.direction = state.recoil = {};
    set_velocity({});
    if (art) {
        art->set_position({});
        art->set_scale({movement.facing * ART_SCALE, ART_SCALE});
        art->set_modulate(Color(1, 1, 1, 1));
    }
    set_weapon(weapon.kind);
    // A fighter outside teams 0 and 1 gets no team hit layer; the body's own layer and mask are
    // the ones recorded on first entry.
    set_layers_after_step(alive_layer, alive_mask, team == 0 || team == 1 ? TEAM_HIT_LAYERS[size_t(team)] : 0);
    queue_redraw();
}

Rect2 Runner::health_bar_rect() const {
    Rect2 bar = HEALTH_BAR;
    bar.position.y -= state.health_bar_lift;
    return bar;
}

// ------------------------------------------------------------------------------------------------
// Overlay

void Runner::_draw() {
    if (vitals.downed()) return;
    static const Color DARK = Color::html("#222520");
    if (team == 0 || team == 1) {
        Color team_color = Color::html(TEAM_COLORS[size_t(team)]);
        draw_line({-9, 7}, {9, 7}, DARK, 5.0f);
        draw_line({-8, 7}, {8, 7}, team_color, 2.0f);
        if (remote.bot && !is_in_group(DEATH_RUN_RACERS))
            if (FontRef font = shell::ProjectTheme::font_of(*this)) {
                draw_string_outline(font, {-7, 20}, "ИИ", HorizontalAlignment::LEFT, -1.0f, 11, 3, DARK);
                draw_string(font, {-7, 20}, "ИИ", HorizontalAlignment::LEFT, -1.0f, 11, team_color);
            }
    }
    int cover_level = cover_status ? cover_status->get_level() : 0;
    // An unhurt fighter shows no bar, except in cover, where the full bar is drawn.
    if (vitals.full() && cover_level <= 0) return;
    Rect2 bar = health_bar_rect();
    Rect2 inner = bar.grow(-1.0f);
    Rect2 shade = bar;
    shade.position.y += 1.0f;
    draw_rect(shade, Color(0.08f, 0.12f, 0.1f, 0.68f));
    draw_rect(bar, Color::html("#192b24"));
    draw_rect(inner, Color::html("#455146"));
    float fraction = vitals.fraction();
    Rect2 fill = inner;
    fill.size.x = inner.size.x * fraction;
    draw_rect(fill, Color::html(fraction > 0.18f ? "#81db88" : "#f5ac63"));
}

// ------------------------------------------------------------------------------------------------
// Shooting

float Runner::sample_lewis_spread(RandomNumberGenerator& random) {
    float degrees = 1.6f;
    float a = random.randf_range(-degrees, degrees);
    float b = random.randf_range(-degrees, degrees);
    return (a + b) * 0.5f * 0.017453292f;
}

Vector2 Runner::ground_below(Vector2 point) const {
    return {point.x, get_global_position().y};
}

// Tries the aimed rig first, then the shared anchor hook, then the sheet mount, and at last the
// feet. The caller therefore gets a point even when there are no pictures to measure.
Vector2 Runner::weapon_point(std::string_view id, float side, int frame) const {
    if (rig_art_visible() && rig_art->weapon_aim)
        return rig_art->get_global_transform().xform(rig_art->point_in_art(id));
    if (hooks.shared_weapon_anchor) {
        Vector2 anchor = hooks.shared_weapon_anchor(id, frame);
        Vector2 offset = art ? art->get_position() : Vector2{};
        // Anchors are given for a fighter facing right, so x is mirrored by the side. The art's
        // position is included, which makes the point move with the recoil.
        if (finite(anchor))
            return get_global_position() + offset + Vector2{anchor.x * sign_of(side), anchor.y} * ART_SCALE;
    }
    // The mount is built on first need, which a const method can do only through this cast.
    auto* self = const_cast<Runner*>(this);
    if (!weapon_mount) self->ensure_mount(mount_id_.empty() ? "lewis" : mount_id_);
    if (!weapon_mount) self->ensure_mount("lewis");
    if (!weapon_mount) return get_global_position();
    return weapon_mount->point(id, frame, get_global_position(), sign_of(side), ART_SCALE);
}

// Gives the point where effects are drawn. Rounds are traced from weapon_point instead, unless
// trace_from_visual_muzzle is set, so the visual hook alone does not move a hit.
Vector2 Runner::effect_weapon_point(std::string_view id, float side, int frame) const {
    if (hooks.weapon_visual_anchor)
        if (std::optional<Vector2> p = hooks.weapon_visual_anchor(id); p && finite(*p)) return *p;
    return weapon_point(id, side, frame);
}

void Runner::shoot(Vector2 target, bool moving, bool assisted) {
    if (!finite(target)) return;
    if (hooks.weapon_alternate_action && hooks.weapon_alternate_action(target, moving)) return;
    shoot_round(target, moving, false, assisted);
    int pellets = weapon.pellets();
    Vector2 feet_at = get_global_position();
    for (int k = 1; k < pellets; ++k) {
        // The first round flies straight and the others spread evenly over the fan: with five
        // pellets the four extra ones turn by -PELLET_FAN, a third of it to either side, and
        // +PELLET_FAN. The lower bound of 1 avoids a division by zero with two pellets.
        float t = float(k - 1) / float(std::max(pellets - 2, 1));
        float angle = -PELLET_FAN + 2.0f * PELLET_FAN * t;
        // The target is turned about the feet, so every pellet aims at the same distance.
        Vector2 pellet_target = feet_at + (target - feet_at).rotated(angle);
        shoot_round(pellet_target, moving, true, assisted);
    }
}

void Runner::shoot_round(Vector2 target, bool moving, bool pellet_only, bool assisted) {
    if (!finite(target)) return;
    const bool teamed = team == 0 || team == 1;
    const bool shared = rig_art_visible() || bool(hooks.shared_weapon_anchor);
    // These weapon points depend on how the art stands, so it is faced, cleared of old recoil and
    // put into the firing pose before the muzzle is read.
    if (shared && art) {
        art->set_position({});
        art->set_scale({movement.facing * ART_SCALE, ART_SCALE});
        if (moving && !weapon.rifle()) set_pose(run_fire_sheet, 1, 0);
        else set_pose(stand_sheet, 4, weapon.rifle() ? 0 : 1);
        if (rig_art_visible()) rig_art->aim_for_shot(to_art(*rig_art, target));
    }
    Vector2 muzzle = weapon_point("muzzle", movement.facing);
    // Drawn once per round and reused whenever the aim is worked out again below, so a new aim
    // takes no further numbers from the generator.
    float spread = weapon.figures().spread && team != 1 ? sample_lewis_spread(random_) : 0.0f;
    auto aim_from = [&](Vector2 from, float turn) {
        Vector2 to = target - from;
        // A target on the muzzle gives no direction to normalize, so the round goes ahead and
        // slightly down.
        if (to.length() < 0.1f) return Vector2{movement.facing, 0.17f}.normalized();
        return to.normalized().rotated(turn);
    };
    Vector2 aim = aim_from(muzzle, spread);
    state.recoil = -aim * weapon.figures().recoil;
    if (shared && art) {
        art->set_position(state.recoil);
        // The recoil has just moved the art and the muzzle with it, so the point is read again and
        // the aim renewed to pass through the target.
        muzzle = weapon_point("muzzle", movement.facing);
        if (muzzle != target) aim = aim_from(muzzle, spread);
    } else if (weapon.rifle()) {
        muzzle += state.recoil;
    }
    if (trace_from_visual_muzzle) {
        bool with_spread = bool(hooks.weapon_visual_shot_started) && !pellet_only;
        // The hook runs before the muzzle is read, so that the visual art can take its firing
        // stance first. Later pellets do not start it again here and fly without the extra spread.
        if (with_spread) hooks.weapon_visual_shot_started(target, moving);
        muzzle = effect_weapon_point("muzzle", movement.facing);
        if (muzzle != target) aim = aim_from(muzzle, with_spread ? spread : 0.0f);
    }
    const Vector2 feet_at = get_global_position();
    // Walls are tested at the height of the feet, though the weapon is drawn higher. With feet at
    // (100, 200) and the muzzle at (130, 160) the lift is 40: the test starts at (130, 200), and a
    // wall met at (400, 210) is drawn at (400, 170).
    const Vector2 lift{0.0f, feet_at.y - muzzle.y};
    const Vector2 start = muzzle + lift;
    float reach = weapon.reach();
    if (teamed) {
        float weapon_range = weapon.figures().team_range;
        Vector2 shift = start - feet_at;
        float forward = shift.dot(aim);
        // Solves for the length that ends exactly weapon_range from the feet, wherever the muzzle
        // is. With a range of 400 and a muzzle 30 px ahead along the aim, the reach is 370. The
        // lower bound keeps the root real.
        reach = std::sqrt(std::max(0.0f, weapon_range * weapon_range - shift.length_squared() + forward * forward)) -
                forward;
    }
    const Vector2 end = start + aim * reach;

    PhysicsWorld2D* space = PhysicsWorld2D::of(*this);
    Node* victim = nullptr;
    bool hit_anything = false;
    Vector2 visual_end = end - lift;
    Node* wall_body = nullptr;
    if (space) {
        PhysicsRayQueryParameters2D wall;
        // A team round is tested from the feet, so a muzzle that pokes through a wall does not let
        // it start on the far side.
        wall.from = teamed ? feet_at : start;
        wall.to = end;
        wall.collision_mask = SOLID_LAYER;
        wall.hit_from_inside = true;
        wall.exclude = {this};
        if (std::optional<PhysicsRayResult2D> hit = space->intersect_ray(wall)) {
            visual_end = hit->position - lift;
            wall_body = ObjectDB::get_as<Node>(hit->collider_id);
            hit_anything = true;
        }
    }
    bool areas_open = true;
    if (teamed && (visual_end - muzzle).dot(aim) <= 0.0f) {
        // A wall between the feet and the muzzle: the round dies in the barrel.
        visual_end = muzzle + aim;
        areas_open = false;
        wall_body = nullptr;
    }
    // Kept before a victim shortens the line, because the headshot test needs the whole path
    // through the target.
    const Vector2 trace_end = visual_end;
    if (space && areas_open) {
        PhysicsRayQueryParameters2D areas;
        // Targets are tested at weapon height, and only as far as the wall, so nobody behind it is
        // struck.
        areas.from = muzzle;
        areas.to = visual_end;
        // A team round looks for the other side's layer only: 1 - team turns 0 into 1 and 1 into
        // 0, so teammates are passed through.
        areas.collision_mask = AIM_TARGET_LAYER | (teamed ? TEAM_HIT_LAYERS[size_t(1 - team)] : 0u);
        areas.collide_with_areas = true;
        areas.collide_with_bodies = false;
        areas.hit_from_inside = true;
        if (team_target) areas.exclude = {team_target};
        if (std::optional<PhysicsRayResult2D> hit = space->intersect_ray(areas)) {
            hit_anything = true;
            Node* area = ObjectDB::get_as<Node>(hit->collider_id);
            // The ray finds the hit area, while the one who takes the damage is its parent node.
            victim = area ? area->get_parent() : nullptr;
            HitReceiver* receiver = HitReceiver::of(victim);
            visual_end = receiver ? receiver->projectile_contact_point(hit->position, target, visual_end) : hit->position;
            if (!finite(visual_end)) visual_end = hit->position;
        } else if (GunEffects::is_breakable(wall_body, true)) {
            victim = wall_body;
        }
    }
    // In this case the visual art reacts after the hit has been decided, but before the flash
    // point is read from it.
    if (hooks.weapon_visual_shot_started && !trace_from_visual_muzzle) hooks.weapon_visual_shot_started(target, moving);

    const bool visual = bool(hooks.weapon_visual_anchor);
    const Vector2 flash_origin = visual ? effect_weapon_point("muzzle", movement.facing) : muzzle;
    Vector2 drawn = aim;
    // The drawn line starts at the visual muzzle, so its direction is taken anew to meet the point
    // that was struck.
    if (visual && visual_end != flash_origin) drawn = (visual_end - flash_origin).normalized();
    const Vector2 ejection = effect_weapon_point("ejection", movement.facing);
    const Vector2 casing_point = ground_below(ejection);

    // Damage: 0 leaves the victim its own default hit.
    int damage = 0;
    bool headshot = false;
    if (victim) {
        if (victim->is_in_group(HOSTILE)) damage = weapon.hostile_damage();
        HitReceiver* receiver = HitReceiver::of(victim);
        if (receiver && receiver->is_headshot_trace(muzzle, trace_end, assisted)) {
            // The default is resolved first, so a headshot always doubles what the hit would take.
            int base = damage > 0 ? damage : int(std::lround(receiver->default_damage()));
            // With no weapon damage and a default of 3 the result is 6; a default that rounds to 0
            // still gives 2.
            damage = std::max(1, base) * 2;
            headshot = true;
        }
        if (teamed && victim->is_in_group(PVP_FIGHTERS)) {
            // Between team fighters this figure replaces the damage worked out above; the headshot
            // flag still travels with the round.
            damage = reinforcement ? reinforcement_damage : weapon.figures().team_damage;
        } else if (teamed && victim->is_in_group(BARRACKS)) {
            int barracks_team = receiver ? receiver->get_team() : -1;
            if (barracks_team == team) {
                // Rounds at the fighter's own barracks end there but strike nothing. A barracks
                // without a receiver counts as no team and stays a victim.
                victim = nullptr;
                hit_anything = false;
                headshot = false;
            } else if (reinforcement) {
                damage = 2;
            }
        }
        // Comes last so that it overrides the other figures: one scoped hit sets a barrel off.
        if (victim && weapon.scoped() && victim->is_in_group(BARRELS))
            damage = BARREL_HITS_TO_DETONATE;
    }

    std::string sound = weapon.report;
    if (hooks.weapon_shot_report && !pellet_only) sound = hooks.weapon_shot_report();

    if (gun_effects) {
        RoundOptions o;
        o.victim = victim;
        o.rifle = weapon.rifle();
        o.damage = damage;
        o.report = pellet_only ? std::string() : sound;
        o.sniper = weapon.scoped() || (team == 1 && weapon.rifle());
        o.casing_height = feet_at.y - ejection.y;
        o.sidearm = weapon.sidearm();
        // A bolt weapon keeps its case for now; bolt_cycle throws it out later in the cooldown.
        o.eject_on_fire = !weapon.figures().bolt;
        o.pellet_only = pellet_only;
        // The effects node may return no round, so the result is tested. The shooter is stored as
        // an id, which can still be looked up after the fighter is gone.
        if (std::shared_ptr<Round> round = gun_effects->emit_round(flash_origin, visual_end, drawn, casing_point,
                                                                   hit_anything, o)) {
            round->headshot = headshot;
            round->shooter = get_instance_id();
        }
    }
    // Extra pellets belong to the same shot, so the signal and the firing pose come once, with or
    // without an effects node.
    if (!pellet_only) {
        weapon_fired.emit();
        state.fire_pose = FIRE_POSE_TIME;
    }
}

}  // namespace qrv::combat
