/*
 * Runs one hostile body: each physics step it counts down its timers, picks a fighter, walks to it
 * and strikes, or plays its fall once its health is gone. While swing is zero or more, step_alive
 * hands over to advance_strike; otherwise it steers with walk_around and moves with
 * move_and_slide. Hits arrive in take_hit, and a lethal one sets the downed state that fall
 * animates until the node frees itself. The target is kept as an object id and looked up again at
 * each use, so a freed fighter reads as no target. Facing and pose meet in set_frame, which picks
 * the atlas cell and, for death poses, lays out the shadow.
 */
#include "game/zombies/zombie.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/physics/area2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/prop_parts.h"
#include "game/combat/battle_groups.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/rig/rig_pictures.h"

namespace qrv::zombies {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float TAU = 2.0f * PI;
constexpr float STEP_ANGLE = PI / 4.0f;
constexpr float LOOK = 38.0f;
constexpr float WIRE_LOOK = 126.0f;
constexpr float WAYPOINT_REACHED = 10.0f;
constexpr float PLACE_REACHED = 6.0f;
// A cosine: a blow lands when the target is within about 70 degrees of the facing direction.
constexpr float STRIKE_FACING = 0.35f;
constexpr float STRIKE_SHARE = 0.1f;
constexpr Color FALLEN_GREY{0.76f, 0.77f, 0.74f, 1.0f};
// Radians, tried in this order: about 45 degrees to either side, then about 79 to either side.
constexpr std::array<float, 4> DETOURS = {0.78f, -0.78f, 1.38f, -1.38f};
constexpr Vector2 AIM_OFFSET{0.0f, -35.0f};
constexpr Vector2 AIM_BOX{26.0f, 72.0f};

float smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Vector2 unit_at(float angle) {
    return {std::cos(angle), std::sin(angle)};
}

// Brings an angle into -PI up to, but not including, PI: 1.5 PI becomes -0.5 PI. fmod keeps the
// sign of its input, so a negative remainder needs one more turn.
float wrap_angle(float a) {
    a = std::fmod(a + PI, TAU);
    if (a < 0.0f) a += TAU;
    return a - PI;
}

// The remainder of a negative number is negative in C++, hence the added 8: -1 gives 7 and -10
// gives 6.
int wrap8(long n) {
    return int(((n % 8) + 8) % 8);
}

// Also turns away nodes that are about to be freed or are outside the tree, so callers may ask the
// result for its global position.
Node2D* live_node(ObjectId id) {
    auto* node = ObjectDB::get_as<Node2D>(id);
    if (!node || node->is_queued_for_deletion() || !node->is_inside_tree()) return nullptr;
    return node;
}

// A node without a hit receiver counts as standing.
bool is_down(Node* node) {
    combat::HitReceiver* receiver = combat::HitReceiver::of(node);
    return receiver && receiver->is_downed();
}

// Where the segments a-b and c-d cross, if they do.
std::optional<Vector2> crossing(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
    Vector2 r = b - a, s = d - c;
    float denom = r.cross(s);
    // Parallel segments, overlapping ones included, count as not crossing; this also keeps the
    // divisions below away from zero.
    if (std::abs(denom) < 1e-9f) return std::nullopt;
    float t = (c - a).cross(s) / denom;
    float u = (c - a).cross(r) / denom;
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) return std::nullopt;
    return a + r * t;
}

// Counts the edges to the right of p; an odd count means inside. An edge is counted when its ends
// lie on different sides of p.y, so a horizontal edge is skipped before the division by its
// height. An empty polygon gives false, as the loop never runs.
bool inside(const std::vector<Vector2>& polygon, Vector2 p) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        Vector2 a = polygon[i], b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

}  // namespace

// This circle serves the wire queries; the body's own collision shape is made in _enter_tree with
// the same radius.
Zombie::Zombie() : foot_shape_(std::make_shared<CircleShape2D>(FOOT_RADIUS)) {
    set_name("Zombie");
}

Zombie::~Zombie() = default;

