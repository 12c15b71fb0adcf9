/*
 * Chooses a hold for a weapon and overwrites the arm and weapon bones to match it. apply mixes a
 * hand table by how far the soldier is kneeling or prone, places each arm backwards from its hand,
 * and sets the weapon last so that its grip lies on the near hand. Bare hands and the cup branch
 * off to apply_relaxed, which swings the arms for a run or uses the same hand placement. Positions
 * and angles are worked out in rig space and converted when they are written to the bones.
 */
#include "game/rig/weapon_stance.h"

#include <algorithm>
#include <cmath>

#include "game/rig/attachment.h"
#include "game/rig/catalog.h"
#include "game/rig/manual.h"
#include "game/rig/rig.h"
#include "game/rig/stances.h"

namespace qrv::rig {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;
constexpr float TAU = 6.28318530717958647692f;

float mix(float a, float b, float w) {
    return a + (b - a) * w;
}

// Writes a rig-space frame onto a bone.
void set_rig_frame(Rig& rig, Joint j, const Transform2D& frame) {
    if (Bone* bone = rig.joint(j)) bone->set_global_transform(rig.get_global_transform() * frame);
}

}  // namespace

// The named ids are tested before the anchors, so the two hip guns never reach the anchor tests.
// After that the default anchors decide: no muzzle is a throwable, a muzzle without a support
// point is a sidearm, and both make a rifle. An id with an empty profile has no anchors and so
// ends as a throwable.
WeaponStance::Hold WeaponStance::for_weapon(std::string_view id) {
    if (id == "unarmed") return UNARMED;
    if (id == "tea") return CUP;
    if (id == "lewis" || id == "mg08") return HIP;
    WeaponView view = Attachment::profile(id);
    AnchorPoints defaults = view.empty() ? AnchorPoints() : Catalog::default_points(view);
    if (!defaults.has("muzzle")) return THROWABLE;
    if (!defaults.has("support")) return SIDEARM;
    return RIFLE;
}

float WeaponStance::stance_weight(std::string_view clip_id, std::string_view art_matched_id,
                                  std::string_view transition_id, float progress) {
    if (clip_id == art_matched_id) return 1.0f;
    // A progress that is not finite counts as the start of the transition, so no NaN gets into the
    // blended pose.
    if (clip_id == transition_id) return std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
    return 0.0f;
}

WeaponStance::HandPose WeaponStance::blend_pose(const std::array<HandPose, 3>& t, float crouch, float prone) {
    // Prone is applied to the result of the crouch mix, so at prone 1 the crouch weight no longer
    // matters. In the sidearm table, crouch 0.5 takes the near angle from -14 to -12, and prone
    // 0.5 then takes it halfway to -30, which is -21.
    HandPose crouched{
        t[0].near_offset.lerp(t[1].near_offset, crouch), mix(t[0].near_angle, t[1].near_angle, crouch),
        t[0].far_offset.lerp(t[1].far_offset, crouch), mix(t[0].far_angle, t[1].far_angle, crouch)};
    return {crouched.near_offset.lerp(t[2].near_offset, prone),
            mix(crouched.near_angle, t[2].near_angle, prone),
            crouched.far_offset.lerp(t[2].far_offset, prone), mix(crouched.far_angle, t[2].far_angle, prone)};
}

void WeaponStance::place_hand(Rig& rig, Joint upper, Joint lower, Vector2 hand, Vector2 wrist,
                              float direction) {
    Bone* lower_bone = rig.joint(lower);
    if (!rig.joint(upper) || !lower_bone || !hand.is_finite() || !std::isfinite(direction)) return;
    const float a = direction * DEG;
    // Solved backwards from the hand: the wrist point, turned with the forearm, is subtracted to
    // find where the elbow must lie.
    const Vector2 elbow = hand - wrist.rotated(a);
    const Vector2 shoulder = rig.rig_transform(upper).origin;
    // The rest direction toward the elbow is taken off because a bone at zero turn already points
    // that way. With a rest offset at 90 degrees and an elbow wanted at 120, the upper arm turns
    // by 30.
    const float upper_turn = (elbow - shoulder).angle() - lower_bone->rest_offset().angle();
    set_rig_frame(rig, upper, Transform2D(upper_turn, shoulder));
    // Written after the upper arm and as a complete frame, so the upper arm's turn cannot carry
    // the forearm off its elbow.
    set_rig_frame(rig, lower, Transform2D(a, elbow));
}

