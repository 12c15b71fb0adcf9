#pragma once
// 2D geometry on float points (y down, as on screen). Predicates are evaluated in double from the float
// inputs, where products of two floats are exact, so borderline cases come out the same on every peer.
//
// Orientation words follow the engine's convention, which reads the points as if y pointed up:
// "clockwise" means a negative shoelace area Σ(x_i·y_(i+1) − x_(i+1)·y_i)/2. On the y-down screen such a
// polygon appears counter-clockwise.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/vector2.h"

namespace qrv {

class Geometry2D {
  public:
    enum class PolyJoinType { SQUARE, ROUND, MITER };

    using Polygon = std::vector<Vector2>;

    // Inside or on the outline (edges and corners count as inside). Works for concave polygons of either
    // orientation; a self-crossing outline is read by the even-odd rule. Fewer than 3 points: false.
    static bool is_point_in_polygon(Vector2 point, std::span<const Vector2> polygon);

    // The crossing point of two segments, ends included. Parallel segments (collinear ones too, even when
    // they overlap) and zero-length segments give none.
    static std::optional<Vector2> segment_intersects_segment(Vector2 from_a, Vector2 to_a, Vector2 from_b,
                                                             Vector2 to_b);
    // The crossing point of two infinite lines given by a point and a direction; parallel lines give none.
    static std::optional<Vector2> line_intersects_line(Vector2 from_a, Vector2 dir_a, Vector2 from_b,
                                                       Vector2 dir_b);
    // The point of segment a–b nearest to `point` (a itself for a zero-length segment).
    static Vector2 get_closest_point_to_segment(Vector2 point, Vector2 a, Vector2 b);
    // Where the segment first meets the circle's outline, as a fraction 0..1 of the way from `from` to `to`.
    // A segment starting inside the circle reports where it leaves; one wholly inside or outside, none.
    static std::optional<float> segment_intersects_circle(Vector2 from, Vector2 to, Vector2 center,
                                                          float radius);

    // Shoelace area: positive for counter-clockwise (in the y-up reading above), negative for clockwise.
    static double get_polygon_signed_area(std::span<const Vector2> polygon);
    static double get_polygon_area(std::span<const Vector2> polygon);
    static bool is_polygon_clockwise(std::span<const Vector2> polygon);

    // Andrew's monotone chain. The hull's corners counter-clockwise (positive area), starting at the
    // smallest x (then smallest y), without repeating the first point and without collinear points.
    // Duplicates are merged; fewer than 3 distinct points come back as they are (sorted); non-finite
    // points are ignored.
    static std::vector<Vector2> convex_hull(std::span<const Vector2> points);

    // Ear clipping of a simple polygon of either orientation: index triples into `polygon`, each
    // triangle wound like the polygon. Points lying on a straight stretch of the outline may be left out
    // of every triangle (their triangles would have no area). An empty result means the input could not
    // be triangulated: fewer than 3 points, non-finite or repeated consecutive points, no area, or a
    // self-touching or self-crossing outline.
    static std::vector<int32_t> triangulate_polygon(std::span<const Vector2> polygon);

    // Grows (delta > 0) or shrinks (delta < 0) a polygon through libpolyclipping. A shrink can split it
    // or make it vanish. Outer outlines come back counter-clockwise, holes clockwise. Points are kept to
    // 1/65536 of a unit; coordinates beyond ±1e7 or non-finite give an empty result. Square joins cut a
    // corner at the offset distance, mitred ones keep it sharp (up to twice the distance, then squared),
    // round ones follow an arc within 1/16 of a unit.
    static std::vector<Polygon> offset_polygon(std::span<const Vector2> polygon, float delta,
                                               PolyJoinType join = PolyJoinType::SQUARE);

    // Boolean operations on two simple polygons of any orientation; results as for offset_polygon.
    static std::vector<Polygon> merge_polygons(std::span<const Vector2> a, std::span<const Vector2> b);
    // a minus b.
    static std::vector<Polygon> clip_polygons(std::span<const Vector2> a, std::span<const Vector2> b);
    static std::vector<Polygon> intersect_polygons(std::span<const Vector2> a, std::span<const Vector2> b);
    // The parts covered by exactly one of the two.
    static std::vector<Polygon> exclude_polygons(std::span<const Vector2> a, std::span<const Vector2> b);
};

}  // namespace qrv
