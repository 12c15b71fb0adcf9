/*
 * Puts a bone back to its rest, or part by part to a pose taken earlier with local_parts().
 */
#include "game/rig/bone.h"

namespace qrv::rig {

Bone::Bone(std::string name, Joint joint) : Node2D(std::move(name)), joint_(joint) {}

void Bone::apply_rest() {
    set_transform(rest_);
}

void Bone::set_local_parts(const LocalParts& parts) {
    set_position(parts.position);
    set_rotation(parts.rotation);
    set_scale(parts.scale);
    set_skew(parts.skew);
}

}  // namespace qrv::rig
