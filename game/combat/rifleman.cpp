/*
 * Runs an enemy foot soldier: he leaves his rally path, closes on a target, takes sandbag cover,
 * shoots, thrusts at close range, and falls and fades when killed. The physics step drives it all:
 * choose a target, count the timers down, settle melee and cover, move, perhaps shoot, then pick
 * the picture from what those steps left behind. A sentry branches off early into a simpler step
 * that never moves. Timers and flags such as reload_remaining, fire_pose, swing and at_cover are
 * the shared state, so the order inside the step matters. Configure before the first step, since
 * targets and path callbacks come from there.
 */
#include "game/combat/rifleman.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/area2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/render/polygon2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/battle_groups.h"
#include "game/combat/gun_effects.h"
#include "game/combat/infantry_cover.h"
#include "game/combat/sandbag_cover.h"
#include "game/combat/soldier_parts.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/sprite_mount.h"

namespace qrv::combat {

namespace {

using namespace groups;
constexpr uint32_t SOLID_LAYER = 1;
constexpr uint32_t BOUNDS_LAYER = 32;
constexpr uint32_t WIRE_LAYER = 64;
constexpr uint32_t AIM_TARGET_LAYER = 8;
constexpr uint32_t BODY_LAYER = 4;
// A target almost straight above or below leaves the facing alone, so the soldier does not flip
// from side to side.
constexpr float FACE_DEAD_ZONE = 6.0f;
// Compared with the distance really covered in one physics step, not with the wanted speed.
constexpr float MOVING_DISTANCE = 0.09f;
constexpr float CLOSE_ENOUGH = 22.0f;
constexpr float RALLY_REACHED = 9.0f;
constexpr float MELEE_SEARCH_PAUSE = 2.4f;
constexpr Vector2 AIM_TARGET_OFFSET{0.0f, -30.0f};
constexpr Vector2 AIM_TARGET_SIZE{24.0f, 50.0f};
constexpr Vector2 FOOTPRINT_SIZE{14.0f, 6.0f};
constexpr float TAU = 6.2831853f;

bool finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A node without a HitReceiver counts as still up.
bool is_down(Node* node) {
    HitReceiver* receiver = HitReceiver::of(node);
    return receiver && receiver->is_downed();
}

// Targets are kept as ids and resolved through here at each use, so a node that was freed, is
// queued for deletion or has left the tree reads as null.
Node2D* live_node(ObjectId id) {
    auto* node = ObjectDB::get_as<Node2D>(id);
    if (!node || node->is_queued_for_deletion() || !node->is_inside_tree()) return nullptr;
    return node;
}

}  // namespace

Rifleman::Rifleman() {
    set_name("Rifleman");
}

Rifleman::~Rifleman() = default;

// Builds the node tree that _enter_tree later looks up by path, so the names "Shadow" and
// "AimTarget" must stay the same in both places.
std::unique_ptr<Rifleman> Rifleman::make() {
    auto soldier = std::make_unique<Rifleman>();
    auto* shadow = soldier->make_child<Polygon2D>("Shadow");
    shadow->set_polygon(SoldierParts::shadow_ellipse(11.0f, 3.5f));
    shadow->set_color(Color(0.05f, 0.07f, 0.04f, 0.35f));
    SoldierParts::add_sheet_art(*soldier);
    auto* aim = soldier->make_child<Area2D>();
    aim->set_name("AimTarget");
    aim->set_position(AIM_TARGET_OFFSET);
    aim->set_collision_layer(AIM_TARGET_LAYER);
    // With no mask and no monitoring the area detects nothing itself; it exists only to be found
    // on AIM_TARGET_LAYER.
    aim->set_collision_mask(0);
    aim->set_monitoring(false);
    aim->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(AIM_TARGET_SIZE));
    SoldierParts::add_footprint(*soldier, FOOTPRINT_SIZE);
    soldier->set_collision_layer(BODY_LAYER);
    soldier->set_collision_mask(SOLID_LAYER);
    soldier->add_to_group(HOSTILE);
    soldier->add_to_group(GRENADE_TARGETS);
    return soldier;
}

