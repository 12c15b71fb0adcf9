/*
 * Runs the gun's cycle of searching, warning, firing and reloading, and draws the cone that shows
 * it. `burst_left` holds the phase: zero is idle or reloading, the full `burst_size` is the
 * wind-up, and anything between is a burst under way. `fire_delay` is the one timer for all of
 * these waits. `tick` moves the cycle on, while `apply_row` writes the same fields from a peer's
 * row, so `_draw` and `warning_progress` work alike for both.
 */
#include "game/battle/machine_gun.h"

#include <algorithm>
#include <cmath>

#include "engine/core/color.h"
#include "engine/physics/collision_object2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/gun_effects.h"
#include "game/combat/hit_receiver.h"
#include "game/rig/rig_pictures.h"

namespace qrv::battle {

namespace {

bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

float smooth(float from, float to, float x) {
    // Without a real span this is a plain step, which avoids dividing by zero when the warning
    // time is 0.
    if (!(to > from)) return x >= to ? 1.0f : 0.0f;
    float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The shortest signed turn from one angle to another, in -pi..pi.
float turn_between(float from, float to) {
    // From 3.0 to -3.0 the plain difference is -6.0, but the remainder gives 0.283, the short way
    // across pi.
    return std::remainder(to - from, 2.0f * std::numbers::pi_v<float>);
}

}  // namespace

MachineGun::MachineGun() { set_name("MachineGun"); }

void MachineGun::join_battle(combat::GunEffects* gun_effects) {
    effects = gun_effects;
    if (gun_effects) random_.set_seed(gun_effects->next_unit_seed());
}

// The cone's apex depends on the global position, so it is placed anew on each entry into the
// tree.
void MachineGun::_enter_tree() { zone_origin = get_global_position() + Vector2::from_angle(aim_angle) * zone_offset; }

void MachineGun::tick(float delta) {
    // `fire_round` uses `effects` without a check of its own, so this test must stay ahead of it.
    if (!effects || !std::isfinite(delta) || delta < 0.0f) return;
    fire_delay -= delta;
    if (burst_left == 0) {
        // With the same tolerance as the burst's own wait: steps of 1/60 s leave float residue.
        if (fire_delay > 0.00001f) return;
        Node2D* target = search_target();
        if (!target) return;
        // Kept as an id rather than a pointer, so a target freed during the wind-up is looked up
        // as null.
        warning_target = target->get_instance_id();
        if (!fixed_sector) {
            Vector2 offset = target->get_global_position() - get_global_position();
            // A target on the gun itself gives no direction: keep the cone where it points.
            if (offset.length_squared() > 0.0f) warning_angle = offset.angle();
        }
        // The cone jumps straight to the target here; only the later tracking is limited by
        // TURN_SPEED.
        set_zone_angle(warning_angle);
        spread_side = random_.randf() < 0.5f ? -1.0f : 1.0f;
        burst_left = burst_size;
        fire_delay = warning_seconds;
        queue_redraw();
        return;
    }
    if (fire_delay > 0.00001f) {
        // Between rounds the cone stays locked. It turns only during the wind-up.
        if (burst_left != burst_size) return;
        if (!fixed_sector) {
            auto* target = dynamic_cast<Node2D*>(ObjectDB::get(warning_target));
            combat::HitReceiver* receiver = target ? combat::HitReceiver::of(target) : nullptr;
            // When the target is lost, downed or hidden, `warning_angle` keeps its last bearing
            // and the burst still goes there.
            if (target && !(receiver && receiver->is_downed()) && can_see(target->get_global_position(), target)) {
                Vector2 offset = target->get_global_position() - get_global_position();
                if (offset.length_squared() > 0.0f) warning_angle = offset.angle();
            }
        }
        // At 0.4 radians a second, a wind-up of 0.82 s can turn the cone by about 0.33 radians, so
        // a quick target can leave it.
        float turn = std::clamp(turn_between(aim_angle, warning_angle), -TURN_SPEED * delta, TURN_SPEED * delta);
        set_zone_angle(aim_angle + turn);
        queue_redraw();
        return;
    }
    warning_target = ObjectId();
    fire_round();
    burst_left -= 1;
    fired.emit();
    queue_redraw();
    // Adding the cadence carries the overshoot forward: a round fired 0.03 s late leaves 0.09 s
    // until the next, so the burst keeps its pace. The reload starts afresh instead.
    if (burst_left > 0)
        fire_delay += CADENCE;
    else
        fire_delay = reload_seconds;
}

// `fire_delay` is left alone, so a gun cancelled with 0.5 s to wait still serves that time before
// it searches again.
void MachineGun::cancel() {
    burst_left = 0;
    warning_target = ObjectId();
    queue_redraw();
}

void MachineGun::set_zone_angle(float angle) {
    if (!std::isfinite(angle)) return;
    aim_angle = angle;
    zone_origin = get_global_position() + Vector2::from_angle(angle) * zone_offset;
    float c = std::cos(angle);
    // Within about 3 degrees of straight up or down the old side is kept, so the muzzle does not
    // flip back and forth.
    if (std::fabs(c) > 0.05f) facing = c > 0.0f ? 1.0f : -1.0f;
}

float MachineGun::warning_progress() const {
    if (burst_left <= 0) return 0.0f;
    if (burst_left < burst_size) return 1.0f;
    return smooth(0.0f, warning_seconds, warning_seconds - fire_delay);
}

bool MachineGun::apply_row(int row_burst_left, float row_fire_delay, float row_aim_angle, Vector2 row_zone_origin) {
    // All values are checked before the first is written, so a refused row leaves the gun
    // untouched.
    if (!std::isfinite(row_fire_delay) || !std::isfinite(row_aim_angle) || !finite(row_zone_origin)) return false;
    // The inner `max` keeps the upper bound from falling below the lower one, which `std::clamp`
    // does not allow.
    burst_left = std::clamp(row_burst_left, 0, std::max(burst_size, 0));
    fire_delay = std::clamp(row_fire_delay, -60.0f, 60.0f);
    aim_angle = row_aim_angle;
    zone_origin = row_zone_origin;
    float c = std::cos(aim_angle);
    if (std::fabs(c) > 0.05f) facing = c > 0.0f ? 1.0f : -1.0f;
    queue_redraw();
    return true;
}

bool MachineGun::can_see(Vector2 point, const Node* target) {
    Vector2 from = get_global_position();
    // Measured from the gun, not the apex: 24 + 255 = 279 reaches the cone's far edge along its
    // middle.
    float limit = zone_offset + reach;
    // Written as a negated test so that a NaN distance counts as out of sight.
    if (!(from.distance_squared_to(point) <= limit * limit)) return false;
    PhysicsWorld2D* space = PhysicsWorld2D::of(*this);
    if (!space) return true;
    PhysicsRayQueryParameters2D ray;
    ray.from = from;
    ray.to = point;
    ray.collision_mask = WALL_LAYER;
    // A gun standing inside a wall shape is blocked by it, which is why the owner's bodies have to
    // be excluded below.
    ray.hit_from_inside = true;
    // The owner's own bodies (a crew's, the tank's hull around its gun) never hide a target.
    if (Node* owner = get_parent()) {
        if (auto* body = dynamic_cast<CollisionObject2D*>(owner)) ray.exclude.push_back(body);
        if (auto* hull = owner->get_node_as<CollisionObject2D>("Footprint")) ray.exclude.push_back(hull);
    }
    auto hit = space->intersect_ray(ray);
    if (!hit) return true;
    // The target's own body standing on the wall layer does not hide it.
    Object* owner = ObjectDB::get(hit->collider_id);
    return target && owner == target;
}

Node2D* MachineGun::search_target() {
    SceneTree* tree = get_tree();
    if (!tree) return nullptr;
    Vector2 from = get_global_position();
    Node2D* best = nullptr;
    float best_d2 = 0.0f;
    for (Node* node : tree->get_nodes_in_group(target_group)) {
        auto* candidate = dynamic_cast<Node2D*>(node);
        // A hidden actor is never a target.
        if (!candidate || !candidate->is_visible_in_tree()) continue;
        combat::HitReceiver* receiver = combat::HitReceiver::of(candidate);
        if (receiver && receiver->is_downed()) continue;
        // A negative team switches this test off, and a candidate without a receiver is not
        // filtered by team.
        if (team >= 0 && receiver && receiver->get_team() == team) continue;
        Vector2 at = candidate->get_global_position();
        if (!finite(at)) continue;
        if (fixed_sector && std::fabs(turn_between(warning_angle, (at - from).angle())) > half_angle) continue;
        float d2 = from.distance_squared_to(at);
        // The cheap distance test comes before the ray, so sight is checked only for candidates
        // nearer than the best so far. On a tie the earlier one stays.
        if (best && !(d2 < best_d2)) continue;
        if (!can_see(at, candidate)) continue;
        best = candidate;
        best_d2 = d2;
    }
    return best;
}

void MachineGun::fire_round() {
    Transform2D xf = get_global_transform();
    Vector2 mouth = xf.xform({muzzle.x * facing, muzzle.y});
    // `tick` lowers `burst_left` after this call, so the step runs from 0 for the first round to 1
    // for the last. The `max` covers a burst of a single round.
    float step = float(burst_size - burst_left) / float(std::max(burst_size - 1, 1));
    // The first round strays by 0 to 0.07 of the half angle and the last by 0.67 to 0.97, so the
    // fire widens yet stays inside the drawn cone.
    float offset = random_.randf_range(0.67f * step, 0.07f + 0.9f * step) * half_angle;
    Vector2 direction = Vector2::from_angle(aim_angle + offset * spread_side);
    // Rounds alternate sides; only the first side is drawn at random.
    spread_side = -spread_side;
    TextureRef flash;
    if (is_inside_tree())
        if (rig::RigPictures* pictures = rig::RigPictures::of(*this)) flash = pictures->texture(FLASH);
    // The round leaves from the muzzle, but its line on the ground runs from the cone's apex, so
    // it matches the warning shown.
    effects->emit_machine_gun_round(mouth, zone_origin, zone_origin + direction * reach, report, flash, team,
                                    round_damage);
    effects->eject_casing(xf.xform({casing_point.x * facing, casing_point.y}), {facing, 0.0f}, casing_height);
}

float MachineGun::screen_width(float width, float global_x_scale) {
    float magnitude = std::fabs(global_x_scale);
    if (!std::isfinite(magnitude) || magnitude < 1e-6f) return 0.0f;
    return width / magnitude;
}

std::array<Vector2, MachineGun::ARC_STEPS + 1> MachineGun::arc(float radius) const {
    std::array<Vector2, ARC_STEPS + 1> points;
    Transform2D to_local = get_global_transform().affine_inverse();
    for (int i = 0; i <= ARC_STEPS; ++i) {
        float a = aim_angle - half_angle + 2.0f * half_angle * float(i) / float(ARC_STEPS);
        // Worked out in the world and then brought into local space, so a scaled or mirrored gun
        // still shows the true area.
        points[i] = to_local.xform(zone_origin + Vector2::from_angle(a) * radius);
    }
    return points;
}

void MachineGun::_draw() {
    if (burst_left <= 0) return;
    float x_scale = get_global_transform().x.length();
    // A collapsed x scale has no usable inverse, so this must return before the apex is computed.
    if (screen_width(1.0f, x_scale) <= 0.0f) return;
    Vector2 apex = get_global_transform().affine_inverse().xform(zone_origin);
    auto fan = [&](float radius) {
        std::vector<Vector2> points{apex};
        for (Vector2 p : arc(radius)) points.push_back(p);
        return points;
    };
    std::vector<Vector2> whole = fan(reach);
    draw_colored_polygon(whole, Color(0.98f, 0.6f, 0.22f, 0.035f));
    float progress = warning_progress();
    bool winding = burst_left == burst_size;
    if (progress > 0.005f) {
        // The lit part grows outward from the apex: at half progress it reaches 127.5 of 255. Once
        // firing starts it fills the whole cone and the bright edge is dropped.
        std::vector<Vector2> lit = fan(reach * progress);
        draw_colored_polygon(lit, winding ? Color(0.99f, 0.72f, 0.28f, 0.14f) : Color(0.97f, 0.6f, 0.2f, 0.1f));
        if (winding) {
            auto edge = arc(reach * progress);
            draw_polyline(edge, Color(1.0f, 0.72f, 0.33f, 0.14f), screen_width(3.5f, x_scale), true);
            draw_polyline(edge, Color(1.0f, 0.85f, 0.52f, 0.48f), screen_width(1.35f, x_scale), true);
        }
    }
    // Repeating the apex closes the outline, which is drawn as an open line.
    whole.push_back(apex);
    draw_polyline(whole, Color(1.0f, 0.7f, 0.32f, 0.13f), screen_width(2.75f, x_scale), true);
    draw_polyline(whole, Color(1.0f, 0.77f, 0.4f, 0.48f), screen_width(1.15f, x_scale), true);
}

}  // namespace qrv::battle