void Zombie::_enter_tree() {
    // A node can enter the tree more than once; without this the sprites, shapes and groups would
    // be set up again.
    if (entered_) return;
    entered_ = true;
    add_to_group(combat::groups::HOSTILE);
    add_to_group(GROUP);
    add_to_group(combat::groups::GRENADE_TARGETS);
    set_collision_layer(BODY_LAYER);
    // WIRE_LAYER is left out on purpose of movement: wire slows and hurts the body in step_alive
    // but does not stop it.
    set_collision_mask(1 | FIGHTER_LAYER | BODY_LAYER | 32);
    make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(FOOT_RADIUS));
    rig::RigPictures* pictures = rig::RigPictures::of(*this);

    shadow = make_child<Sprite2D>("Shadow");
    shadow->set_position({0.0f, -1.0f});
    shadow->set_scale(STANDING_SHADOW);
    shadow->set_modulate(Color(1.0f, 1.0f, 1.0f, 0.78f));
    if (pictures) shadow->set_texture(pictures->texture(SHADOW_PICTURE));

    body = make_child<Sprite2D>("Body");
    if (pictures) body->set_texture(pictures->texture(Frames::ATLAS));
    body->set_hframes(Frames::COLUMNS);
    body->set_vframes(Frames::ROWS);
    body->set_texture_filter(TextureFilterMode::LINEAR);
    body->set_centered(false);
    // With centring off, the negative anchor puts the picture's ground point on the node's origin,
    // so the node's position is where the feet stand.
    body->set_offset(-Frames::GROUND_ANCHOR);
    body->set_scale({Frames::DRAW_SCALE, Frames::DRAW_SCALE});

    aim_target = make_child<Area2D>();
    aim_target->set_name("AimTarget");
    aim_target->set_position(AIM_OFFSET);
    aim_target->set_collision_layer(AIM_LAYER);
    // The area is there to be found by others on AIM_LAYER; it looks for nothing itself.
    aim_target->set_collision_mask(0);
    aim_target->set_monitoring(false);
    auto* box = aim_target->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(AIM_BOX));
    // Relative to the area, so the box is centred 41 above the feet (35 + 6).
    box->set_position({0.0f, -6.0f});

    // Facing is settled before the first frame is set, so the first picture already looks at the
    // target.
    if (Node2D* foe = live_node(target)) face(foe->get_global_position() - get_global_position());
    set_frame(0);
}

Node2D* Zombie::get_target() const {
    return live_node(target);
}

int Zombie::frame() const {
    return body ? body->get_frame() : 0;
}

Color Zombie::hit_tint() const {
    return combat::Runner::body_tint(flash, 0.0f);
}

// ------------------------------------------------------------------------------------------------
// Step

void Zombie::_physics_process(double delta) {
    const float dt = float(delta);
    // Written this way round so that NaN is refused too. step_alive divides by dt and relies on it
    // being above zero.
    if (!(dt > 0.0f)) return;
    flash = std::max(0.0f, flash - dt);
    if (vitals.downed()) {
        fall(dt);
        return;
    }
    if (body) body->set_modulate(hit_tint());
    step_alive(dt);
}

// Takes the nearest standing fighter by squared distance. On a tie the earlier seat wins, and if
// the shared list is gone or nobody stands the target becomes null.
void Zombie::refresh_target() {
    target_clock = TARGET_INTERVAL;
    const Vector2 here = get_global_position();
    ObjectId chosen;
    float best = 0.0f;
    if (std::shared_ptr<const std::vector<ObjectId>> list = fighters.lock()) {
        for (ObjectId id : *list) {
            Node2D* fighter = live_node(id);
            if (!fighter || is_down(fighter)) continue;
            float d = here.distance_squared_to(fighter->get_global_position());
            if (chosen.is_null() || d < best) {
                chosen = id;
                best = d;
            }
        }
    }
    // The place was reserved around the former target and means nothing around the new one.
    if (chosen != target) strike_slot = -1;
    target = chosen;
}