// Child pointers are fetched again on every entry, while the cover status and weapon mount are
// built only on the first, so re-entering the tree does not add a second InfantryCover.
void Rifleman::_enter_tree() {
    art = get_node_as<Node2D>("Artwork");
    sprite = get_node_as<Sprite2D>("Artwork/Character");
    hit_area = get_node_as<Area2D>("AimTarget");
    shadow = get_node_as<Node2D>("Shadow");
    if (art) art->set_show_behind_parent(true);
    if (shadow) shadow->set_show_behind_parent(true);
    // Effects handed over by configure win; the sibling node is only a fallback. This has to come
    // before seeding, which needs the effects.
    if (!effects) effects = get_node_as<GunEffects>("../GunEffects");
    seed_from_battle();
    if (entered_) return;
    entered_ = true;
    cover_status = add_child(std::make_unique<InfantryCover>(this, HEALTH_BAR));
    if (rig::RigPictures* pictures = rig::RigPictures::of(*this))
        weapon_mount = std::make_unique<rig::SpriteMount>(*pictures, "mauser");
    update_pose(0.0f);
}

// ------------------------------------------------------------------------------------------------
// Configuration

void Rifleman::seed_from_battle() {
    // Called both on entry and from the configure methods, because either may be the first moment
    // at which effects are known.
    if (seeded_ || !effects) return;
    set_seed(effects->next_unit_seed());
}

// The index staggers a squad so that it neither starts nor fires as one man. Index 10 waits 0.28 s
// before acting, and its fire timer starts at 0.55 + 4 * 0.31 = 1.79 s.
void Rifleman::configure(Node2D* hero, GunEffects* gun_effects, int index, std::function<Vector2(Vector2, Vector2)> path,
                         Vector2 rally, std::function<SandbagCover*(Vector2, Vector2)> find_cover) {
    target = primary_target = hero ? hero->get_instance_id() : ObjectId();
    effects = gun_effects;
    seed_from_battle();
    configure_movement(index, std::move(path), std::move(find_cover));
    rally_point = rally;
    exit_time = 0.85f;
    opening_delay = float(index) * 0.028f;
    fire_timer = 0.55f + float(index % 6) * 0.31f;
}

// The post is claimed at once, without a walk to it. There is no opening delay or rally point
// here, and index 4 starts with a fire timer of 0.3 + 0.18 = 0.48 s.
void Rifleman::configure_sentry(Node2D* hero, GunEffects* gun_effects, int index, SandbagCover* post,
                                std::function<Vector2(Vector2, Vector2)> path,
                                std::function<SandbagCover*(Vector2, Vector2)> find_cover) {
    target = primary_target = hero ? hero->get_instance_id() : ObjectId();
    effects = gun_effects;
    seed_from_battle();
    configure_movement(index, std::move(path), std::move(find_cover));
    sentry = true;
    cover = post ? post->get_instance_id() : ObjectId();
    if (post) post->claim(this);
    fire_timer = 0.3f + float(index % 3) * 0.18f;
}

// Spreads speeds over five steps and alternates the detour side. Index 7 walks at 98 + 2 * 6 = 110
// and tries side 1 first; a negative index is treated as 0.
void Rifleman::configure_movement(int index, std::function<Vector2(Vector2, Vector2)> path,
                                  std::function<SandbagCover*(Vector2, Vector2)> find_cover) {
    pursuit = std::move(path);
    cover_search = std::move(find_cover);
    int i = std::max(index, 0);
    approach_speed = 98.0f + float(i % 5) * 6.0f;
    detour_side = i % 2 == 0 ? -1.0f : 1.0f;
}

void Rifleman::stand_in_formation(float direction) {
    holding_formation = true;
    facing = direction < 0.0f ? -1.0f : 1.0f;
    if (art) art->set_scale({facing * ART_SCALE, ART_SCALE});
    // Its physics step poses nobody in formation: it stands at ease until the alert.
    show_frame(WALK, 3, 1);
}

Node2D* Rifleman::get_target() const {
    return live_node(target);
}

// The post can vanish while its id is still held. Callers get null then, and update_cover clears
// the stale id.
SandbagCover* Rifleman::get_cover() const {
    auto* post = ObjectDB::get_as<SandbagCover>(cover);
    return post && !post->is_queued_for_deletion() ? post : nullptr;
}

// ------------------------------------------------------------------------------------------------
// Step

void Rifleman::choose_target() {
    const Vector2 here = get_global_position();
    Node2D* active = nullptr;
    if (Node2D* primary = live_node(primary_target); primary && !is_down(primary)) active = primary;
    for (ObjectId id : backup_targets) {
        Node2D* backup = live_node(id);
        if (!backup || is_down(backup)) continue;
        if (!active || (choose_nearer_target && here.distance_squared_to(backup->get_global_position()) <
                                                    here.distance_squared_to(active->get_global_position())))
            active = backup;
    }
    ObjectId chosen = active ? active->get_instance_id() : ObjectId();
    if (chosen == target) return;
    target = chosen;
    // A new target invalidates the cached steering and cancels a thrust meant for the old one. A
    // sentry keeps its post whoever it is fighting.
    steer_timer = 0.0f;
    swing = 0.0f;
    if (!sentry) release_cover();
}

