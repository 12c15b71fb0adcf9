#pragma once
// Turns the weapon of a freshly posed rig by a small angle toward a target while both hands stay on
// it, and tells where the weapon's anchor points are. Everything is captured at construction, at the
// rig's current pose: a WeaponAim is valid until the rig is posed again. Canvas space is the space of
// the rig's global transforms (the offscreen canvas the rig art draws into).
#include <optional>
#include <string_view>

#include "engine/core/object_db.h"
#include "engine/core/transform2d.h"
#include "game/rig/anchor_points.h"
#include "game/rig/arm_pose.h"
#include "game/rig/bone.h"

namespace qrv::rig {

class Rig;

class WeaponAim {
  public:
    // The part of the angle to the target that is ignored.
    static constexpr float DEAD_ZONE = 3.0f * 3.14159265358979323846f / 180.0f;
    // The turn fades in over this many pixels in front of the near hand.
    static constexpr float FADE_IN = 12.0f;

    // `shouldered` pivots a rifle about its butt instead of between the hands.
    WeaponAim(Rig& rig, AnchorPoints points, bool lock, bool shouldered);

    // The turn (radians) that points the weapon at the target (canvas space), within the limit.
    float desired_offset(Vector2 target, float limit) const;
    // Turns the weapon by that angle from its base pose (both hands following), or restores the base
    // pose exactly for 0 or while tracking is locked.
    void apply(float angle);
    // The anchor of that kind on the weapon as it is posed now, in canvas space; a kind the weapon
    // lacks gives the grip, and a weapon without a grip its bone's origin.
    Vector2 point(std::string_view id) const;

    bool is_tracking_locked() const { return tracking_locked; }
    // 3t^2 - 2t^3 with t = (x - a) / (b - a) clamped to 0..1.
    static float smoothstep(float a, float b, float x);

    Transform2D base_pose;
    AnchorPoints points;
    Vector2 right_wrist;
    Vector2 left_wrist;
    Vector2 right_target;
    Vector2 left_target;
    Vector2 turn_center;
    bool tracking_locked = false;

  private:
    Bone* weapon() const;

    ObjectId weapon_;
    Bone::LocalParts base_local_;
    std::optional<ArmPose> right_;
    std::optional<ArmPose> left_;
};

}  // namespace qrv::rig
