#pragma once
// Moves one arm of a posed rig so that its hand point lands exactly on a target, and puts it back.
// The upper arm keeps its length; the forearm stretches or shrinks to close what is left, so the
// hand always arrives. Everything is captured at construction, at the rig's current pose: an
// ArmPose is valid until the rig is posed or moved again.
#include "engine/core/object_db.h"
#include "engine/core/transform2d.h"
#include "engine/core/vector2.h"

namespace qrv::rig {

class Bone;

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
    // The parts a node keeps its transform in, so restoring gives back the very same numbers.
    struct LocalParts {
        Vector2 position;
        float rotation = 0;
        Vector2 scale{1, 1};
        float skew = 0;
    };
    static LocalParts parts_of(const Bone& bone);
    static void put_back(Bone& bone, const LocalParts& parts);

    LocalParts upper_parts_;
    LocalParts lower_parts_;
    ObjectId shoulder_;
    ObjectId forearm_;
};

}  // namespace qrv::rig
