/*
 * Moves the blast's centre to the origin and measures in units of its scale, so both entry points
 * work against (0, 0) and share one guard.
 */
#include "game/battle/blast_outline.h"

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/geometry2d.h"

namespace qrv::battle {

namespace {

constexpr float FAR = std::numeric_limits<float>::infinity();

bool usable(Vector2 center, Vector2 scale) {
    return center.is_finite() && scale.is_finite() && scale.x != 0.0f && scale.y != 0.0f;
}

}  // namespace

float BlastOutline::point_distance(Vector2 world_point, Vector2 center, Vector2 blast_scale) {
    if (!usable(center, blast_scale) || !world_point.is_finite()) return FAR;
    // With centre (10, 10) and scale (20, 10), the point (30, 10) becomes (1, 0), at distance 1.
    return ((world_point - center) / blast_scale).length();
}

BlastOutline BlastOutline::measure(std::span<const Vector2> world_outline, Vector2 center, Vector2 blast_scale) {
    BlastOutline out;
    out.distance = FAR;
    if (!usable(center, blast_scale) || world_outline.empty()) return out;
    std::vector<Vector2> points;
    points.reserve(world_outline.size());
    for (Vector2 p : world_outline) {
        // One bad point rejects the whole outline: out still holds inside false and an infinite
        // distance.
        if (!p.is_finite()) return out;
        points.push_back((p - center) / blast_scale);
    }
    const Vector2 origin;
    out.inside = points.size() >= 3 && Geometry2D::is_point_in_polygon(origin, points);
    float best = FAR;
    for (size_t i = 0; i < points.size(); ++i) {
        // The modulo closes the outline: of four points, the last edge runs from 3 back to 0.
        Vector2 a = points[i], b = points[(i + 1) % points.size()];
        best = std::min(best, Geometry2D::get_closest_point_to_segment(origin, a, b).length_squared());
    }
    out.distance = std::sqrt(best);
    return out;
}

}  // namespace qrv::battle
