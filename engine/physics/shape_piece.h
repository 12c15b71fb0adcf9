#pragma once
// One convex piece of a collider, in metres, in its body's frame: what becomes one Box2D fixture. Shapes
// describe themselves in pixels and are turned into pieces here, which is also where unusable geometry
// (non-finite, no area, too short) is dropped, so nothing degenerate ever reaches Box2D.
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <vector>

#include "engine/core/transform2d.h"
#include "engine/core/vector2.h"

namespace qrv {

struct ShapePiece {
    enum class Kind { CIRCLE, POLYGON, EDGE };

    // Corners closer than this (pixels) are one corner; shorter segments and thinner polygons are dropped.
    static constexpr float MIN_FEATURE_PX = 0.1f;

    ShapePiece();

    Kind kind = Kind::CIRCLE;
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;

    const b2Shape& shape() const;

    // Each returns false and appends nothing when the geometry is unusable.
    static bool append_circle(std::vector<ShapePiece>& out, Vector2 centre_px, float radius_px);
    // Any point cloud: its hull is taken and split into pieces Box2D accepts.
    static bool append_convex(std::vector<ShapePiece>& out, const std::vector<Vector2>& points_px);
    static bool append_edge(std::vector<ShapePiece>& out, Vector2 a_px, Vector2 b_px);

    // Radius of a circle after `xform`'s basis: exact for uniform scales, the larger axis otherwise.
    static float scaled_radius(const Transform2D& xform, float radius);
};

}  // namespace qrv