void Rifleman::face_toward(Vector2 point) {
    float side = point.x - get_global_position().x;
    if (std::abs(side) > FACE_DEAD_ZONE) facing = side < 0.0f ? -1.0f : 1.0f;
}

// The early returns are ordered by priority: a downed soldier only animates, one in formation does
// nothing, one without a target stops, and a sentry holds its post. Everything below them is for
// the advancing soldier.
void Rifleman::_physics_process(double delta) {
    const float dt = float(delta);
    // A one-step pulse: update_reload may raise it later in this step and update_pose reads it, so
    // it has to be cleared first.
    bolt_released = false;
    if (vitals.downed()) {
        animate_fall(dt);
        return;
    }
    if (holding_formation) return;
    choose_target();
    Node2D* foe = get_target();
    if (!foe) {
        set_velocity({});
        return;
    }
    if (sentry) {
        hold_post(dt);
        refresh_overlay();
        return;
    }
    // Timers below this return do not run during the delay, so the first shot is put off by the
    // same amount.
    opening_delay -= dt;
    if (opening_delay > 0.0f) return;

    fire_pose = std::max(0.0f, fire_pose - dt);
    hit_glow = std::max(0.0f, hit_glow - dt);
    update_reload(dt);
    fire_timer -= dt;
    steer_timer -= dt;
    melee_cooldown -= dt;

    const Vector2 here = get_global_position();
    const Vector2 there = foe->get_global_position();
    const float gap = here.distance_to(there);
    exit_time = std::max(0.0f, exit_time - dt);
    // The exit phase ends on reaching the rally point or when exit_time runs out, so a blocked
    // soldier does not stay in it.
    if (here.distance_to(rally_point) <= RALLY_REACHED) exit_time = 0.0f;
    const bool leaving = exit_time > 0.0f;
    face_toward(leaving ? rally_point : there);

    // Bayonet: the thrust lands 0.2 s in, on a target still within reach and in the clear.
    const float swing_before = swing;
    swing = std::max(0.0f, swing - dt);
    // Testing for the crossing of SWING_STRIKE makes this true in one step per thrust, so a thrust
    // deals its damage at most once. If the target is out of reach in that step, the thrust
    // misses.
    if (swing_before > SWING_STRIKE && swing <= SWING_STRIKE && gap <= MELEE_REACH && clear_melee())
        if (HitReceiver* receiver = HitReceiver::of(foe)) receiver->receive_hit(MELEE_DAMAGE);
    const bool in_melee = !leaving && gap <= MELEE_REACH && clear_melee();
    if (in_melee) {
        release_cover();
        // Set again on each step of melee, so the full 2.4 s pause counts only from the moment the
        // fight breaks off.
        cover_search_delay = MELEE_SEARCH_PAUSE;
        if (swing <= 0.0f && melee_cooldown <= 0.0f) {
            swing = SWING_TIME;
            melee_cooldown = MELEE_COOLDOWN;
        }
    }
    const bool thrusting = swing > 0.0f;
    // Runs before the post is read below, because it may claim, reach or give up a post in this
    // very step.
    if (!leaving && !in_melee && !thrusting) update_cover(dt);

    Vector2 walk;
    SandbagCover* post = get_cover();
    if (leaving) {
        walk = open_direction((rally_point - here).normalized()) * approach_speed;
    } else if (!at_cover && !thrusting && (post || gap > CLOSE_ENOUGH)) {
        // The path callback is asked only once per STEER_INTERVAL and its direction is reused in
        // between. Code that changes the goal sets steer_timer to zero to force a fresh answer.
        if (steer_timer <= 0.0f) {
            steer_timer = STEER_INTERVAL;
            Node2D* station = post ? post->get_station() : nullptr;
            Vector2 goal = station ? station->get_global_position() : post ? post->get_global_position() : there;
            Vector2 way = pursuit ? pursuit(here, goal) : goal - here;
            // An unusable path result becomes a zero direction, leaving only the push from
            // neighbours to move him.
            steer = finite(way) ? way.normalized() : Vector2{};
        }
        walk = open_direction(steer) * approach_speed;
    }

    // A reloading soldier stands still once the fire pose has run out, so he can still fire on the
    // move. Melee lifts this, so a reload does not root him there.
    const bool planted = at_cover || (reload_remaining > 0.0f && fire_pose <= 0.0f && !in_melee);
    float moved = 0.0f;
    if (planted) {
        set_velocity({});
    } else {
        // The limit is applied after adding the push, so a crowd cannot drive a soldier faster
        // than his own speed. The terrain factor comes after it; a negative factor stops him and a
        // non-finite one is ignored.
        Vector2 velocity = (walk + separation()).limit_length(approach_speed);
        if (terrain_speed) {
            float factor = terrain_speed(here);
            if (std::isfinite(factor)) velocity *= std::max(0.0f, factor);
        }
        set_velocity(velocity);
        move_and_slide();
        // Measured after the slide, so a man pressed against a wall shows the standing pose
        // instead of running on the spot.
        moved = get_global_position().distance_to(here);
    }

    // The gap to the chosen target only opens the attempt; shoot picks its own victim. If it finds
    // none, the next try comes after 0.25 s rather than a full firing pause.
    if (!leaving && fire_timer <= 0.0f && reload_remaining <= 0.0f && !in_melee && !thrusting && gap < RIFLE_RANGE)
        fire_timer = shoot() ? rng_.randf_range(2.9f, 4.3f) : 0.25f;
    update_pose(moved);
    refresh_overlay();
}

