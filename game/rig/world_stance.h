#pragma once
// A pose authored in the parts atlas's space: where the pivot of each placed joint lies and the
// world angle of its bone (degrees, clockwise on screen). A joint without a point keeps its rest
// offset from its parent and its parent's turn; one with a point but no angle stands unturned.
#include "engine/core/vector2.h"
#include "game/rig/joint_map.h"

namespace qrv::rig {

struct WorldStance {
    JointMap<Vector2> points;
    JointMap<float> angles;

    static WorldStance of(std::initializer_list<std::pair<Joint, Vector2>> points,
                          std::initializer_list<std::pair<Joint, float>> angles) {
        return {JointMap<Vector2>(points), JointMap<float>(angles)};
    }
    bool operator==(const WorldStance&) const = default;
};

}  // namespace qrv::rig
