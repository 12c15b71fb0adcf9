#include "game/rig/bone.h"

namespace qrv::rig {

Bone::Bone(std::string name, int joint) : Node2D(std::move(name)), joint_(joint) {}

void Bone::apply_rest() {
    set_transform(rest_);
}

}  // namespace qrv::rig
