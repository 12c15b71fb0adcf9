#pragma once
#include <vector>

#include "engine/core/vector2.h"

namespace qrv {

// One convex piece of a collider as it lies in the world, in pixels: what the physics tests against.
struct ColliderPiece2D {
    enum class Kind { CIRCLE, POLYGON, SEGMENT };

    Kind kind = Kind::POLYGON;
    // Polygon: its corners counter-clockwise (y-up reading); segment: its two ends; circle: its centre.
    std::vector<Vector2> points;
    float radius = 0.0f;

    // The outline as a polygon: corners of a polygon, both ends of a segment, a circle as `circle_segments`
    // corners on it (at least 3).
    std::vector<Vector2> to_polygon(int circle_segments = 16) const;
};

}  // namespace qrv