// Moves through three states: at the post, walking to a claimed post with a time limit, and
// searching at intervals. A walk that outlasts cover_approach_time gives the post up, so an
// unreachable one is not held for good.
void Rifleman::update_cover(float delta) {
    if (SandbagCover* post = get_cover()) {
        if (at_cover) return;
        Node2D* station = post->get_station();
        Vector2 spot = station ? station->get_global_position() : post->get_global_position();
        if (get_global_position().distance_to(spot) <= COVER_ARRIVAL) {
            at_cover = true;
            return;
        }
        cover_approach_time -= delta;
        if (cover_approach_time <= 0.0f) {
            release_cover();
            cover_search_delay = COVER_RETRY;
        }
        return;
    }
    if (!cover.is_null() || at_cover) release_cover();  // the post is gone
    cover_search_delay -= delta;
    if (cover_search_delay > 0.0f || !cover_search) return;
    cover_search_delay = COVER_SEARCH_INTERVAL;
    Node2D* foe = get_target();
    SandbagCover* found = cover_search(get_global_position(), foe ? foe->get_global_position() : get_global_position());
    if (!found) return;
    // The claim goes with the stored id; release_cover undoes both together.
    found->claim(this);
    cover = found->get_instance_id();
    cover_approach_time = COVER_APPROACH_TIME;
    // Steering is worked out later in the same step, so he turns toward the post at once.
    steer_timer = 0.0f;
}

// May be called with no post held. Steering is reset because the goal changes back from the post
// to the target.
void Rifleman::release_cover() {
    if (SandbagCover* post = get_cover()) post->release(this);
    cover = ObjectId();
    at_cover = false;
    steer_timer = 0.0f;
}

// The reload always runs on, but the fire timer counts only while the target is in range, so a
// sentry keeps its remaining wait until someone comes close.
void Rifleman::hold_post(float delta) {
    set_velocity({});
    fire_pose = std::max(0.0f, fire_pose - delta);
    hit_glow = std::max(0.0f, hit_glow - delta);
    update_reload(delta);
    Node2D* foe = get_target();
    if (foe && get_global_position().distance_to(foe->get_global_position()) <= RIFLE_RANGE) {
        face_toward(foe->get_global_position());
        fire_timer -= delta;
        if (fire_timer <= 0.0f && reload_remaining <= 0.0f) fire_timer = shoot() ? rng_.randf_range(2.4f, 3.4f) : 0.16f;
    }
    update_pose(0.0f);
}

// Detects the step in which the countdown passes CASE_RELEASE, so the case is thrown and the bolt
// heard once per reload.
void Rifleman::update_reload(float delta) {
    const float before = reload_remaining;
    reload_remaining = std::max(0.0f, reload_remaining - delta);
    bolt_released = before > CASE_RELEASE && reload_remaining <= CASE_RELEASE;
    if (!bolt_released) return;
    const Vector2 feet = get_global_position();
    const Vector2 ejection = weapon_point("ejection", 3);
    if (effects) {
        // The casing gets a ground point and a height apart from it: with feet at y 200 and the
        // ejection point at y 173, it starts over y 200 at height 27.
        effects->eject_casing({ejection.x, feet.y}, {facing, 0.0f}, feet.y - ejection.y);
        effects->play_sound(BOLT_SOUND, ejection, -24.0f);
    }
}

