#pragma once
// Small private geometry for building colliders: the convex hull of a point cloud and the split of a simple
// (possibly concave) polygon into convex pieces of at most MAX_PIECE_VERTICES corners, the most Box2D takes.
#include <vector>

#include "engine/core/vector2.h"

namespace qrv::physics_geometry {

inline constexpr int MAX_PIECE_VERTICES = 8;

// Convex hull, counter-clockwise in y-up terms, collinear and repeated points dropped. Fewer than three
// points back means the cloud has no area.
std::vector<Vector2> convex_hull(const std::vector<Vector2>& points);

// Splits a convex polygon (already a hull) into fans of at most MAX_PIECE_VERTICES corners.
std::vector<std::vector<Vector2>> split_convex(const std::vector<Vector2>& hull);

// Splits a simple polygon (either winding, no self-crossing) into convex pieces by ear clipping and then
// merging neighbours while the union stays convex and small enough. Empty when the outline has no area or
// cannot be triangulated (self-crossing outlines).
std::vector<std::vector<Vector2>> decompose_polygon(const std::vector<Vector2>& outline);

}  // namespace qrv::physics_geometry
