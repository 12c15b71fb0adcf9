/*
 * Runs a squadmate that follows a hero, shoots at the closest target and, as a medic, throws
 * medkits at hurt friends. A physics step counts the timers down, gives a throw precedence over
 * shooting, moves the body and then picks a pose from what happened. Poses go through show_pose(),
 * which keeps the optional rig in step with the sheet sprite. A standing ally does nothing in its
 * step unless its hero is in the tree. Once a hit downs it, the steps just play the fall until
 * respawn().
 */
#include "game/combat/ally_rifleman.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/area2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/battle_groups.h"
#include "game/combat/battle_targets.h"
#include "game/combat/gun_effects.h"
#include "game/combat/infantry_cover.h"
#include "game/combat/rifleman.h"
#include "game/combat/soldier_parts.h"
#include "game/rig/battle_throw.h"
#include "game/rig/rig_art.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/sprite_mount.h"

namespace qrv::combat {

namespace {

using namespace groups;
using shell::Arena;
constexpr uint32_t SOLID_LAYER = 1;
constexpr uint32_t AIM_TARGET_LAYER = 8;
constexpr uint32_t BODY_LAYER = 2;
constexpr float FACE_DEAD_ZONE = 6.0f;
constexpr float MOVING_DISTANCE = 0.1f;
constexpr float LEWIS_OVERSHOOT = 24.0f;
constexpr float LAGGING_DEPTH = 24.0f;  // a shooter this far behind the hero stands to fire
// Square root of 1.25. follow() divides by it to turn a depth allowance in layout units into a
// speed along the forward normal.
constexpr float ROOT_1_25 = 1.1180340f;
constexpr Vector2 FOOTPRINT_SIZE{16.0f, 6.0f};
constexpr std::array<const char*, 3> LOADOUTS = {"lewis", "enfield_scoped", "webley"};

bool finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

AllyRifleman::AllyRifleman() {
    set_name("AllyRifleman");
}

AllyRifleman::~AllyRifleman() = default;

std::unique_ptr<AllyRifleman> AllyRifleman::make() {
    auto mate = std::make_unique<AllyRifleman>();
    SoldierParts::add_sheet_art(*mate);
    SoldierParts::add_footprint(*mate, FOOTPRINT_SIZE);
    mate->set_collision_layer(BODY_LAYER);
    mate->set_collision_mask(SOLID_LAYER);
    mate->add_to_group(FRIENDLY);
    return mate;
}

void AllyRifleman::_enter_tree() {
    art = get_node_as<Node2D>("Artwork");
    sprite = get_node_as<Sprite2D>("Artwork/Character");
    if (art) art->set_show_behind_parent(true);
    // A GunEffects already given by configure() is kept; the sibling node is just the fallback.
    if (!effects) effects = get_node_as<GunEffects>("../GunEffects");
    seed_from_battle();
    ensure_mounts();
    // Re-entering the tree refreshes the node pointers above but keeps the first spawn point and
    // layers. Reading the layers again while the ally is down would store zeros, and respawn()
    // would then bring it back without collision.
    if (entered_) return;
    entered_ = true;
    spawn_position = get_position();
    alive_layer = get_collision_layer();
    alive_mask = get_collision_mask();
    cover_status = add_child(std::make_unique<InfantryCover>(this, BAR));
    set_weapon(use_lewis);
}

void AllyRifleman::seed_from_battle() {
    // Both _enter_tree() and configure() call this, since either may be the first to know the
    // effects node. The flag makes the ally draw one seed from the battle, and a seed set by hand
    // is not replaced.
    if (seeded_ || !effects) return;
    set_seed(effects->next_unit_seed());
}

void AllyRifleman::ensure_mounts() {
    rig::RigPictures* pictures = is_inside_tree() ? rig::RigPictures::of(*this) : nullptr;
    if (!pictures) return;
    if (!enfield_mount) enfield_mount = std::make_unique<rig::SpriteMount>(*pictures, "enfield");
    if (!lewis_mount) lewis_mount = std::make_unique<rig::SpriteMount>(*pictures, "lewis");
}

// ------------------------------------------------------------------------------------------------
// Loadout and configuration

void AllyRifleman::set_loadout(int role) {
    if (role < 0 || role >= int(LOADOUTS.size())) return;
    weapon_id = LOADOUTS[size_t(role)];
    // The flag and weapon_id must be set before set_weapon(), which picks the idle sheet from the
    // flag and shows it at once through the rig.
    use_revolver = role == 2;
    set_weapon(role == 0);
    // The artwork node is found in _enter_tree(), so a call before that chooses the weapon but
    // creates no rig. Later calls reuse the rig.
    if (!rig_art && art) {
        rig_art = art->add_child(std::make_unique<rig::RigArt>("CharacterRig"));
        sync_rig_art();
    }
}

void AllyRifleman::set_weapon(bool lewis) {
    use_lewis = lewis;
    idle_sheet_ = use_lewis || use_revolver ? Runner::STAND : FIRE;
    show_pose(idle_sheet_, 4, 0);
}

void AllyRifleman::configure(Runner* player, GunEffects* gun_effects,
                             std::function<Vector2(Vector2, Vector2, Vector2, bool)> path, float side) {
    // The hero is held by id, so get_hero() gives null after he is freed instead of a dangling
    // pointer.
    hero = player ? player->get_instance_id() : ObjectId();
    effects = gun_effects;
    seed_from_battle();
    rear_path = std::move(path);
    wing = side < 0.0f ? -1.0f : 1.0f;
}

Runner* AllyRifleman::get_hero() const {
    auto* h = ObjectDB::get_as<Runner>(hero);
    return h && h->is_inside_tree() && !h->is_queued_for_deletion() ? h : nullptr;
}

// ------------------------------------------------------------------------------------------------
// Step

void AllyRifleman::_physics_process(double delta) {
    const float dt = float(delta);
    if (vitals.downed()) {
        down_age += dt;
        // The fall runs at 11 frames a second and holds its last frame: 0.2 s gives frame 2, and
        // from about 0.27 s on it stays at 3.
        show_pose(Runner::FALL, 4, std::min(3, int(down_age * 11.0f)));
        return;
    }
    Runner* h = get_hero();
    if (!h) return;
    // Acts just on the step where the hero goes down or gets up. The path timer is cleared because
    // the destination changes, and a burst in progress is dropped.
    if (h->vitals.downed() != retreating) {
        retreating = h->vitals.downed();
        next_path = 0.0f;
        if (retreating) {
            fire_pose = 0.0f;
            burst_left = 0;
        }
    }
    const float reload_before = reload;
    reload = std::max(0.0f, reload - dt);
    // True on the single step in which the countdown crosses the release time, however long that
    // step is, so one case is thrown per reload.
    const bool bolt_due =
        is_rifleman() && reload_before > Rifleman::CASE_RELEASE && reload <= Rifleman::CASE_RELEASE;
    fire_pose = std::max(0.0f, fire_pose - dt);
    hit_glow = std::max(0.0f, hit_glow - dt);
    heal_glow = std::max(0.0f, heal_glow - dt);
    next_shot -= dt;
    next_path -= dt;

    // The medkit update runs before the firing test because a throw that starts now must already
    // block the shot.
    const bool throwing = use_revolver && update_medkit(dt);
    if (!retreating && !throwing && next_shot <= 0.0f && reload <= 0.0f) update_fire();

    const Vector2 before = get_global_position();
    follow(dt);
    // Measured from the real displacement after sliding, so an ally pushing against a wall does
    // not run on the spot.
    const float moved = get_global_position().distance_to(before);
    const bool moving = moved > MOVING_DISTANCE;
    // The run cycle advances with distance, one of its three frames per 0.14 s of the hero's
    // running. At a run speed of 100 that is 14 units, so moving 7 adds 0.5.
    if (moving && h->movement.run_speed > 0.0f) stride = std::fmod(stride + moved / (h->movement.run_speed * 0.14f), 3.0f);

    if (throwing) {
        // While walking, the cycle is passed on as a fraction from 0 up to 1; -1 stands for no
        // walking.
        medkit_stride = moving ? stride / 3.0f : -1.0f;
        apply_art();
        sync_rig_art();
        refresh_overlay();
        return;
    }
    const bool sheet_weapon = use_lewis || use_revolver;
    // The order of these branches is the priority of the poses. Running comes before the reload
    // frames, so a rifleman on the move shows the bolt frame just on the step that throws the
    // case.
    if (bolt_due) {
        show_pose(FIRE, 4, 3);
        const Vector2 ejection = shot_point("ejection", 3);
        const Vector2 feet = get_global_position();
        if (effects) {
            // The case gets its ground position at the feet's y and its height separately: feet at
            // y 300 and ejection at y 250 give a height of 50.
            effects->eject_casing({ejection.x, feet.y}, {facing, 0.0f}, feet.y - ejection.y, true);
            effects->play_sound(Rifleman::BOLT_SOUND, ejection, -22.0f);
        }
    } else if (fire_pose > 0.0f) {
        // Of the 0.17 s of the firing pose, the first 0.078 s show frame 0 and the rest frame 1.
        show_pose(sheet_weapon ? Runner::STAND : FIRE, 4, fire_pose > 0.092f ? 0 : 1);
    } else if (moving) {
        show_pose(sheet_weapon ? Runner::RUN : RUN, 3, int(stride));
    } else if (!sheet_weapon && reload > 0.0f) {
        show_pose(FIRE, 4, reload > 0.19f && reload < Rifleman::CASE_RELEASE ? 3 : 2);
    } else {
        show_pose(idle_sheet_, 4, 0);
    }
    apply_art();
    refresh_overlay();
}

void AllyRifleman::apply_art() {
    if (!art) return;
    // A negative x scale mirrors the artwork when the ally faces left.
    art->set_scale({facing * ART_SCALE, ART_SCALE});
    art->set_modulate(Runner::body_tint(hit_glow, heal_glow));
}

void AllyRifleman::update_fire() {
    if (!try_fire()) {
        burst_left = 0;
        // Without a target the search is repeated after 0.16 s rather than on each step, and the
        // next Lewis burst starts with a new length.
        next_shot = 0.16f;
        return;
    }
    if (use_lewis) {
        // A burst of 5 has four short gaps between its shots; the fifth brings the counter to 0
        // and is followed by the long pause.
        if (burst_left <= 0) burst_left = rng_.randi_range(LEWIS_BURST_MIN, LEWIS_BURST_MAX);
        burst_left -= 1;
        next_shot = burst_left > 0 ? Runner::FIRE_INTERVAL : rng_.randf_range(0.7f, 1.15f);
    } else if (use_revolver) {
        next_shot = rng_.randf_range(0.62f, 0.9f);
    } else {
        next_shot = rng_.randf_range(2.9f, 4.3f);
        reload = Rifleman::RELOAD_TIME;
    }
}

bool AllyRifleman::try_fire() {
    Node2D* target = BattleTargets::closest(*this, use_revolver ? REVOLVER_REACH : RIFLE_REACH, -1);
    if (!target) return false;
    const Vector2 feet = get_global_position();
    Vector2 end = BattleTargets::aim_point(*target);
    // Facing, scale, pose and rig aim are settled before the muzzle and ejection points are read,
    // because those points depend on them. Reading them earlier could start the round from the
    // wrong side.
    facing = end.x >= feet.x ? 1.0f : -1.0f;
    apply_art();
    const bool sheet_weapon = use_lewis || use_revolver;
    show_pose(sheet_weapon ? Runner::STAND : FIRE, 4, sheet_weapon ? 1 : 0);
    if (rig_art && rig_art->is_visible())
        rig_art->aim_for_shot(rig_art->get_global_transform().affine_inverse().xform(end));
    if (visual_shot_started) visual_shot_started(end, get_real_velocity().length() > 8.0f);

    const Vector2 muzzle = shot_point("muzzle");
    const Vector2 ejection = shot_point("ejection");
    // A target exactly at the muzzle gives no direction to normalize, so the shot goes straight
    // ahead.
    Vector2 aim = end != muzzle ? (end - muzzle).normalized() : Vector2{facing, 0.0f};
    Node* victim = target;
    // Rifle and revolver rounds keep the chosen target as victim. A Lewis round is spread first,
    // and the rays decide whom it meets, which may be someone else or nobody. With the target 200
    // from the muzzle, the ray reaches 224.
    if (use_lewis) {
        aim = aim.rotated(Runner::sample_lewis_spread(rng_));
        Vector2 limit = muzzle + aim * (muzzle.distance_to(end) + LEWIS_OVERSHOOT);
        victim = nullptr;
        end = limit;
        if (PhysicsWorld2D* space = PhysicsWorld2D::of(*this)) {
            // Walls are tested at ground level, from the feet to the end point lowered by the
            // muzzle's height. With feet at y 300 and muzzle at y 250 the lift is 50, so a wall
            // met at y 292 ends the round at y 242.
            const Vector2 lift{0.0f, feet.y - muzzle.y};
            PhysicsRayQueryParameters2D wall;
            wall.from = feet;
            wall.to = limit + lift;
            wall.collision_mask = SOLID_LAYER;
            wall.hit_from_inside = true;
            wall.exclude = {this};
            // The target's own body may not count as a wall, or it would stop the ray before its
            // aim area is tested.
            if (auto* body = dynamic_cast<const CollisionObject2D*>(target)) wall.exclude.push_back(body);
            if (std::optional<PhysicsRayResult2D> hit = space->intersect_ray(wall)) limit = hit->position - lift;
            end = limit;
            PhysicsRayQueryParameters2D areas;
            areas.from = muzzle;
            // The second ray ends where the wall did, so nobody behind cover is struck. The area's
            // parent is taken as the victim.
            areas.to = limit;
            areas.collision_mask = AIM_TARGET_LAYER;
            areas.collide_with_areas = true;
            areas.collide_with_bodies = false;
            areas.hit_from_inside = true;
            if (std::optional<PhysicsRayResult2D> hit = space->intersect_ray(areas)) {
                end = hit->position;
                Node* area = ObjectDB::get_as<Node>(hit->collider_id);
                victim = area ? area->get_parent() : nullptr;
            }
        }
    }
    int damage = 0;
    if (victim && victim->is_in_group(HOSTILE)) damage = is_rifleman() ? 3 : use_revolver ? 2 : 0;
    if (effects) {
        RoundOptions o;
        o.victim = victim;
        o.rifle = is_rifleman();
        o.damage = damage;
        o.report = use_revolver ? Runner::REVOLVER_REPORT : is_rifleman() ? REPORT : "";
        o.sniper = is_rifleman();
        o.casing_height = feet.y - ejection.y;
        o.sidearm = use_revolver;
        o.eject_on_fire = !is_rifleman();  // the bolt throws the rifle's case later
        if (std::shared_ptr<Round> round =
                effects->emit_round(muzzle, end, aim, {ejection.x, feet.y}, victim != nullptr, o))
            round->shooter = get_instance_id();
    }
    fire_pose = FIRE_POSE_TIME;
    weapon_fired.emit();
    return true;
}

void AllyRifleman::follow(float delta) {
    Runner* h = get_hero();
    if (!h) return;
    const Vector2 here = get_global_position();
    const Vector2 hero_at = h->get_global_position();
    Node2D* tended = use_revolver ? ObjectDB::get_as<Node2D>(patient) : nullptr;
    if (tended && (!tended->is_inside_tree() || tended->is_queued_for_deletion())) tended = nullptr;

    const Vector2 reference = Arena::to_layout(tended ? tended->get_global_position() : hero_at);
    const float rear = tended ? PATIENT_REAR_GAP : REAR_GAP;
    const float side = tended ? PATIENT_SIDE_GAP : SIDE_GAP;
    const Vector2 across{advance_layout.y, -advance_layout.x};
    // With advance (1, 0), wing 1 and the hero at layout (300, 200), the slot is 76 behind and 32
    // to the side: (224, 168).
    Vector2 slot = reference - advance_layout * rear + across * side * wing;
    const Rect2 inside{formation_bounds.position + Vector2{11.0f, 14.0f}, formation_bounds.size - Vector2{22.0f, 28.0f}};
    // The inner max keeps the clamp range valid when the bounds are narrower than the margins
    // taken off them; the slot then sits at the low edge.
    slot.x = std::clamp(slot.x, inside.position.x, std::max(inside.position.x, inside.position.x + inside.size.x));
    slot.y = std::clamp(slot.y, inside.position.y, std::max(inside.position.y, inside.position.y + inside.size.y));
    Vector2 destination = Arena::to_world(slot);
    // While the hero is still at his spawn point the ally waits at its own, unless it has a
    // patient. A retreat overrides the patient too.
    if (retreating || (!tended && hero_at.distance_to(h->spawn_position) <= HOME_RADIUS)) destination = spawn_position;

    // The path is asked for at intervals, and the steps between walk to the last waypoint. A
    // non-finite answer falls back to the destination.
    if (next_path <= 0.0f) {
        next_path = PATH_INTERVAL;
        Vector2 anchor = retreating ? spawn_position : hero_at;
        Vector2 next = rear_path ? rear_path(here, destination, anchor, !retreating) : destination;
        waypoint = finite(next) ? next : destination;
    }
    const Vector2 to = waypoint - here;
    const float distance = to.length();
    // The ally slows down as it arrives and stops within 3 units: 13 units away allows a speed of
    // 80. The extra 31 over the hero's speed lets it catch up.
    const float speed = std::min(h->movement.run_speed + 31.0f, std::max(0.0f, distance - 3.0f) * 8.0f);
    Vector2 velocity = distance > 0.0f ? to / distance * speed : Vector2{};
    const float own_depth = depth_of(here);
    const float hero_depth = depth_of(hero_at);
    if (fire_pose > 0.0f && own_depth < hero_depth - LAGGING_DEPTH && !tended) velocity = {};
    if (!retreating && delta > 0.0f) {
        // Never past the hero: the speed toward greater depth is cut to what reaches the limit.
        const Vector2 normal = advance_layout == Vector2{1.0f, 0.0f} ? FORWARD_NORMAL
                                                                     : Vector2{FORWARD_NORMAL.x, -FORWARD_NORMAL.y};
        // An ally already beyond the limit is not pushed back, it just cannot gain depth. With the
        // hero at depth 200 and the ally at 186, the limit is 188, and the 2 units left allow
        // about 107 units a second at 60 steps a second. Movement across the normal is untouched.
        const float limit = std::max(hero_depth - DEPTH_MARGIN, own_depth);
        const float cap = (limit - own_depth) / (ROOT_1_25 * delta);
        const float along = velocity.dot(normal);
        if (along > cap) velocity -= normal * (along - cap);
    }
    if (terrain_speed) {
        float factor = terrain_speed(here);
        if (std::isfinite(factor)) velocity *= std::max(0.0f, factor);
    }
    set_velocity(velocity);
    move_and_slide();
    // Walking does not turn an ally that is throwing or showing a shot, or it would look away from
    // its target. The threshold stops it flipping at small sideways speeds.
    if (!is_throwing() && fire_pose <= 0.0f && std::abs(velocity.x) > 9.0f) facing = velocity.x < 0.0f ? -1.0f : 1.0f;
}

bool AllyRifleman::update_medkit(float delta) {
    medkit_cooldown -= delta;
    Node2D* found = find_patient();
    patient = found ? found->get_instance_id() : ObjectId();
    const Vector2 feet = get_global_position();
    if (is_throwing()) {
        const double before = medkit_elapsed;
        medkit_elapsed = rig::BattleThrow::advance(before, delta);
        // Tests whether this step crossed the release moment, so one throw lets go of one medkit.
        // The landing is worked out again from the present feet, as the medic can walk during the
        // throw.
        if (rig::BattleThrow::releases(before, medkit_elapsed, true) && effects) {
            Vector2 origin = rig::BattleThrow::release_point(feet, facing, ART_SCALE, true);
            effects->throw_medkit(origin, rig::BattleThrow::landing(feet, medkit_target, true), true, facing, -1);
        }
        if (rig::BattleThrow::recovered(medkit_elapsed, true)) {
            // A negative time means no throw. Returning false here lets the medic shoot again in
            // this same step.
            medkit_elapsed = -1.0;
            return false;
        }
        return true;
    }
    if (!found) return false;
    const Vector2 at = found->get_global_position();
    // A patient out of reach is still remembered, so follow() walks the medic toward him and a
    // later step can throw.
    if (Arena::to_layout(at).distance_to(Arena::to_layout(feet)) > MEDKIT_REACH) return false;
    medkit_target = rig::BattleThrow::landing(feet, at, true);
    if (std::abs(medkit_target.x - feet.x) > FACE_DEAD_ZONE) facing = medkit_target.x < feet.x ? -1.0f : 1.0f;
    medkit_elapsed = 0.0;
    // The cooldown starts with the throw, and find_patient() returns null while it runs. From the
    // next step on the patient is cleared and the medic heads back to the hero's slot.
    medkit_cooldown = Runner::MEDKIT_COOLDOWN;
    return true;
}

Node2D* AllyRifleman::find_patient() const {
    if (retreating || medkit_cooldown > 0.0f) return nullptr;
    SceneTree* tree = get_tree();
    if (!tree) return nullptr;
    const Vector2 here = get_global_position();
    Node2D* best = nullptr;
    float best_distance = 0.0f;
    // make() puts the medic in this group as well, so a hurt medic can be its own patient, at
    // distance 0.
    for (Node* node : tree->get_nodes_in_group(FRIENDLY)) {
        auto* unit = dynamic_cast<Node2D*>(node);
        HitReceiver* receiver = HitReceiver::of(node);
        if (!unit || !receiver || receiver->is_downed() || unit->is_queued_for_deletion()) continue;
        // With a maximum of 100, a friend at 65 qualifies and one at 66 does not.
        if (receiver->get_health() > receiver->get_max_health() * PATIENT_HEALTH) continue;
        float d = here.distance_to(unit->get_global_position());
        if (!best || d < best_distance) {
            best = unit;
            best_distance = d;
        }
    }
    return best;
}

Vector2 AllyRifleman::shot_point(std::string_view id, int frame) const {
    // Sources are tried in order: the outside anchor, the visible rig, the weapon's sheet mount,
    // then a fixed offset. Facing left at (100, 200), the last gives (55, 150). The frame matters
    // just to the mount.
    if (visual_weapon_anchor)
        if (std::optional<Vector2> p = visual_weapon_anchor(id); p && finite(*p)) return *p;
    if (rig_art && rig_art->is_visible()) return rig_art->get_global_transform().xform(rig_art->point_in_art(id));
    const rig::SpriteMount* mount = use_lewis ? lewis_mount.get() : enfield_mount.get();
    if (mount) return mount->point(id, frame, get_global_position(), facing, ART_SCALE);
    return get_global_position() + Vector2{facing * 45.0f, -50.0f};
}

// ------------------------------------------------------------------------------------------------
// Poses and art

void AllyRifleman::show_pose(const std::string& sheet, int frames, int frame) {
    pose_.show(sprite, sheet, frames, frame);
    sync_rig_art();
}

void AllyRifleman::sync_rig_art() {
    if (!rig_art) return;
    if (vitals.downed()) {
        // When the rig cannot play a fall, the sheet sprite is shown in its place. Exactly one of
        // the two is made visible.
        if (rig_art->start_fall()) {
            rig_art->set_visible(true);
            if (sprite) sprite->set_visible(false);
        } else {
            rig_art->set_visible(false);
            if (sprite) sprite->set_visible(true);
        }
        return;
    }
    // Needed after a respawn, when the rig may still be in its fall.
    rig_art->clear_fall();
    if (is_throwing()) {
        rig_art->present_item_throw(true, medkit_elapsed, true, medkit_stride);
    } else {
        rig_art->stop_item_throw();
        const bool running = pose_.sheet == Runner::RUN || pose_.sheet == RUN;
        rig_art->present(is_rifleman(), running ? rig::RigArt::Pose::RUN : rig::RigArt::Pose::STAND, pose_.frame,
                         int(stride), weapon_id, stride / 3.0f);
    }
    rig_art->set_visible(true);
    if (sprite) sprite->set_visible(false);
}

// ------------------------------------------------------------------------------------------------
// Health

void AllyRifleman::take_hit(float damage, bool use_cover) {
    const Health::Hit hit = vitals.take(damage, use_cover ? cover_status : nullptr);
    if (hit == Health::Hit::IGNORED) return;
    hit_glow = HIT_GLOW_TIME;
    queue_redraw();
    if (hit != Health::Hit::DOWNED) return;
    // Ends a throw in progress, so that respawn or the rig does not pick it up again.
    medkit_elapsed = -1.0;
    set_velocity({});
    // The steps of a downed ally skip apply_art(), so a hit tint left here would stay for the
    // whole fall.
    if (art) art->set_modulate(Color(1, 1, 1, 1));
    sync_rig_art();
    // A hit can arrive while physics is being worked out, so the collision change waits until that
    // is over.
    set_deferred_after_physics([this] {
        set_collision_layer(0);
        set_collision_mask(0);
    });
    died.emit();
}

bool AllyRifleman::restore_health(float amount) {
    if (!vitals.heal(amount)) return false;
    heal_glow = HEAL_GLOW_TIME;
    queue_redraw();
    return true;
}

void AllyRifleman::respawn() {
    set_global_position(spawn_position);
    vitals.set_max_health(MAX_HEALTH);
    vitals.revive();
    down_age = stride = fire_pose = reload = hit_glow = heal_glow = medkit_cooldown = next_path = 0.0f;
    burst_left = 0;
    next_shot = 0.55f;
    // The throw is cancelled and the health revived before set_weapon(), because that call syncs
    // the rig, which would otherwise show a throw or a fall.
    medkit_elapsed = -1.0;
    facing = 1.0f;
    // If the hero is still down, the next step sees the difference and starts the retreat again.
    retreating = false;
    set_velocity({});
    if (art) {
        art->set_scale({ART_SCALE, ART_SCALE});
        art->set_modulate(Color(1, 1, 1, 1));
    }
    set_weapon(use_lewis);
    const uint32_t layer = alive_layer, mask = alive_mask;
    set_deferred_after_physics([this, layer, mask] {
        set_collision_layer(layer);
        set_collision_mask(mask);
    });
    queue_redraw();
}

// ------------------------------------------------------------------------------------------------
// Overlay

void AllyRifleman::refresh_overlay() {
    int level = cover_status ? cover_status->get_level() : 0;
    std::array<float, 3> shown = {vitals.health(), vitals.max_health(), float(level)};
    // Redraws just when health, maximum or cover level changed. The stored values start at zero,
    // so the first call draws.
    if (shown == overlay_shown_) return;
    overlay_shown_ = shown;
    queue_redraw();
}

void AllyRifleman::_draw() {
    if (vitals.downed()) return;
    int level = cover_status ? cover_status->get_level() : 0;
    // A bar at full health is hidden unless there is cover to report.
    if (vitals.full() && level <= 0) return;
    Rect2 bar = BAR;
    bar.position.y -= health_bar_lift;
    // Shrinking by 1 on each side leaves the dark border; at 50 of 100 health the fill covers half
    // of this inner width.
    const Rect2 inner = bar.grow(-1.0f);
    draw_rect(bar, Color::html("#263129"));
    draw_rect(inner, Color::html("#3f5241"));
    Rect2 fill = inner;
    fill.size.x = inner.size.x * vitals.fraction();
    draw_rect(fill, Color::html("#8fdac7"));
}

}  // namespace qrv::combat