void Zombie::step_alive(float dt) {
    wire_contact = wire_at(get_global_position());
    wire_damage_clock = std::max(0.0f, wire_damage_clock - dt);
    // The clock rests at zero, so the first touch hurts at once and further ones follow every 0.5
    // s. It also runs down outside the wire, so stepping in and out brings no extra hits.
    if (wire_contact && wire_damage_clock <= 0.0f) {
        wire_damage_clock = WIRE_TICK;
        receive_hit(1.0f);
        // The wire's own hit may have been the last one; a downed body must not go on to walk or
        // strike.
        if (vitals.downed()) return;
    }
    wire_route_clock -= dt;
    target_clock -= dt;

    const bool swinging = swing >= 0.0f;
    Node2D* foe = get_target();
    bool refreshed = false;
    // A swing keeps the target it began with, even if that fighter goes down before it ends.
    if (!swinging && (target_clock <= 0.0f || !foe || is_down(foe))) {
        refresh_target();
        refreshed = true;
        foe = get_target();
    }
    if (!foe) {
        // A swing whose target was freed ends without a strike.
        if (swinging) {
            swing = -1.0f;
            recovery = RECOVERY;
            set_frame(Frames::WAIT_POSE);
        }
        return;
    }

    const Vector2 here = get_global_position();
    const Vector2 there = foe->get_global_position();
    const Vector2 offset = there - here;
    recovery = std::max(0.0f, recovery - dt);
    if (swinging) {
        advance_strike(dt, offset, foe);
        return;
    }

    const float gap = offset.length();
    // Beyond 110 no place is held, and the walk heads for the fighter itself. Closer in, a place
    // is chosen only on steps that refreshed the target, about every 0.3 s, which limits the group
    // scan and rays.
    if (gap > STRIKE_APPROACH) {
        strike_slot = -1;
    } else if (refreshed) {
        strike_slot = choose_strike_slot();
    }
    // The way to the strike place: slot 0 lies 27 to the right of the fighter, and each further
    // slot turns by 45 degrees.
    Vector2 approach = offset;
    if (strike_slot >= 0) approach += unit_at(float(strike_slot) * STEP_ANGLE) * STRIKE_RADIUS;

    // Both tests are needed: within 6 of a place at radius 27 the fighter can still be 33 away,
    // outside the reach of 30.
    if (gap <= REACH && (strike_slot < 0 || approach.length() <= PLACE_REACHED)) {
        face(offset);
        // Zero starts the swing; advance_strike takes over from the next step.
        if (recovery <= 0.0f) swing = 0.0f;
        set_frame(Frames::WAIT_POSE);
        set_velocity({});
        return;
    }

    Vector2 goal = walk_around(approach);
    // Out of reach it looks where it walks, detours included. Within reach, while shuffling to its
    // place, it keeps its eyes on the fighter.
    face(gap > REACH ? goal : offset);
    // Limits the step to the distance left, so it lands on a near goal and does not overshoot it.
    Vector2 velocity = goal.limit_length(speed * dt) / dt;
    if (terrain_speed) {
        float factor = terrain_speed(here);
        if (std::isfinite(factor)) velocity *= std::max(0.0f, factor);
    }
    // The next position is tested as well, so the slowdown begins on the step that would enter the
    // wire.
    if (wire_contact || wire_at(here + velocity * dt)) velocity *= WIRE_SPEED;
    set_velocity(velocity);
    move_and_slide();

    const Vector2 motion = get_global_position() - here;
    // The walk cycle follows the distance really covered, so a blocked body does not march on the
    // spot. 68 units sideways make one cycle; vertical motion counts 1.65 times.
    walk_phase += Vector2{motion.x, 1.65f * motion.y}.length() / 68.0f;
    walk_phase -= std::floor(walk_phase);
    set_frame(std::min(Frames::WALK_FRAMES - 1, int(walk_phase * float(Frames::WALK_FRAMES))));
}

