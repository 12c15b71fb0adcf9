#pragma once
// Moves one arm of a posed rig so that its hand point lands exactly on a target, and puts it back.
// The upper arm keeps its length; the forearm stretches or shrinks to close what is left, so the
// hand always arrives. Everything is captured at construction, at the rig's current pose: an
// ArmPose is valid until the rig is posed or moved again.
#include "engine/core/object_db.h"
#include "engine/core/transform2d.h"
#include "engine/core/vector2.h"
#include "game/rig/bone.h"

namespace qrv::rig {

class ArmPose {
  public:
    ArmPose(Bone* shoulder, Bone* forearm, Vector2 wrist);

    // Poses both bones so the hand lies on the target (a world point).
    void reach(Vector2 target);
    // Both bones back to their captured parent-relative frames.
    void restore();

    Bone* shoulder() const;
    Bone* forearm() const;

    Transform2D upper;        // world frame of the upper arm
    Transform2D lower;        // world frame of the forearm
    Transform2D upper_local;  // frames relative to the parents, for restore
    Transform2D lower_local;
    Vector2 upper_segment;  // shoulder pivot to elbow pivot, world
    Vector2 lower_segment;  // elbow to hand, world
    Vector2 wrist;          // the hand point in forearm space
    int bend = 1;           // the side of the shoulder-to-hand line the elbow lies on

  private:
    Bone::LocalParts upper_parts_;
    Bone::LocalParts lower_parts_;
    ObjectId shoulder_;
    ObjectId forearm_;
};

}  // namespace qrv::rig
