/*
 * Stores a bone hierarchy as a flat array and turns each bone's local pose into a skeleton-space
 * one on demand. Pose setters write the local values and mark the result stale, and the global
 * pose getters run update when it is. update walks the array once from front to back, which works
 * because add_bone accepts only a parent that is already in the array. Overrides are mixed in
 * during that walk, and bone attachments are moved at its end.
 */
#include "engine/render3d/skeleton3d.h"

#include <algorithm>
#include <cmath>

#include "engine/render3d/bone_attachment3d.h"

namespace qrv {

namespace {

const std::string EMPTY;

// Scales first along the bone's own axes, then rotates, then moves: with scale (2, 1, 1), a
// quarter turn about z and no offset, (1, 0, 0) goes to (2, 0, 0) and then to (0, 2, 0).
Transform3D compose(Vector3 p, const Quaternion& q, Vector3 s) {
    return Transform3D(Basis(q) * Basis::from_scale(s), p);
}

}  // namespace

Skeleton3D::Skeleton3D() = default;
Skeleton3D::Skeleton3D(std::string name) : Node3D(std::move(name)) {}

int Skeleton3D::add_bone(std::string name, int parent, const Transform3D& rest) {
    if (name.empty() || find_bone(name) >= 0) return -1;
    // The parent index must be below the new bone's own, so parents sit before their children and
    // no cycle can form.
    if (parent < -1 || parent >= int(bones_.size()) || !rest.is_finite()) return -1;
    Bone b;
    b.name = std::move(name);
    b.parent = parent;
    b.rest = rest;
    b.position = rest.origin;
    b.rotation = rest.basis.get_rotation_quaternion();
    b.scale = rest.basis.get_scale();
    bones_.push_back(std::move(b));
    mark_dirty();
    return int(bones_.size()) - 1;
}

int Skeleton3D::find_bone(std::string_view name) const {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].name == name) return int(i);
    return -1;
}

// The pointer goes stale when add_bone grows the array, so use it at once and do not keep it.
const Skeleton3D::Bone* Skeleton3D::bone_at(int bone) const {
    return is_bone(bone) ? &bones_[size_t(bone)] : nullptr;
}

const std::string& Skeleton3D::get_bone_name(int bone) const {
    const Bone* b = bone_at(bone);
    return b ? b->name : EMPTY;
}

int Skeleton3D::get_bone_parent(int bone) const {
    const Bone* b = bone_at(bone);
    return b ? b->parent : -1;
}

const Transform3D& Skeleton3D::get_bone_rest(int bone) const {
    static const Transform3D identity;
    const Bone* b = bone_at(bone);
    return b ? b->rest : identity;
}

void Skeleton3D::set_bone_rest(int bone, const Transform3D& rest) {
    if (!is_bone(bone) || !rest.is_finite()) return;
    bones_[size_t(bone)].rest = rest;
    mark_dirty();
}

// Walks up the parents, putting each rest on the left: for a chain 0, 1, 2 the result is rest0 *
// rest1 * rest2. A bad index skips the loop and gives the identity.
Transform3D Skeleton3D::get_bone_global_rest(int bone) const {
    Transform3D t;
    for (int b = bone; is_bone(b); b = bones_[size_t(b)].parent) t = bones_[size_t(b)].rest * t;
    return t;
}

void Skeleton3D::set_bone_pose_position(int bone, Vector3 p) {
    if (!is_bone(bone) || !p.is_finite()) return;
    bones_[size_t(bone)].position = p;
    mark_dirty();
}

void Skeleton3D::set_bone_pose_rotation(int bone, const Quaternion& q) {
    // A zero quaternion has no direction to normalize, so the old rotation stays.
    if (!is_bone(bone) || !q.is_finite() || q.length_squared() == 0.0f) return;
    bones_[size_t(bone)].rotation = q.normalized();
    mark_dirty();
}

void Skeleton3D::set_bone_pose_scale(int bone, Vector3 s) {
    if (!is_bone(bone) || !s.is_finite()) return;
    bones_[size_t(bone)].scale = s;
    mark_dirty();
}

void Skeleton3D::set_bone_pose(int bone, const Transform3D& pose) {
    if (!is_bone(bone) || !pose.is_finite()) return;
    Bone& b = bones_[size_t(bone)];
    b.position = pose.origin;
    b.rotation = pose.basis.get_rotation_quaternion();
    b.scale = pose.basis.get_scale();
    mark_dirty();
}

Vector3 Skeleton3D::get_bone_pose_position(int bone) const {
    const Bone* b = bone_at(bone);
    return b ? b->position : Vector3{};
}