// Asks the visual's own anchor first, then the weapon mount, then falls back to a fixed offset. At
// (100, 200) facing left, the fallback gives (60, 155).
Vector2 Rifleman::weapon_point(std::string_view id, int frame) const {
    if (visual_weapon_anchor)
        if (std::optional<Vector2> p = visual_weapon_anchor(id); p && finite(*p)) return *p;
    if (weapon_mount) return weapon_mount->point(id, frame, get_global_position(), facing, ART_SCALE);
    return get_global_position() + Vector2{facing * 40.0f, -45.0f};
}

// The first matching branch wins, so the bolt pulse beats the thrust, the thrust beats firing, and
// firing beats reloading and walking. It must run after the step has updated those timers.
void Rifleman::update_pose(float distance) {
    const bool moving = distance > MOVING_DISTANCE;
    if (bolt_released) {
        show_frame(FIRE, 4, 3);
    } else if (swing > 0.0f) {
        // Maps the elapsed share of the thrust onto three frames: halfway through, 0.5 * 3 = 1.5
        // gives frame 1. The cap keeps the end of the thrust on frame 2.
        show_frame(MELEE, 3, std::min(2, int((1.0f - swing / SWING_TIME) * 3.0f)));
    } else if (fire_pose > 0.0f && moving) {
        show_frame(RUN_FIRE, 1, 0);
    } else if (fire_pose > 0.0f) {
        show_frame(FIRE, 4, fire_pose > 0.09f ? 0 : 1);
    } else if (reload_remaining > 0.0f) {
        show_frame(FIRE, 4, reload_remaining > 0.19f && reload_remaining < CASE_RELEASE ? 3 : 2);
    } else if (moving) {
        // The run cycle advances by distance, not time, so slow ground also slows the legs. Moving
        // 2 units adds 0.3 of a frame.
        stride = std::fmod(stride + distance * 0.15f, 3.0f);
        show_frame(RUN, 3, int(stride));
    } else {
        show_frame(WALK, 3, 1);
    }
    if (art) {
        // A negative x scale mirrors the art for a soldier facing left.
        art->set_scale({facing * ART_SCALE, ART_SCALE});
        art->set_modulate(hit_glow > 0.0f ? Color(1.4f, 0.72f, 0.6f, 1.0f) : Color(1, 1, 1, 1));
    }
}

void Rifleman::show_frame(const std::string& sheet, int count, int frame) {
    if (!sprite) return;
    count = std::max(count, 1);
    SoldierParts::show_sheet_frame(*sprite, sheet, count, std::clamp(frame, 0, count - 1), shown_sheet_);
}

// Probes 10 units ahead, so it expects a unit direction. If that is blocked it tries turns of
// about 47 degrees to either side, then about 85. detour_side decides which side comes first,
// which splits neighbours around an obstacle. With every way blocked the wanted direction is
// returned, and move_and_slide deals with the contact.
Vector2 Rifleman::open_direction(Vector2 desired) const {
    if (!finite(desired) || desired == Vector2{}) return desired;
    const Transform2D from = get_global_transform();
    if (!test_move(from, desired * 10.0f)) return desired;
    for (float turn : {0.82f, -0.82f, 1.48f, -1.48f}) {
        Vector2 way = desired.rotated(turn * detour_side);
        if (!test_move(from, way * 10.0f)) return way;
    }
    return desired;
}

namespace {

// The soldiers on foot among one parent's children, found once per physics step and shared by every
// rifleman under that parent: telling a soldier from a prop costs a type check per child.
struct Neighbours {
    // The raw pointers may be used only after the id has been found alive, since a soldier can be
    // freed after the list was built.
    struct Entry {
        ObjectId id;
        CharacterBody2D* body;
        HitReceiver* receiver;
    };
    const SceneTree* tree = nullptr;
    uint64_t frame = 0;
    ObjectId parent;
    int child_count = -1;
    std::vector<Entry> soldiers;

    const std::vector<Entry>& of(const Node& parent_node) {
        const SceneTree* t = parent_node.get_tree();
        uint64_t f = t ? t->get_physics_frames() : 0;
        // These four values are the cache key. The child count is part of it so that soldiers
        // added or removed within a step cause a rebuild.
        if (t != tree || f != frame || parent_node.get_instance_id() != parent ||
            parent_node.get_child_count() != child_count) {
            tree = t;
            frame = f;
            parent = parent_node.get_instance_id();
            child_count = parent_node.get_child_count();
            soldiers.clear();
            for (int i = 0; i < child_count; ++i) {
                Node* child = parent_node.get_child(i);
                auto* body = dynamic_cast<CharacterBody2D*>(child);
                HitReceiver* receiver = body ? HitReceiver::of(child) : nullptr;
                if (receiver) soldiers.push_back({child->get_instance_id(), body, receiver});
            }
        }
        return soldiers;
    }
};

}  // namespace