void Zombie::advance_strike(float dt, Vector2 offset, Node2D* foe) {
    const float before = swing;
    swing += dt;
    // True on the one step that passes 0.44 s, whatever the step length, so a swing strikes at
    // most once. Facing is not updated during a swing, so a fighter can escape by leaving the
    // reach or the front.
    if (before < CONTACT && swing >= CONTACT && offset.length() <= REACH) {
        Vector2 direction = offset.normalized();
        Vector2 forward = unit_at(float(facing) * STEP_ANGLE);
        combat::HitReceiver* receiver = combat::HitReceiver::of(foe);
        if (receiver && forward.dot(direction) >= STRIKE_FACING &&
            ray_clear(get_global_position(), foe->get_global_position(), SOLID_LAYERS | WIRE_LAYER)) {
            // Health is compared around the hit, so one that takes nothing away emits no signal.
            const float health_before = receiver->get_health();
            receiver->receive_hit(STRIKE_SHARE * receiver->get_max_health(), false);
            // The hit may have freed the target; its position was taken before.
            if (receiver->get_health() < health_before)
                struck_player.emit(foe->get_global_position() - Vector2{0.0f, 35.0f}, direction);
        }
    }
    if (swing >= SWING_TIME) {
        swing = -1.0f;
        recovery = RECOVERY;
        set_frame(Frames::WAIT_POSE);
        return;
    }
    // Nine strike poses follow the walk frames: at 0.4 s of 0.8 s the swing shows pose 4 of 0 to
    // 8.
    set_frame(Frames::WALK_FRAMES + std::min(8, int(std::round(swing / SWING_TIME * 8.0f))));
}

// ------------------------------------------------------------------------------------------------
// Steering

Vector2 Zombie::walk_around(Vector2 goal) {
    const Vector2 here = get_global_position();
    // Once in the wire a way around it is pointless, so the route is dropped and the body walks
    // straight on.
    if (wire_contact) {
        wire_waypoints.clear();
    } else if (wire_route_clock <= 0.0f) {
        wire_route_clock = WIRE_ROUTE_INTERVAL;
        wire_waypoints = find_wire_bypass(goal);
    }
    // Waypoints are world positions, while the goal is relative to the body; the first one left
    // replaces the goal.
    while (!wire_waypoints.empty() && here.distance_to(wire_waypoints.front()) < WAYPOINT_REACHED)
        wire_waypoints.erase(wire_waypoints.begin());
    if (!wire_waypoints.empty()) goal = wire_waypoints.front() - here;

    const Vector2 look = goal.limit_length(LOOK);
    if (ray_clear(here, here + look, SOLID_LAYERS)) {
        detour = 0.0f;
        return goal;
    }
    // The last detour that worked is tried first, which keeps the body from flipping between left
    // and right at an obstacle. Zero is skipped, as the straight line has just been found blocked.
    std::array<float, 5> tries = {detour, DETOURS[0], DETOURS[1], DETOURS[2], DETOURS[3]};
    for (float angle : tries) {
        if (angle == 0.0f) continue;
        if (ray_clear(here, here + look.rotated(angle), SOLID_LAYERS)) {
            detour = angle;
            return goal.rotated(angle);
        }
    }
    // With every direction blocked it still pushes towards the goal and leaves the rest to
    // move_and_slide.
    return goal;
}

// Returns one or two world waypoints, or nothing when walking straight on is no worse. The search
// starts only if wire lies within 126 ahead, but routes are measured to the full goal.
std::vector<Vector2> Zombie::find_wire_bypass(Vector2 goal) const {
    PhysicsWorld2D* space = PhysicsWorld2D::of(const_cast<Zombie&>(*this));
    if (!space) return {};
    const Vector2 start = get_global_position();
    const Vector2 finish = start + goal;
    PhysicsRayQueryParameters2D ray;
    ray.from = start;
    ray.to = start + goal.limit_length(WIRE_LOOK);
    ray.collision_mask = WIRE_LAYER;
    ray.exclude = {this};
    std::optional<PhysicsRayResult2D> hit = space->intersect_ray(ray);
    if (!hit || !hit->collider) return {};
    auto* footprint = hit->collider->get_node_as<CollisionPolygon2D>("Footprint");
    if (!footprint) return {};
    const std::vector<Vector2> polygon = battle::PropParts::world_outline(*footprint);
    if (polygon.size() < 3) return {};

    float across = 0.0f;
    for (size_t i = 0; i < polygon.size(); ++i)
        if (std::optional<Vector2> p = crossing(start, finish, polygon[i], polygon[(i + 1) % polygon.size()]))
            across = std::max(across, p->distance_to(hit->position));
    // A goal inside the wire cannot be reached by going around it.
    if (inside(polygon, finish)) return {};
    // The straight way priced in open-ground distance. With a goal 200 away and 40 of wire, (40 +
    // 17) * 0.613 adds about 35, so a bypass must be shorter than about 235.
    float best = goal.length() + (across + WIRE_CLEARANCE) * (1.0f / WIRE_SPEED - 1.0f);

    const std::vector<Vector2> corners = inflate(polygon, WIRE_CLEARANCE);
    std::vector<Vector2> route;
    for (size_t a = 0; a < corners.size(); ++a) {
        if (!open_path(start, corners[a])) continue;
        // When a equals b the middle leg is zero long and open_path accepts it, which gives the
        // one-corner routes. Length is compared before any ray is cast, as the rays cost more.
        for (size_t b = 0; b < corners.size(); ++b) {
            const Vector2 first = corners[a], second = corners[b];
            float distance = start.distance_to(first) + first.distance_to(second) + second.distance_to(finish);
            if (!(distance < best)) continue;
            if (!open_path(first, second) || !open_path(second, finish)) continue;
            best = distance;
            route = a == b ? std::vector<Vector2>{first} : std::vector<Vector2>{first, second};
        }
    }
    return route;
}

