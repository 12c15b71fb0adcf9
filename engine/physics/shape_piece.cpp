/*
 * Turns pixel geometry into Box2D shapes in metres. Input is checked in pixels, where
 * MIN_FEATURE_PX applies, and converted only once it has passed. Polygons take the longest path:
 * hull, weld, split, sliver test, then conversion.
 */
#include "engine/physics/shape_piece.h"

#include <algorithm>
#include <cmath>

#include "engine/core/geometry2d.h"
#include "engine/physics/physics_units.h"
#include "engine/physics/polygon_decomposition.h"

namespace qrv {

// A piece is copied with all three shapes inside, so the edge's corners are read even when the
// piece is a circle or polygon.
ShapePiece::ShapePiece() {
    // Box2D leaves an edge's corners unset until it is placed.
    edge.m_vertex0.SetZero();
    edge.m_vertex1.SetZero();
    edge.m_vertex2.SetZero();
    edge.m_vertex3.SetZero();
}

const b2Shape& ShapePiece::shape() const {
    switch (kind) {
        case Kind::CIRCLE:
            return circle;
        case Kind::POLYGON:
            return polygon;
        case Kind::EDGE:
            break;
    }
    return edge;
}

bool ShapePiece::append_circle(std::vector<ShapePiece>& out, Vector2 centre_px, float radius_px) {
    if (!centre_px.is_finite() || !std::isfinite(radius_px) || radius_px < MIN_FEATURE_PX) return false;
    ShapePiece p;
    p.kind = Kind::CIRCLE;
    p.circle.m_p = to_b2(centre_px);
    p.circle.m_radius = px_to_m(radius_px);
    out.push_back(p);
    return true;
}

bool ShapePiece::append_convex(std::vector<ShapePiece>& out, const std::vector<Vector2>& points_px) {
    std::vector<Vector2> hull = Geometry2D::convex_hull(points_px);
    // Weld corners Box2D would weld itself, so its own hull never falls below three corners.
    std::vector<Vector2> welded;
    // Each corner is measured against the last one kept, not its hull neighbour: at 0, 0.06 and
    // 0.12 px along a side, the middle one goes and the third stays.
    for (const Vector2& v : hull) {
        if (welded.empty() || welded.back().distance_to(v) >= MIN_FEATURE_PX) welded.push_back(v);
    }
    // The hull is a closed ring, so the last corner must also clear the first.
    while (welded.size() > 1 && welded.front().distance_to(welded.back()) < MIN_FEATURE_PX)
        welded.pop_back();
    if (welded.size() < 3) return false;
    bool any = false;
    for (const auto& piece : physics_geometry::split_convex(welded)) {
        float area = 0.0f;
        float longest = 0.0f;
        // The cross products add up to twice the signed area. A triangle 10 px long and 0.08 px
        // high has area 0.4, and 0.4 / 10 = 0.04 is under 0.05, so it is skipped.
        for (size_t i = 0; i < piece.size(); ++i) {
            area += piece[i].cross(piece[(i + 1) % piece.size()]);
            longest = std::max(longest, piece[i].distance_to(piece[(i + 1) % piece.size()]));
        }
        area = std::fabs(area) * 0.5f;
        // A sliver thinner than a tenth of a pixel has no usable normals.
        if (longest <= 0.0f || area / longest < MIN_FEATURE_PX * 0.5f) continue;
        // The fixed array relies on split_convex keeping each piece within b2_maxPolygonVertices
        // corners.
        b2Vec2 pts[b2_maxPolygonVertices];
        for (size_t i = 0; i < piece.size(); ++i)
            pts[i] = to_b2(piece[i]);
        ShapePiece p;
        p.kind = Kind::POLYGON;
        p.polygon.Set(pts, int32(piece.size()));
        out.push_back(p);
        any = true;
    }
    return any;
}

bool ShapePiece::append_edge(std::vector<ShapePiece>& out, Vector2 a_px, Vector2 b_px) {
    if (!a_px.is_finite() || !b_px.is_finite() || a_px.distance_to(b_px) < MIN_FEATURE_PX) return false;
    ShapePiece p;
    p.kind = Kind::EDGE;
    p.edge.SetTwoSided(to_b2(a_px), to_b2(b_px));
    out.push_back(p);
    return true;
}

// The lengths of the basis vectors are the axis scales, so rotation has no effect: scales 2 and 3
// turn radius 5 into 15.
float ShapePiece::scaled_radius(const Transform2D& xform, float radius) {
    float sx = xform.x.length(), sy = xform.y.length();
    return radius * std::max(sx, sy);
}

}  // namespace qrv
