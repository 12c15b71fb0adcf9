#pragma once
// Shows a mesh. With a skin and a skeleton (found by `skeleton_path`, ".." by default) the mesh is
// deformed by the skeleton's bones and placed by the skeleton's transform, not its own (a skinned
// mesh's own transform does not count). Per-surface override materials win over the mesh's own;
// blend shape values belong to the instance, so instances sharing a mesh can differ.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render3d/array_mesh.h"
#include "engine/render3d/skin.h"
#include "engine/render3d/visual_instance3d.h"

namespace qrv {

class Skeleton3D;

class MeshInstance3D : public VisualInstance3D {
  public:
    MeshInstance3D();
    explicit MeshInstance3D(std::string name);
    std::string_view get_class() const override { return "MeshInstance3D"; }

    // Keeps the override materials that still have a surface; blend shape values reset to 0.
    void set_mesh(MeshRef mesh);
    const MeshRef& get_mesh() const { return mesh_; }
    void set_skin(SkinRef skin) {
        skin_ = std::move(skin);
        bound_skin_ = nullptr;
    }
    const SkinRef& get_skin() const { return skin_; }
    void set_skeleton_path(std::string path) { skeleton_path_ = std::move(path); }
    const std::string& get_skeleton_path() const { return skeleton_path_; }
    // The skeleton the skin binds to (null without one).
    Skeleton3D* get_skeleton() const;
    bool is_skinned() const { return skin_ && mesh_ && get_skeleton(); }

    int get_surface_override_material_count() const { return mesh_ ? mesh_->get_surface_count() : 0; }
    void set_surface_override_material(int surface, Material3DRef material);
    Material3DRef get_surface_override_material(int surface) const;
    // The override when there is one, else the mesh's own material.
    Material3DRef get_active_material(int surface) const;

    int find_blend_shape_by_name(std::string_view name) const;
    int get_blend_shape_count() const { return int(blend_values_.size()); }
    void set_blend_shape_value(int index, float value);
    float get_blend_shape_value(int index) const;
    const std::vector<float>& blend_shape_values() const { return blend_values_; }

    // Where the deformed vertices of get_deformed_surface are placed: the skeleton's global
    // transform when skinned, else this node's.
    Transform3D get_draw_transform() const;
    // A surface's vertices and normals after blend shapes and skinning (in the skeleton's space
    // when skinned, else in the mesh's).
    void get_deformed_surface(int surface, std::vector<Vector3>& positions, std::vector<Vector3>& normals) const;

  private:
    MeshRef mesh_;
    SkinRef skin_;
    std::string skeleton_path_ = "..";
    std::vector<Material3DRef> overrides_;
    std::vector<float> blend_values_;
    // Joint -> bone, kept while the skin and skeleton stay the same.
    mutable std::vector<int> joint_bones_;
    mutable const Skin* bound_skin_ = nullptr;
    mutable ObjectId bound_skeleton_;
    mutable int bound_bone_count_ = -1;
};

}  // namespace qrv
