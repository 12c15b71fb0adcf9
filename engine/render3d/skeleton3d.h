#pragma once
// Bones with a rest pose and a current local pose (position, rotation, scale relative to the parent
// bone, or to the skeleton for roots). Global poses (in the skeleton's space) are computed lazily:
// any pose change marks them stale, and reading one brings them up to date. A global pose override
// replaces a bone's computed global pose by `amount` (0 none, 1 fully) and its children follow;
// a non-persistent override lasts for one update only. Bone attachments among the children follow
// their bones whenever the poses are brought up to date.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/transform3d.h"
#include "engine/render3d/node3d.h"

namespace qrv {

class Skeleton3D : public Node3D {
  public:
    Skeleton3D();
    explicit Skeleton3D(std::string name);
    std::string_view get_class() const override { return "Skeleton3D"; }

    // A parent must come before its child; returns the new index, or -1 for a bad parent, an
    // empty or repeated name, or a non-finite rest.
    int add_bone(std::string name, int parent, const Transform3D& rest);
    int get_bone_count() const { return int(bones_.size()); }
    // -1 when there is none.
    int find_bone(std::string_view name) const;
    const std::string& get_bone_name(int bone) const;
    int get_bone_parent(int bone) const;
    bool is_bone(int bone) const { return bone >= 0 && size_t(bone) < bones_.size(); }

    const Transform3D& get_bone_rest(int bone) const;
    void set_bone_rest(int bone, const Transform3D& rest);
    // The rest in skeleton space.
    Transform3D get_bone_global_rest(int bone) const;

    // Local pose. Setters ignore bad indices and non-finite values.
    void set_bone_pose_position(int bone, Vector3 p);
    void set_bone_pose_rotation(int bone, const Quaternion& q);
    void set_bone_pose_scale(int bone, Vector3 s);
    void set_bone_pose(int bone, const Transform3D& pose);
    Vector3 get_bone_pose_position(int bone) const;
    Quaternion get_bone_pose_rotation(int bone) const;
    Vector3 get_bone_pose_scale(int bone) const;
    Transform3D get_bone_pose(int bone) const;
    void reset_bone_pose(int bone);
    // Every bone back to its rest.
    void reset_bone_poses();

    // Skeleton-space pose, overrides included.
    Transform3D get_bone_global_pose(int bone) const;
    // Skeleton-space pose from the local poses alone.
    Transform3D get_bone_global_pose_no_override(int bone) const;
    // The local pose that puts the bone at `global` (skeleton space) under its parent's present pose.
    Transform3D global_pose_to_local_pose(int bone, const Transform3D& global) const;
    // Sets the local pose from a skeleton-space pose, through the parent.
    void set_bone_global_pose(int bone, const Transform3D& global);

    void set_bone_global_pose_override(int bone, const Transform3D& pose, float amount, bool persistent = false);
    Transform3D get_bone_global_pose_override(int bone) const;
    float get_bone_global_pose_override_amount(int bone) const;
    void clear_bones_global_pose_override();

    // Brings global poses and attachments up to date now.
    void force_update_all_bone_transforms();
    // Moves whenever a pose changes: drawers re-skin only then.
    uint64_t get_pose_version() const { return pose_version_; }

  private:
    struct Bone {
        std::string name;
        int parent = -1;
        Transform3D rest;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale{1, 1, 1};
        Transform3D global;          // with overrides
        Transform3D global_plain;    // without
        Transform3D override_pose;
        float override_amount = 0.0f;
        bool override_persistent = false;
    };
    void mark_dirty();
    void update() const;
    const Bone* bone_at(int bone) const;

    mutable std::vector<Bone> bones_;
    mutable bool dirty_ = true;
    uint64_t pose_version_ = 1;
};

}  // namespace qrv