// Adds up a push away from each nearby soldier that grows as they close in: 5 units inside
// SEPARATION_RADIUS adds 5 * 2.4 = 12 to the speed.
Vector2 Rifleman::separation() const {
    // Only soldiers on foot that are still up push: props, effects and the camera share the parent.
    Vector2 push;
    Node* parent = get_parent();
    SceneTree* tree = get_tree();
    if (!parent || !tree) return push;
    // The list is the tree's, so riflemen of two games never share one.
    Neighbours& neighbours = tree->owned<Neighbours>();
    // Siblings share the parent's space, so their local positions give the offsets without a walk
    // up the tree per neighbour (the battle root is not scaled).
    const Vector2 here = get_position();
    for (const Neighbours::Entry& e : neighbours.of(*parent)) {
        // The id is checked before the receiver is touched, so the order of these tests matters.
        if (e.body == this || !ObjectDB::get(e.id) || e.receiver->is_downed()) continue;
        Vector2 away = here - e.body->get_position();
        float d = away.length();
        // Two soldiers on the same spot have no direction between them, so they are skipped, which
        // also avoids dividing by zero.
        if (d > 0.1f && d < SEPARATION_RADIUS) push += away / d * (SEPARATION_RADIUS - d) * 2.4f;
    }
    return push;
}

// Wire and bounds block a thrust although they do not block a rifle shot, whose rays test only
// SOLID_LAYER. Without a physics world, having a target is enough.
bool Rifleman::clear_melee() const {
    Node2D* foe = get_target();
    PhysicsWorld2D* space = PhysicsWorld2D::of(const_cast<Rifleman&>(*this));
    if (!foe || !space) return foe != nullptr;
    PhysicsRayQueryParameters2D ray;
    ray.from = get_global_position();
    ray.to = foe->get_global_position();
    ray.collision_mask = SOLID_LAYER | BOUNDS_LAYER | WIRE_LAYER;
    ray.exclude = {this};
    return !space->intersect_ray(ray).has_value();
}

std::vector<const CollisionObject2D*> Rifleman::sight_exclusions() const {
    // A soldier at its post fires over its own bags.
    std::vector<const CollisionObject2D*> out = {this};
    // hold_post never sets at_cover, so a sentry needs its own test here.
    if (SandbagCover* post = get_cover(); post && (at_cover || sentry)) out.push_back(post);
    return out;
}

// Finds the nearest standing friendly unit in range with a clear line, whichever target he is
// walking toward. best_distance shrinks with each find, so rays are cast only for units at least
// as near as the best so far.
Node2D* Rifleman::rifle_target() const {
    SceneTree* tree = get_tree();
    if (!tree) return nullptr;
    PhysicsWorld2D* space = PhysicsWorld2D::of(const_cast<Rifleman&>(*this));
    const Vector2 here = get_global_position();
    Node2D* best = nullptr;
    float best_distance = RIFLE_RANGE;
    for (Node* node : tree->get_nodes_in_group(FRIENDLY)) {
        auto* unit = dynamic_cast<Node2D*>(node);
        if (!unit || unit->is_queued_for_deletion() || is_down(unit)) continue;
        const Vector2 feet = unit->get_global_position();
        float d = here.distance_to(feet);
        if (d > best_distance) continue;
        if (space) {
            PhysicsRayQueryParameters2D ray;
            ray.from = here;
            ray.to = feet - Vector2{0.0f, 4.0f};
            ray.collision_mask = SOLID_LAYER;
            // A solid shape around the starting point counts as a hit, which is why the soldier
            // and his own post have to be excluded.
            ray.hit_from_inside = true;
            ray.exclude = sight_exclusions();
            if (space->intersect_ray(ray)) continue;
        }
        best = unit;
        best_distance = d;
    }
    return best;
}

// Falls in a straight line from NEAR_HIT_CHANCE at melee reach to FAR_HIT_CHANCE at rifle range;
// midway between them it is the average of the two.
float Rifleman::hit_chance(float distance) {
    if (!std::isfinite(distance)) return FAR_HIT_CHANCE;
    float f = std::clamp((distance - MELEE_REACH) / (RIFLE_RANGE - MELEE_REACH), 0.0f, 1.0f);
    return NEAR_HIT_CHANCE + (FAR_HIT_CHANCE - NEAR_HIT_CHANCE) * f;
}