std::vector<Vector2> Zombie::inflate(const std::vector<Vector2>& polygon, float by) {
    const size_t n = polygon.size();
    if (n < 3) return {};
    float area = 0.0f;
    for (size_t i = 0; i < n; ++i) area += polygon[i].cross(polygon[(i + 1) % n]);
    if (!(std::abs(area) > 1e-6f)) return {};
    // Outward is to the right of each edge for a polygon wound counter-clockwise in y-down terms.
    const float side = area > 0.0f ? 1.0f : -1.0f;
    auto outward = [&](size_t i) {
        Vector2 e = (polygon[(i + 1) % n] - polygon[i]).normalized();
        return Vector2{e.y, -e.x} * side;
    };
    std::vector<Vector2> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        size_t prev = (i + n - 1) % n;
        Vector2 a = outward(prev), b = outward(i);
        Vector2 bisector = a + b;
        // Half the length of two summed unit normals is the cosine of half the angle between them.
        // At a square corner it is 0.707, so 17 becomes 24 along the diagonal and both edges still
        // move out by 17.
        float cos_half = bisector.length() * 0.5f;
        // Where an edge doubles back the mitre would run off without limit, so the whole outline
        // is given up.
        if (cos_half < 1e-4f) return {};
        out.push_back(polygon[i] + bisector.normalized() * (by / cos_half));
    }
    return out;
}

bool Zombie::open_path(Vector2 from, Vector2 to) const {
    if (from.distance_to(to) < 0.01f) return true;
    return ray_clear(from, to, SOLID_LAYERS | WIRE_LAYER);
}

bool Zombie::ray_clear(Vector2 from, Vector2 to, uint32_t mask) const {
    PhysicsWorld2D* space = PhysicsWorld2D::of(const_cast<Zombie&>(*this));
    if (!space) return true;
    PhysicsRayQueryParameters2D ray;
    ray.from = from;
    ray.to = to;
    ray.collision_mask = mask;
    ray.exclude = {this};
    return !space->intersect_ray(ray).has_value();
}

// Tests the foot circle, not just the point; one result is enough to answer.
bool Zombie::wire_at(Vector2 point) const {
    PhysicsWorld2D* space = PhysicsWorld2D::of(const_cast<Zombie&>(*this));
    if (!space) return false;
    PhysicsShapeQueryParameters2D query;
    query.shape = foot_shape_;
    query.transform = Transform2D(0.0f, point);
    query.collision_mask = WIRE_LAYER;
    query.exclude = {this};
    return !space->intersect_shape(query, 1).empty();
}

Vector2 Zombie::slot_point(Vector2 center, int slot) {
    return center + unit_at(float(slot) * STEP_ANGLE) * STRIKE_RADIUS;
}

