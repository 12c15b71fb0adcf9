#include "game/rig/clips.h"

#include "game/rig/rig.h"

namespace qrv::rig {

RigClip Clips::clip(const PerJoint<Vector2>& rest, double length, bool looping,
                    const std::vector<ClipKey>& keys) {
    RigClip out;
    out.length = length;
    out.loop_mode = looping ? RigClip::LoopMode::LINEAR : RigClip::LoopMode::NONE;
    for (int j = 0; j < JOINT_COUNT; ++j) {
        std::string path = bone_path(j);
        out.add_track(path + ":position");
        out.add_track(path + ":rotation_degrees");
    }
    for (const ClipKey& key : keys)
        for (int j = 0; j < JOINT_COUNT; ++j) {
            Vector2 offset = key.offset(j);
            if (j == ROOT) offset += key.root_offset;
            insert_pose(out, j, key.time, rest[size_t(j)] + offset, key.angle(j));
        }
    return out;
}

void Clips::insert_pose(RigClip& clip, int joint, double time, Vector2 position, float angle) {
    if (!is_joint(joint)) return;
    clip.insert_key(position_track(joint), time, Variant(position));
    clip.insert_key(rotation_track(joint), time, Variant(double(angle)));
}

RigClip Clips::clip(const Rig& rig, double length, bool looping, const std::vector<ClipKey>& keys) {
    return clip(rig.rest_offsets(), length, looping, keys);
}

void Clips::sample_pose(Rig& rig, const RigClip& clip, double time) {
    if (!rig.is_assembled()) return;
    for (int j = 0; j < JOINT_COUNT; ++j) {
        Bone* bone = rig.joints[size_t(j)];
        bone->apply_rest();
        Variant position = clip.evaluate(position_track(j), time);
        if (const Vector2* p = position.get_if<Vector2>()) bone->set_position(*p);
        Variant turn = clip.evaluate(rotation_track(j), time);
        if (turn.is_number()) bone->set_rotation_degrees(float(turn.as_float()));
    }
}

}  // namespace qrv::rig