// With no victim it returns false before changing anything, so the caller can simply try again.
// Otherwise it rolls hit or miss, lets walls cut the shot short, emits the round and starts the
// reload.
bool Rifleman::shoot() {
    Node2D* victim = rifle_target();
    if (!victim) return false;
    const Vector2 here = get_global_position();
    const Vector2 feet = victim->get_global_position();
    if (feet.x != here.x) facing = feet.x < here.x ? -1.0f : 1.0f;
    const float aim_height = visual_weapon_anchor ? 43.0f : 31.0f;
    const Vector2 body = feet - Vector2{0.0f, aim_height};
    // Called before the muzzle point is read, so an anchor that depends on the aim can already
    // answer for this shot.
    if (visual_shot_started) visual_shot_started(body, get_real_velocity().length() > 8.0f);
    const Vector2 muzzle = weapon_point("muzzle", 0);

    const float distance = here.distance_to(feet);
    const bool strike = rng_.randf() < hit_chance(distance);
    Vector2 landing;
    if (strike) {
        landing = body + Vector2{rng_.randf_range(-6.0f, 6.0f), rng_.randf_range(-8.0f, 8.0f)};
    } else {
        // The widest miss grows with distance: at half the rifle range it is 32 + 38 * 0.5 = 51,
        // so the round lands 25 to 51 units from the aimed point.
        float scatter = 32.0f + (70.0f - 32.0f) * std::clamp(distance / RIFLE_RANGE, 0.0f, 1.0f);
        float angle = rng_.randf_range(0.0f, TAU);
        landing = body + Vector2{std::cos(angle), std::sin(angle)} * rng_.randf_range(25.0f, scatter);
    }

    // The sight runs along the ground: a wall or prop between stops the round there.
    Node* struck = strike ? victim : nullptr;
    bool impact = strike;
    // Takes a point at body height down to the sight line near the ground. With feet at y 200 and
    // an aim height of 31, the body point is y 169 and the ray ends at y 196, the same height
    // rifle_target tests. A hit is raised again by the same amount.
    const Vector2 drop{0.0f, aim_height - 4.0f};
    if (PhysicsWorld2D* space = PhysicsWorld2D::of(*this)) {
        PhysicsRayQueryParameters2D ray;
        ray.from = here;
        ray.to = landing + drop;
        ray.collision_mask = SOLID_LAYER;
        ray.hit_from_inside = true;
        ray.exclude = sight_exclusions();
        if (std::optional<PhysicsRayResult2D> hit = space->intersect_ray(ray)) {
            landing = hit->position - drop;
            Node* wall = ObjectDB::get_as<Node>(hit->collider_id);
            // A blocking wall replaces the victim only when it is breakable; otherwise nobody is
            // struck, but the round still makes an impact.
            struck = GunEffects::is_breakable(wall) ? wall : nullptr;
            impact = true;
        }
    }

    Vector2 ejection = here - Vector2{0.0f, 27.0f};
    if (visual_weapon_anchor)
        if (std::optional<Vector2> p = visual_weapon_anchor("ejection"); p && finite(*p)) ejection = *p;
    if (effects) {
        RoundOptions o;
        o.victim = struck;
        o.rifle = !automatic_weapon;
        o.report = visual_report;  // none: the effects' own report for the kind
        o.casing_height = here.y - ejection.y;
        o.eject_on_fire = automatic_weapon;  // a bolt throws its case out later
        // Normalizing needs two different points, so the facing stands in when the round lands on
        // the muzzle.
        Vector2 aim = landing != muzzle ? (landing - muzzle).normalized() : Vector2{facing, 0.0f};
        if (std::shared_ptr<Round> round = effects->emit_round(muzzle, landing, aim, {ejection.x, here.y}, impact, o))
            round->shooter = get_instance_id();
    }
    // Started even without effects, because the reload is what holds back the next shot.
    fire_pose = FIRE_POSE_TIME;
    reload_remaining = RELOAD_TIME;
    return true;
}

// ------------------------------------------------------------------------------------------------
// Health

