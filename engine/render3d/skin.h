#pragma once
// The binding of a skinned mesh's joint indices to skeleton bones: per joint, the bone (by name,
// or by index when unnamed) and its inverse bind pose, which takes a mesh vertex into the bone's
// space at the pose the mesh was modelled in. Binding by name lets one skin drive any skeleton
// whose bones carry the same names.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/transform3d.h"

namespace qrv {

class Skeleton3D;

class Skin {
  public:
    struct Bind {
        std::string name;  // empty: bound by `bone`
        int bone = -1;
        Transform3D pose;
    };

    static std::shared_ptr<Skin> create() { return std::make_shared<Skin>(); }
    void add_bind(int bone, const Transform3D& pose) { binds_.push_back({{}, bone, pose}); }
    void add_named_bind(std::string name, const Transform3D& pose) { binds_.push_back({std::move(name), -1, pose}); }
    int get_bind_count() const { return int(binds_.size()); }
    const Bind& get_bind(int index) const { return binds_.at(size_t(index)); }
    const std::vector<Bind>& binds() const { return binds_; }

    // The skeleton bone of every joint (-1 where it has none).
    std::vector<int> resolve(const Skeleton3D& skeleton) const;

  private:
    std::vector<Bind> binds_;
};

using SkinRef = std::shared_ptr<Skin>;

}  // namespace qrv