Quaternion Skeleton3D::get_bone_pose_rotation(int bone) const {
    const Bone* b = bone_at(bone);
    return b ? b->rotation : Quaternion{};
}

Vector3 Skeleton3D::get_bone_pose_scale(int bone) const {
    const Bone* b = bone_at(bone);
    return b ? b->scale : Vector3{1, 1, 1};
}

Transform3D Skeleton3D::get_bone_pose(int bone) const {
    const Bone* b = bone_at(bone);
    return b ? compose(b->position, b->rotation, b->scale) : Transform3D{};
}

void Skeleton3D::reset_bone_pose(int bone) {
    if (!is_bone(bone)) return;
    set_bone_pose(bone, bones_[size_t(bone)].rest);
}

void Skeleton3D::reset_bone_poses() {
    for (int i = 0; i < get_bone_count(); ++i) reset_bone_pose(i);
}

Transform3D Skeleton3D::get_bone_global_pose(int bone) const {
    if (!is_bone(bone)) return {};
    if (dirty_) update();
    return bones_[size_t(bone)].global;
}

Transform3D Skeleton3D::get_bone_global_pose_no_override(int bone) const {
    if (!is_bone(bone)) return {};
    if (dirty_) update();
    return bones_[size_t(bone)].global_plain;
}

Transform3D Skeleton3D::global_pose_to_local_pose(int bone, const Transform3D& global) const {
    if (!is_bone(bone)) return global;
    const int parent = bones_[size_t(bone)].parent;
    if (parent < 0) return global;
    // Since global = parent * local, the local pose is the parent's inverse times global. The
    // parent's pose includes its override.
    return get_bone_global_pose(parent).affine_inverse() * global;
}

void Skeleton3D::set_bone_global_pose(int bone, const Transform3D& global) {
    if (!global.is_finite()) return;
    set_bone_pose(bone, global_pose_to_local_pose(bone, global));
}

void Skeleton3D::set_bone_global_pose_override(int bone, const Transform3D& pose, float amount, bool persistent) {
    if (!is_bone(bone) || !pose.is_finite() || !std::isfinite(amount)) return;
    Bone& b = bones_[size_t(bone)];
    b.override_pose = pose;
    // NaN is turned away above because clamp would let it through.
    b.override_amount = std::clamp(amount, 0.0f, 1.0f);
    b.override_persistent = persistent;
    mark_dirty();
}

Transform3D Skeleton3D::get_bone_global_pose_override(int bone) const {
    const Bone* b = bone_at(bone);
    return b ? b->override_pose : Transform3D{};
}

float Skeleton3D::get_bone_global_pose_override_amount(int bone) const {
    const Bone* b = bone_at(bone);
    return b ? b->override_amount : 0.0f;
}

void Skeleton3D::clear_bones_global_pose_override() {
    for (Bone& b : bones_) {
        b.override_amount = 0.0f;
        b.override_persistent = false;
    }
    mark_dirty();
}

// Runs even when nothing is stale, so a one-shot override already used by an earlier update is
// gone from the result.
void Skeleton3D::force_update_all_bone_transforms() {
    update();
}

void Skeleton3D::mark_dirty() {
    dirty_ = true;
    ++pose_version_;
}

void Skeleton3D::update() const {
    // Cleared before the work, so that an attachment asking for a global pose during follow reads
    // the finished values instead of starting update again.
    dirty_ = false;
    for (Bone& b : bones_) {
        const Transform3D local = compose(b.position, b.rotation, b.scale);
        // Children build on the parent's final pose, so an override carries down the chain.
        const Transform3D parent_plain = b.parent >= 0 ? bones_[size_t(b.parent)].global : Transform3D{};
        b.global_plain = parent_plain * local;
        b.global = b.global_plain;
        if (b.override_amount > 0.0f) {
            // An amount of 0.25 goes a quarter of the way from the computed pose to the override;
            // at 1 the override is taken as it is.
            b.global = b.override_amount >= 1.0f ? b.override_pose
                                                 : b.global_plain.interpolate_with(b.override_pose, b.override_amount);
            // A one-shot override is spent here, but global keeps its effect until the next update
            // recomputes it.
            if (!b.override_persistent) b.override_amount = 0.0f;
        }
    }
    // Attachments are children this node owns; following them changes no bone.
    for (Node* child : get_children())
        if (auto* a = dynamic_cast<BoneAttachment3D*>(child)) a->follow(*this);
}

}  // namespace qrv
