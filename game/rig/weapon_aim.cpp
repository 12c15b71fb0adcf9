/*
 * Measures how the hands hold the weapon once, then turns the weapon rigidly about a pivot and
 * sends the arms after it. The constructor stores both wrist points in the weapon's own frame,
 * desired_offset turns a target into an angle, and apply poses the bone and arms from that angle.
 * Each apply starts from the captured base pose, so angles replace one another and do not add up.
 */
#include "game/rig/weapon_aim.h"

#include <algorithm>
#include <cmath>

#include "engine/render/sprite2d.h"
#include "game/rig/attachment.h"
#include "game/rig/bone.h"
#include "game/rig/rig.h"
#include "game/rig/stances.h"

namespace qrv::rig {

namespace {
constexpr float ZERO_TURN = 1e-6f;
}

float WeaponAim::smoothstep(float a, float b, float x) {
    // Equal edges make a plain step at a, which also avoids dividing by zero.
    if (b == a) return x < a ? 0.0f : 1.0f;
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

WeaponAim::WeaponAim(Rig& rig, AnchorPoints anchors, bool lock, bool shouldered)
    : points(std::move(anchors)),
      right_wrist(Stances::TRIGGER_WRIST),
      left_wrist(Stances::SUPPORT_WRIST),
      tracking_locked(lock) {
    Bone* bone = rig.joint(WEAPON);
    // Without a weapon bone both arm solvers stay empty, apply does nothing and point works from
    // base_pose.
    if (!bone) return;
    weapon_ = bone->get_instance_id();
    base_pose = bone->get_global_transform();
    base_local_ = bone->local_parts();
    Bone* arm = rig.joint(ARM);
    Bone* forearm = rig.joint(FOREARM);
    Bone* rear_arm = rig.joint(REAR_ARM);
    Bone* rear_forearm = rig.joint(REAR_FOREARM);
    right_.emplace(arm, forearm, right_wrist);
    left_.emplace(rear_arm, rear_forearm, left_wrist);
    const Transform2D to_weapon = base_pose.affine_inverse();
    right_target = to_weapon.xform(forearm->get_global_transform().xform(right_wrist));
    left_target = to_weapon.xform(rear_forearm->get_global_transform().xform(left_wrist));
    // A quarter of the way from the right wrist to the left: wrists at (0, 0) and (12, -4) give a
    // pivot at (3, -1).
    turn_center = right_target + (left_target - right_target) * 0.25f;
    if (shouldered) {
        if (Sprite2D* picture = Attachment::weapon_sprite(rig)) {
            // The butt of a rifle drawn pointing forward: just inside the picture's top-left corner.
            const Vector2 corner = picture->get_rect().position + Vector2(2, 5);
            turn_center = picture->get_transform().xform(corner);
        }
    }
}

Bone* WeaponAim::weapon() const {
    return ObjectDB::get_as<Bone>(weapon_);
}

// The angle is measured from the horizontal through the right wrist, and a target level with or
// behind that wrist gives 0. A target 10 degrees off with a limit of 5 degrees leaves 7 past the
// dead zone, clamped to 5; only 6 pixels ahead, the fade halves that to 2.5.
float WeaponAim::desired_offset(Vector2 target, float limit) const {
    if (tracking_locked || !target.is_finite() || !std::isfinite(limit)) return 0.0f;
    const Vector2 direction = target - base_pose.xform(right_target);
    if (direction.x <= 0.0f) return 0.0f;
    const float a = std::atan2(direction.y, direction.x);
    const float offset = std::copysign(std::clamp(std::fabs(a) - DEAD_ZONE, 0.0f, std::max(limit, 0.0f)), a);
    return offset * smoothstep(0.0f, FADE_IN, direction.x);
}

void WeaponAim::apply(float angle) {
    Bone* bone = weapon();
    if (!bone) return;
    if (tracking_locked || !std::isfinite(angle) || std::fabs(angle) < ZERO_TURN) {
        if (right_) right_->restore();
        if (left_) left_->restore();
        bone->set_local_parts(base_local_);
        return;
    }
    // Turned about the pivot: the pivot stays where the base pose had it.
    const Vector2 pivot = base_pose.xform(turn_center);
    Transform2D pose = base_pose.rotated(angle);
    pose.origin = pivot - pose.basis_xform(turn_center);
    if (right_) right_->reach(pose.xform(right_target));
    // A weapon without a support anchor leaves the left arm as it is; only the right hand follows
    // the turn.
    if (left_ && points.has("support")) left_->reach(pose.xform(left_target));
    bone->set_global_transform(pose);
}

Vector2 WeaponAim::point(std::string_view id) const {
    Bone* bone = weapon();
    const Transform2D pose = bone ? bone->get_global_transform() : base_pose;
    std::optional<Vector2> p = points.get(id);
    if (!p) p = points.get("grip");
    return pose.xform(p.value_or(Vector2()));
}

}  // namespace qrv::rig
