#pragma once
// Splits polygons into the convex pieces Box2D can hold: at most MAX_PIECE_VERTICES corners each.
#include <vector>

#include "engine/core/vector2.h"

namespace qrv::physics_geometry {

inline constexpr int MAX_PIECE_VERTICES = 8;

// Splits a convex polygon (a hull, either orientation) into fans of at most MAX_PIECE_VERTICES corners.
std::vector<std::vector<Vector2>> split_convex(const std::vector<Vector2>& hull);

// Splits a simple polygon (either winding, no self-crossing) into convex pieces: its triangles, merged with
// their neighbours while the union stays convex and small enough. Empty when the outline has no area or
// cannot be triangulated (self-crossing outlines).
std::vector<std::vector<Vector2>> decompose_polygon(const std::vector<Vector2>& outline);

}  // namespace qrv::physics_geometry
