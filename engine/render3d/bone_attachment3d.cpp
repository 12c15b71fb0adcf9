/*
 * Keeps a node on one bone of its parent skeleton. The setters and entering the tree ask the
 * skeleton to refresh its poses, and follow(const Skeleton3D&) then copies the bone's pose. The
 * name decides which bone is meant; the index is a cache of the last lookup.
 */
#include "engine/render3d/bone_attachment3d.h"

#include "engine/render3d/skeleton3d.h"

namespace qrv {

BoneAttachment3D::BoneAttachment3D() = default;
BoneAttachment3D::BoneAttachment3D(std::string name) : Node3D(std::move(name)) {}

void BoneAttachment3D::set_bone_name(std::string name) {
    bone_name_ = std::move(name);
    bone_ = -1;
    follow();
}

void BoneAttachment3D::set_bone_idx(int bone) {
    bone_ = bone;
    if (auto* s = dynamic_cast<Skeleton3D*>(get_parent()); s && s->is_bone(bone)) bone_name_ = s->get_bone_name(bone);
    follow();
}

void BoneAttachment3D::follow() {
    if (auto* s = dynamic_cast<Skeleton3D*>(get_parent())) s->force_update_all_bone_transforms();
}

void BoneAttachment3D::follow(const Skeleton3D& skeleton) {
    // Looks the name up again when the cached index is out of range or now belongs to another
    // bone. An unknown name gives a negative index, and the transform stays as it was.
    if (!skeleton.is_bone(bone_) || skeleton.get_bone_name(bone_) != bone_name_) bone_ = skeleton.find_bone(bone_name_);
    if (bone_ >= 0) set_transform(skeleton.get_bone_global_pose(bone_));
}

}  // namespace qrv