int Zombie::choose_strike_slot() const {
    Node2D* foe = get_target();
    SceneTree* tree = get_tree();
    if (!foe || !tree) return -1;
    // Places held by other living zombies on the same target. Nothing is stored about them
    // centrally: each zombie's strike_slot is the reservation.
    std::array<bool, STRIKE_SLOTS> reserved{};
    for (Node* node : tree->get_nodes_in_group(GROUP)) {
        auto* other = dynamic_cast<Zombie*>(node);
        if (!other || other == this || other->downed() || other->target != target) continue;
        if (other->strike_slot >= 0 && other->strike_slot < STRIKE_SLOTS) reserved[size_t(other->strike_slot)] = true;
    }
    const Vector2 center = foe->get_global_position();
    const float bearing = (get_global_position() - center).angle();
    // The nearest eighth of a turn as seen from the fighter: 100 degrees gives 2, and -90 gives
    // -2, which wraps to 6.
    const long preferred = std::lround(bearing * 8.0f / TAU);
    // Tries the nearest place, then its neighbours up to 90 degrees away, so no zombie circles to
    // the far side. If none is free, -1 lets it walk straight at the fighter.
    for (int step : {0, -1, 1, -2, 2}) {
        int slot = wrap8(preferred + step);
        if (reserved[size_t(slot)]) continue;
        // The ray runs on to the outer edge of the feet, 27 + 9 = 36 from the fighter.
        Vector2 reach = center + unit_at(float(slot) * STEP_ANGLE) * (STRIKE_RADIUS + FOOT_RADIUS);
        if (ray_clear(center, reach, SOLID_LAYERS | WIRE_LAYER)) return slot;
    }
    return -1;
}

// ------------------------------------------------------------------------------------------------
// Pose

void Zombie::face(Vector2 direction) {
    if (!(direction.length() > 1.0f)) return;
    const float angle = direction.angle();
    // The facing holds until the bearing is about 32 degrees off, not 22.5, so a target near a
    // boundary does not make the picture flicker. From facing 0, 30 degrees changes nothing and 35
    // gives 1.
    if (std::abs(wrap_angle(angle - float(facing) * STEP_ANGLE)) > PI / 8.0f + FACING_HYSTERESIS)
        facing = wrap8(std::lround(angle * 8.0f / TAU));
}

void Zombie::set_frame(int pose) {
    pose = std::clamp(pose, 0, Frames::PER_DIRECTION - 1);
    if (body) body->set_frame(Frames::index(facing, pose));
    if (pose >= Frames::DEATH_START) place_fall_shadow();
}

// Works from the body's current cell alone, so a replica that was handed a cell gets the same
// shadow as a body that is simulated.
void Zombie::place_fall_shadow() {
    if (!shadow || !body) return;
    const int cell = body->get_frame();
    const int pose = cell % Frames::PER_DIRECTION - Frames::DEATH_START;
    if (pose < 0 || cell >= Frames::USED_CELLS) return;
    const int direction = cell / Frames::PER_DIRECTION;
    const int variant = pose / Frames::DEATH_FRAMES;
    const float phase = float(pose % Frames::DEATH_FRAMES) / 15.0f;
    const float settled = smoothstep(0.16f, 0.94f, phase);
    const float a = float(direction) * STEP_ANGLE;
    Vector2 axis = Vector2{std::cos(a), 2.0f * std::sin(a)}.normalized();
    // Variant 0 falls against the facing direction, variant 2 to its side, and the remaining one
    // along it.
    if (variant == 0) axis = -axis;
    if (variant == 2) axis = {axis.y, -axis.x};
    const Vector2 across{axis.x, axis.y * 0.5f};
    shadow->set_position(Vector2{0.0f, -1.0f} + across * 43.0f * settled);
    shadow->set_rotation(wrap_angle(across.angle()) * settled);
    const Vector2 lying{0.52f + 0.55f * across.length(), 0.65f};
    shadow->set_scale(STANDING_SHADOW + (lying - STANDING_SHADOW) * settled);
}

// ------------------------------------------------------------------------------------------------
// Falling, hits, replicas

