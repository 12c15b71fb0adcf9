#pragma once
// Where a blast stands against a prop's ground outline, in blast space: a world point p is taken to
// (p − centre) divided per axis by the blast's scale, so the blast's ellipse becomes a circle.
#include <span>

#include "engine/core/vector2.h"

namespace qrv::battle {

struct BlastOutline {
    bool inside = false;     // the centre lies inside the outline
    float distance = 0.0f;  // from the centre to the nearest edge (infinite for no outline)

    // Refuses (gives none inside, an infinite distance) a centre, scale or outline that is not
    // finite, and a scale with a zero axis.
    static BlastOutline measure(std::span<const Vector2> world_outline, Vector2 center, Vector2 blast_scale);
    // The blast-space distance of one point from the centre (infinite when it cannot be measured).
    static float point_distance(Vector2 world_point, Vector2 center, Vector2 blast_scale);
};

}  // namespace qrv::battle
