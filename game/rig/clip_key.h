#pragma once
// One key of a rig clip: at a time, the root offset and, per joint, the bone's turn relative to its
// parent and its place offset from its rest. A joint left out of `angles` is unturned at this key; a
// key without `offsets` (or a joint left out of it) keeps the rest place.
#include <optional>

#include "engine/core/vector2.h"
#include "game/rig/joint_map.h"

namespace qrv::rig {

struct ClipKey {
    double time = 0.0;
    Vector2 root_offset;
    JointMap<float> angles;  // degrees, clockwise on screen
    std::optional<JointMap<Vector2>> offsets;

    // A key of local angles only (offsets at rest), as the built-in table clips give them.
    static ClipKey at(double time, Vector2 root_offset,
                      std::initializer_list<std::pair<Joint, float>> angles) {
        return {time, root_offset, JointMap<float>(angles), std::nullopt};
    }

    float angle(Joint joint) const { return angles.value_or(joint, 0.0f); }
    Vector2 offset(Joint joint) const { return offsets ? offsets->value_or(joint, Vector2()) : Vector2(); }
    bool operator==(const ClipKey&) const = default;
};

}  // namespace qrv::rig
