/*
 * Keeps one instance's override materials, blend weights and skin binding, and turns a shared mesh
 * surface into deformed vertices. get_deformed_surface finds the skeleton, builds one matrix per
 * skin joint and hands these with the blend weights to MeshSkinning::deform. Those vertices must
 * be placed with get_draw_transform, which picks the skeleton's transform under the same skin and
 * skeleton test. The setters ignore out-of-range indices.
 */
#include "engine/render3d/mesh_instance3d.h"

#include <cmath>

#include "engine/render3d/mesh_skinning.h"
#include "engine/render3d/skeleton3d.h"

namespace qrv {

MeshInstance3D::MeshInstance3D() = default;
MeshInstance3D::MeshInstance3D(std::string name) : VisualInstance3D(std::move(name)) {}

void MeshInstance3D::set_mesh(MeshRef mesh) {
    mesh_ = std::move(mesh);
    overrides_.resize(mesh_ ? size_t(mesh_->get_surface_count()) : 0);
    blend_values_.assign(mesh_ ? size_t(mesh_->get_blend_shape_count()) : 0, 0.0f);
}

// Looked up by path on every call rather than kept as a pointer, so a skeleton that was removed or
// renamed gives null.
Skeleton3D* MeshInstance3D::get_skeleton() const {
    if (skeleton_path_.empty()) return nullptr;
    return dynamic_cast<Skeleton3D*>(get_node_or_null(skeleton_path_));
}

void MeshInstance3D::set_surface_override_material(int surface, Material3DRef material) {
    if (surface < 0 || size_t(surface) >= overrides_.size()) return;
    overrides_[size_t(surface)] = std::move(material);
}

Material3DRef MeshInstance3D::get_surface_override_material(int surface) const {
    if (surface < 0 || size_t(surface) >= overrides_.size()) return nullptr;
    return overrides_[size_t(surface)];
}

Material3DRef MeshInstance3D::get_active_material(int surface) const {
    if (Material3DRef m = get_surface_override_material(surface)) return m;
    return mesh_ ? mesh_->surface_get_material(surface) : nullptr;
}

int MeshInstance3D::find_blend_shape_by_name(std::string_view name) const {
    return mesh_ ? mesh_->find_blend_shape(name) : -1;
}

void MeshInstance3D::set_blend_shape_value(int index, float value) {
    // A NaN or infinite weight is dropped and the old value stays.
    if (index < 0 || size_t(index) >= blend_values_.size() || !std::isfinite(value)) return;
    blend_values_[size_t(index)] = value;
}

float MeshInstance3D::get_blend_shape_value(int index) const {
    if (index < 0 || size_t(index) >= blend_values_.size()) return 0.0f;
    return blend_values_[size_t(index)];
}

Transform3D MeshInstance3D::get_draw_transform() const {
    if (skin_ && mesh_)
        if (const Skeleton3D* s = get_skeleton()) return s->get_global_transform();
    return get_global_transform();
}

void MeshInstance3D::get_deformed_surface(int surface, std::vector<Vector3>& positions,
                                          std::vector<Vector3>& normals) const {
    // Cleared before the checks, so a bad index leaves both outputs empty instead of holding the
    // previous surface.
    positions.clear();
    normals.clear();
    if (!mesh_ || surface < 0 || surface >= mesh_->get_surface_count()) return;
    const ArrayMesh::Surface& s = mesh_->get_surface(surface);
    std::vector<Transform3D> joints;
    const Skeleton3D* skeleton = skin_ ? get_skeleton() : nullptr;
    if (skeleton && s.influences > 0) {
        // The joint-to-bone table is resolved again only when the skin, the skeleton or its bone
        // count changes. The skin is compared by address, which is why set_skin clears
        // bound_skin_: a new skin could be allocated where the old one was.
        if (bound_skin_ != skin_.get() || bound_skeleton_ != skeleton->get_instance_id() ||
            bound_bone_count_ != skeleton->get_bone_count()) {
            joint_bones_ = skin_->resolve(*skeleton);
            bound_skin_ = skin_.get();
            bound_skeleton_ = skeleton->get_instance_id();
            bound_bone_count_ = skeleton->get_bone_count();
        }
        const std::vector<int>& bones = joint_bones_;
        // Each product applies the bind pose first, then the bone's current global pose, so order
        // matters.
        joints.resize(bones.size());
        for (size_t j = 0; j < bones.size(); ++j) {
            // A joint the skeleton lacks stays at its bind pose.
            joints[j] = bones[j] >= 0 ? skeleton->get_bone_global_pose(bones[j]) * skin_->get_bind(int(j)).pose
                                      : Transform3D{};
        }
    }
    // With no skeleton or no influences joints is still empty, and only the blend shapes are
    // applied.
    MeshSkinning::deform(s, blend_values_, joints, positions, normals);
}

}  // namespace qrv
