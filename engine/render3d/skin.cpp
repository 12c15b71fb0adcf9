/*
 * Maps each joint of a skin to a bone index in a given skeleton, with -1 for joints that match no
 * bone.
 */
#include "engine/render3d/skin.h"

#include "engine/render3d/skeleton3d.h"

namespace qrv {

std::vector<int> Skin::resolve(const Skeleton3D& skeleton) const {
    std::vector<int> out(binds_.size(), -1);
    for (size_t i = 0; i < binds_.size(); ++i) {
        const Bind& b = binds_[i];
        out[i] = b.name.empty() ? (skeleton.is_bone(b.bone) ? b.bone : -1) : skeleton.find_bone(b.name);
    }
    return out;
}

}  // namespace qrv
