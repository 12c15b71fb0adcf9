/*
 * Bends a two-bone arm so its hand point meets a world target, using the frames captured by the
 * constructor rather than the bones' present ones. Each reach() therefore starts from the same
 * pose, and repeated calls do not add up. Bones are held by instance id and looked up again on
 * every call, so a bone that no longer resolves turns reach() and restore() into no-ops.
 */
#include "game/rig/arm_pose.h"

#include <algorithm>
#include <cmath>

#include "game/rig/bone.h"

namespace qrv::rig {

ArmPose::ArmPose(Bone* shoulder, Bone* forearm, Vector2 wrist_point) : wrist(wrist_point) {
    if (shoulder) shoulder_ = shoulder->get_instance_id();
    if (forearm) forearm_ = forearm->get_instance_id();
    // With either bone missing the frames stay at their defaults; reach() and restore() need both
    // bones, so neither uses them.
    if (!shoulder || !forearm) return;
    upper = shoulder->get_global_transform();
    lower = forearm->get_global_transform();
    upper_local = shoulder->get_transform();
    lower_local = forearm->get_transform();
    upper_parts_ = shoulder->local_parts();
    lower_parts_ = forearm->local_parts();
    upper_segment = lower.origin - upper.origin;
    lower_segment = lower.basis_xform(wrist);
    // The sign matches `normal` in reach(): positive puts the elbow on the +normal side, so the
    // arm keeps bending the way it was posed.
    float side = (upper_segment + lower_segment).cross(upper_segment);
    bend = side < 0.0f ? -1 : 1;
}

Bone* ArmPose::shoulder() const {
    return ObjectDB::get_as<Bone>(shoulder_);
}

Bone* ArmPose::forearm() const {
    return ObjectDB::get_as<Bone>(forearm_);
}

void ArmPose::restore() {
    Bone* s = shoulder();
    Bone* f = forearm();
    if (!s || !f) return;
    s->set_local_parts(upper_parts_);
    f->set_local_parts(lower_parts_);
}

void ArmPose::reach(Vector2 target) {
    Bone* s = shoulder();
    Bone* f = forearm();
    if (!s || !f || !target.is_finite()) return;
    const Vector2 shoulder_pivot = upper.origin;
    const Vector2 hand = lower.origin + lower_segment;
    // Within 0.001 units of the captured hand the captured pose is the answer; it is restored
    // because an earlier reach() may have moved the bones.
    if (hand.distance_squared_to(target) < 0.000001f) {
        restore();
        return;
    }
    const Vector2 line = target - shoulder_pivot;
    const float d = std::max(line.length(), 0.01f);
    const float a = std::max(upper_segment.length(), 0.01f);
    // The forearm length is forced into what a triangle allows. With a = 10, b = 8, d = 25 it
    // becomes 15.001. The 0.01 floors on a and d keep the lower bound below the upper one, as
    // std::clamp requires.
    const float b = std::clamp(lower_segment.length(), std::fabs(d - a) + 0.001f, d + a);
    // Law of cosines: a = 10, b = 8, d = 12 gives along = 7.5 and side = 6.61.
    const float along = (a * a - b * b + d * d) / (2.0f * d);
    const float side = std::sqrt(std::max(0.0f, a * a - along * along));
    const Vector2 axis = line.length_squared() > 0.0f ? line.normalized() : Vector2(1, 0);
    const Vector2 normal{-axis.y, axis.x};
    const Vector2 elbow = shoulder_pivot + axis * along + normal * (side * float(bend));

    // The upper arm turns about the shoulder, keeping its scale.
    const float upper_turn = upper_segment.angle_to(elbow - shoulder_pivot);
    Transform2D new_upper = upper.rotated(upper_turn);
    new_upper.origin = shoulder_pivot;
    // The forearm turns onto the target and stretches to reach it.
    const Vector2 reach_vector = target - elbow;
    const float lower_turn = lower_segment.angle_to(reach_vector);
    const float stretch = reach_vector.length() / std::max(lower_segment.length(), 0.01f);
    Transform2D new_lower = lower.rotated(lower_turn);
    new_lower.x *= stretch;
    new_lower.y *= stretch;
    new_lower.origin = elbow;
    // Shoulder first: a forearm parented under it would be carried off its target by a later
    // shoulder move.
    s->set_global_transform(new_upper);
    f->set_global_transform(new_lower);
}

}  // namespace qrv::rig