void WeaponStance::swing_arm(Rig& rig, Joint upper, Joint lower, float forward, Vector2 shoulder_directions,
                             Vector2 forearm_directions) {
    Bone* upper_bone = rig.joint(upper);
    Bone* lower_bone = rig.joint(lower);
    if (!upper_bone || !lower_bone || !std::isfinite(forward)) return;
    const float rig_turn = rig.get_global_rotation();
    const float upper_direction = mix(shoulder_directions.x, shoulder_directions.y, forward) * DEG;
    const float lower_direction = mix(forearm_directions.x, forearm_directions.y, forward) * DEG;
    upper_bone->set_global_rotation(rig_turn + upper_direction - lower_bone->rest_offset().angle());
    lower_bone->set_position(lower_bone->rest_offset());
    lower_bone->set_global_rotation(rig_turn + lower_direction);
}

void WeaponStance::apply(Rig& rig, Hold hold, std::string_view clip_id, float progress) {
    if (!rig.is_assembled()) return;
    if (hold == UNARMED || hold == CUP) {
        apply_relaxed(rig, hold == CUP, clip_id, progress);
        return;
    }
    const float clip_turn = rig.rig_transform(WEAPON).get_rotation() / DEG;
    // The weapon keeps 24 percent of the clip's turn: 10 degrees become 2.4, while 30 would give
    // 7.2 and stop at 5. The turn is read before any bone is written.
    const float tilt = std::clamp(clip_turn * 0.24f, -10.0f, 5.0f) * DEG;
    const float crouch = stance_weight(clip_id, "qrv_fire_kneeling", "kneel", progress);
    const float prone = stance_weight(clip_id, "qrv_fire_prone", "prone", progress);
    const HandPose pose = blend_pose(hold == HIP ? HIP_POSES : SIDEARM_POSES, crouch, prone);

    const Vector2 near_hand = rig.rig_transform(ARM).origin + pose.near_offset;
    place_hand(rig, ARM, FOREARM, near_hand, Stances::TRIGGER_WRIST, pose.near_angle);
    const Vector2 far_hand = hold == HIP ? near_hand + HIP_SUPPORT.rotated(tilt)
                                         : rig.rig_transform(REAR_ARM).origin + pose.far_offset;
    place_hand(rig, REAR_ARM, REAR_FOREARM, far_hand, Stances::SUPPORT_WRIST, pose.far_angle);
    // The turned grip is subtracted from the hand, so the grip stays on the near hand at any tilt.
    set_rig_frame(rig, WEAPON, Transform2D(tilt, near_hand - Manual::RIFLE_GRIP.rotated(tilt)));
}

void WeaponStance::apply_relaxed(Rig& rig, bool cup, std::string_view clip_id, float progress) {
    if (!rig.is_assembled()) return;
    if (!std::isfinite(progress)) progress = 0.0f;
    const bool running = clip_id == "run";
    if (!cup && running) {
        // One full swing per clip: s is 0 at progress 0, 1 at 0.5 and 0 again at 1. The rear arm
        // gets 1 - s and so swings opposite.
        const float s = (1.0f - std::cos(TAU * progress)) * 0.5f;
        swing_arm(rig, ARM, FOREARM, s, {134, 69}, {87, -60});
        swing_arm(rig, REAR_ARM, REAR_FOREARM, 1.0f - s, {127, 68}, {103, -55});
        return;
    }
    // An empty-handed run has returned above, so w differs from 0 only for a run with the cup. At
    // progress 0.25 it is 1: the far hand reaches (-6, 12.2) with its forearm at 109 degrees,
    // while the cup hand only shifts from (12, 10) to (12, 9.3).
    const float w = running ? std::sin(TAU * progress) : 0.0f;
    const float prone = stance_weight(clip_id, "qrv_fire_prone", "prone", progress);
    Vector2 near_reach{1 + 5.5f * w, 15 - 2 * std::fabs(w)};
    float near_angle = 74 - 27 * w;
    Vector2 far_reach{-1 - 5 * w, 14 - 1.8f * std::fabs(w)};
    if (cup) {
        near_reach = {12, 10 - 0.7f * w};
        near_angle = 32;
    }
    near_reach = near_reach.lerp({13, 8}, prone);
    far_reach = far_reach.lerp({11, 6}, prone);
    const Vector2 near_hand = rig.rig_transform(ARM).origin + near_reach;
    place_hand(rig, ARM, FOREARM, near_hand, Stances::TRIGGER_WRIST, mix(near_angle, 20, prone));
    const Vector2 far_hand = rig.rig_transform(REAR_ARM).origin + far_reach;
    place_hand(rig, REAR_ARM, REAR_FOREARM, far_hand, Stances::SUPPORT_WRIST, mix(81 + 28 * w, 18, prone));
    if (cup) set_rig_frame(rig, WEAPON, Transform2D::translation(near_hand - Manual::RIFLE_GRIP));
}

}  // namespace qrv::rig
