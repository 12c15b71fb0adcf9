#pragma once
// A child of a skeleton that follows one bone: its transform is the bone's skeleton-space pose,
// refreshed whenever the skeleton brings its poses up to date.
#include <string>
#include <string_view>

#include "engine/render3d/node3d.h"

namespace qrv {

class Skeleton3D;

class BoneAttachment3D : public Node3D {
  public:
    BoneAttachment3D();
    explicit BoneAttachment3D(std::string name);
    std::string_view get_class() const override { return "BoneAttachment3D"; }

    void set_bone_name(std::string name);
    const std::string& get_bone_name() const { return bone_name_; }
    void set_bone_idx(int bone);
    int get_bone_idx() const { return bone_; }
    // Follows the parent skeleton's bone now (nothing when the parent is not a skeleton).
    void follow();
    // Called by the skeleton with its poses up to date.
    void follow(const Skeleton3D& skeleton);

  protected:
    void _enter_tree() override { follow(); }

  private:
    std::string bone_name_;
    int bone_ = -1;
};

}  // namespace qrv
