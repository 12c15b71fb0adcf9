#pragma once
// Builds rig clips from clip keys and writes a clip's pose at any time onto a rig's bones.
#include <vector>

#include "engine/core/vector2.h"
#include "game/rig/clip_key.h"
#include "game/rig/joint.h"
#include "game/rig/rig_clip.h"

namespace qrv::rig {

class Rig;

class Clips {
  public:
    Clips() = delete;

    // The track of a joint's position (2j) and of its turn (2j + 1).
    static int position_track(int joint) { return 2 * joint; }
    static int rotation_track(int joint) { return 2 * joint + 1; }

    // A clip of that length (looping linearly or not) with two tracks per joint in joint order and,
    // for every key and joint, the rest offset + the key's offset (the root also + the root offset)
    // and the key's angle. Key times are taken unchanged.
    static RigClip clip(const Rig& rig, double length, bool looping, const std::vector<ClipKey>& keys);
    static RigClip clip(const PerJoint<Vector2>& rest_offsets, double length, bool looping,
                        const std::vector<ClipKey>& keys);
    // One key on the joint's position track and one on its turn track, replacing keys at that time.
    static void insert_pose(RigClip& clip, int joint, double time, Vector2 position, float angle);
    // Every bone back to its rest, then posed from its two tracks at that time (a track without a
    // key up to the length, or with a value of another kind, leaves its part of the rest).
    static void sample_pose(Rig& rig, const RigClip& clip, double time);
};

}  // namespace qrv::rig