void Zombie::fall(float dt) {
    fall_time += dt;
    const float play = float(Frames::PLAY_TIMES[size_t(std::clamp(death_variant, 0, Frames::DEATH_VARIANTS - 1))]);
    const float phase = std::min(fall_time / play, 1.0f);
    // Each variant has its own run of 16 frames; the minimum holds the last one when phase reaches
    // 1.
    set_frame(Frames::DEATH_START + Frames::DEATH_FRAMES * std::clamp(death_variant, 0, Frames::DEATH_VARIANTS - 1) +
              std::min(15, int(phase * 16.0f)));
    // Runs on past the end of the animation: greying starts at 81% of the play time and is
    // complete 0.18 s after it ends.
    const float grey = smoothstep(0.81f, 1.18f, phase + std::max(fall_time - play, 0.0f));
    if (body) body->set_modulate(hit_tint().lerp(FALLEN_GREY, grey));
    // The last half second fades the node's own modulate and not the body's, which carries the
    // tint. At 6.75 s the opacity is 0.5.
    if (fall_time >= CORPSE_TIME - 0.5f) {
        Color own = get_modulate();
        own.a = std::clamp((CORPSE_TIME - fall_time) / 0.5f, 0.0f, 1.0f);
        set_modulate(own);
    }
    if (fall_time >= CORPSE_TIME) queue_free();
}

void Zombie::take_hit(float damage, bool) {
    if (vitals.downed()) return;
    const combat::Health::Hit hit = vitals.take(float(battle::PropParts::whole_hits(damage)));
    if (hit == combat::Health::Hit::IGNORED) return;
    flash = FLASH_TIME;
    queue_redraw();
    const bool lethal = hit == combat::Health::Hit::DOWNED;
    if (lethal) {
        // Ends a swing in progress, so a zombie downed before contact deals no blow.
        swing = -1.0f;
        set_velocity({});
        ObjectId area = aim_target ? aim_target->get_instance_id() : ObjectId();
        // Filters may not change inside the physics engine's step.
        set_deferred_after_physics([this, area] {
            set_collision_layer(0);
            set_collision_mask(0);
            if (auto* a = ObjectDB::get_as<Area2D>(area)) a->set_collision_layer(0);
        });
    }
    wounded.emit(get_global_position() - Vector2{0.0f, 33.0f}, lethal);
}

bool Zombie::is_headshot_trace(Vector2 from, Vector2 to, bool assisted) {
    if (assisted) return random && random->randf() < AUTO_HEADSHOT_CHANCE;
    const Vector2 center = get_global_position() + HEAD_CENTER;
    // Dividing by the radii turns the head's ellipse into a unit circle, and the nearest point of
    // the path is measured against 1. A level shot passing 8 below the centre gives 0.8 and hits;
    // 12 gives 1.2 and misses.
    const Vector2 a = (from - center) / HEAD_RADIUS;
    const Vector2 b = (to - center) / HEAD_RADIUS;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
    const Vector2 d = b - a;
    const float length = d.length_squared();
    // A path of no length is judged by its single point.
    const float t = length > 0.0f ? std::clamp(-a.dot(d) / length, 0.0f, 1.0f) : 0.0f;
    return (a + d * t).length() <= 1.0f;
}

void Zombie::apply_replica(int next_health, int cell, Color tint, float opacity) {
    next_health = std::clamp(next_health, 0, HEALTH);
    // Compared before the new value is stored, or the health bar would never be redrawn.
    const bool changed = next_health != health();
    vitals.set_health(float(next_health));
    vitals.set_downed(next_health == 0);
    if (body) {
        body->set_frame(std::clamp(cell, 0, Frames::CELLS - 1));
        body->set_modulate(tint);
    }
    // Must follow set_frame above, since the shadow is read from the cell.
    if (vitals.downed()) place_fall_shadow();
    Color own = get_modulate();
    own.a = std::clamp(opacity, 0.0f, 1.0f);
    set_modulate(own);
    if (aim_target) aim_target->set_collision_layer(vitals.downed() ? 0 : AIM_LAYER);
    if (changed) queue_redraw();
}

void Zombie::_draw() {
    if (vitals.downed() || health() >= HEALTH) return;
    combat::Rifleman::draw_enemy_health(*this, HEALTH_BAR, vitals);
}

}  // namespace qrv::zombies