void Rifleman::take_hit(float damage, bool) {
    const Health::Hit hit = vitals.take(damage, cover_status);
    if (hit == Health::Hit::IGNORED) return;
    hit_glow = HIT_GLOW_TIME;
    queue_redraw();
    wounded.emit();
    if (hit == Health::Hit::WOUNDED) {
        Node2D* foe = get_target();
        // A sentry wounded while its target is beyond rifle range gives up the post for good. From
        // the next step on it runs the advancing branch, after a pause before it looks for cover.
        if (sentry && foe && !is_down(foe) &&
            get_global_position().distance_to(foe->get_global_position()) > RIFLE_RANGE) {
            sentry = false;
            release_cover();
            cover_search_delay = MELEE_SEARCH_PAUSE;
        }
        return;
    }
    fall_sheet = damage >= BLAST_FALL_DAMAGE ? BLAST_FALL : FALLS[size_t(rng_.randi_range(0, 3))];
    release_cover();
    set_velocity({});
    // The area is held by id because the deferred call runs later, when the node may already be
    // gone.
    ObjectId area = hit_area ? hit_area->get_instance_id() : ObjectId();
    // The physics engine must not see a body change its filters in the middle of its step.
    set_deferred_after_physics([this, area] {
        set_collision_layer(0);
        set_collision_mask(0);
        if (auto* a = ObjectDB::get_as<Area2D>(area)) a->set_collision_layer(0);
    });
    // Clears the hit tint here, since update_pose no longer runs once he is down.
    if (art) art->set_modulate(Color(1, 1, 1, 1));
    show_frame(fall_sheet, 4, 0);
    defeated.emit();
}

// Plays four frames at 12 per second and holds the last: frame 3 is reached at 0.25 s. Comparing
// the frame before and after the step raises the dust puff just once.
void Rifleman::animate_fall(float delta) {
    const int before = std::min(int(down_age * 12.0f), 3);
    down_age += delta;
    const int frame = std::min(int(down_age * 12.0f), 3);
    show_frame(fall_sheet, 4, frame);
    if (before < 3 && frame == 3 && effects)
        effects->add_puff(get_global_position() + Vector2{-7.0f * facing, -3.0f}, {2.0f, -8.0f}, 0.46f, 13.0f, true);
    // Stays opaque until 1.2 s before FADE_END. With 0.6 s left the body is at 0.5 and the shadow
    // at 0.3.
    const float alpha = std::clamp((FADE_END - down_age) / 1.2f, 0.0f, 1.0f);
    if (art) art->set_modulate(Color(1, 1, 1, alpha));
    if (shadow) shadow->set_modulate(Color(1, 1, 1, alpha * 0.6f));
    if (down_age >= FADE_END) queue_free();
}

// ------------------------------------------------------------------------------------------------
// Overlay

void Rifleman::refresh_overlay() {
    // Redraws only when health, maximum health or cover level has changed since the last request,
    // not on every step.
    int level = cover_status ? cover_status->get_level() : 0;
    std::array<float, 3> shown = {vitals.health(), vitals.max_health(), float(level)};
    if (shown == overlay_shown_) return;
    overlay_shown_ = shown;
    queue_redraw();
}

void Rifleman::_draw() {
    if (vitals.downed()) return;
    int level = cover_status ? cover_status->get_level() : 0;
    // An unhurt soldier without cover shows no bar.
    if (vitals.full() && level <= 0) return;
    draw_enemy_health(*this, HEALTH_BAR, vitals);
}

// Static drawing from the values passed in, so it needs no Rifleman. Pips are capped at 64 to
// bound the number of dividers.
void Rifleman::draw_enemy_health(CanvasItem& canvas, Rect2 bar, const Health& vitals) {
    const float health = vitals.health();
    const int max_health = int(std::min(vitals.max_health(), 64.0f));  // pips, one per hit point
    const Rect2 inner = bar.grow(-1.0f);
    Rect2 shade = bar;
    shade.position.y += 1.0f;
    canvas.draw_rect(shade, Color(0.12f, 0.08f, 0.09f, 0.65f));
    canvas.draw_rect(bar, Color::html("#372927"));
    canvas.draw_rect(inner, Color::html("#623b3a"));
    float fraction = vitals.fraction();
    Rect2 fill = inner;
    fill.size.x = inner.size.x * fraction;
    // The fill changes color once one hit point or less is left.
    canvas.draw_rect(fill, Color::html(health > 1.0f ? "#f27360" : "#ffb268"));
    // Draws only the inner dividers: with 4 pips over a width of 24 they stand at 6, 12 and 18,
    // rounded to whole units.
    for (int k = 1; k < max_health; ++k) {
        float x = std::round(inner.position.x + inner.size.x * float(k) / float(max_health));
        canvas.draw_rect(Rect2(x, inner.position.y, 1.0f, inner.size.y), Color(0.2f, 0.1f, 0.1f, 0.52f));
    }
}

}  // namespace qrv::combat
