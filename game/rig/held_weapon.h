#pragma once
// The weapon a falling soldier keeps in the near hand: it follows the hand, turned just enough that
// its outline stays above the floor and between the walls of the ragdoll's stage. The extra turn is
// found afresh every step, so the weapon swings back once it is clear.
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/core/transform2d.h"

namespace qrv::rig {

class Bone;

class HeldWeapon {
  public:
    static constexpr float ANGLE_STEP = 3.14159265358979323846f / 36.0f;
    static constexpr int REFINE_HALVINGS = 6;

    // `weapon_grip`: the point of the weapon (weapon-bone space) that sits in the hand; `hand_grip`:
    // the point of the hand (forearm space) that holds it. Captures the weapon's hold at this moment.
    HeldWeapon(Bone& weapon, Bone& hand, Vector2 weapon_grip, Vector2 hand_grip);

    // Places the weapon on the hand, turned clear of the floor and walls of `bounds` (canvas space).
    void follow(const Rect2& bounds);
    // The extra turn (radians) the last follow chose.
    float extra_angle() const { return extra_; }

    Vector2 weapon_grip;
    Vector2 hand_grip;
    Transform2D held_pose;
    // The convex outline of the weapon picture, relative to weapon_grip, in weapon-bone space.
    std::vector<Vector2> outline;

    struct Penetration {
        float floor = 0;
        float wall = 0;
        bool clear() const { return floor <= 0 && wall <= 0; }
    };
    // How far the outline, turned by `angle` about the pivot from the basis `pose`, reaches below the
    // floor and beyond a wall.
    Penetration penetration(const Transform2D& pose, Vector2 pivot, float angle, const Rect2& bounds) const;
    // The extra turn the search picks for that pose.
    float find_angle(const Transform2D& pose, Vector2 pivot, const Rect2& bounds) const;

  private:
    ObjectId weapon_;
    ObjectId hand_;
    float extra_ = 0;
};

}  // namespace qrv::rig
