/*
 * Geometric queries, triangulation and polygon clipping. The predicates widen float points to a
 * double pair and build on one orientation test, whose sign drives point containment, segment
 * contact, the hull and ear clipping. Triangulation first rejects outlines that are not simple,
 * then cuts corners from a ring of indices. Offsets and boolean operations take another path:
 * points are scaled to integers, handed to the Clipper library and scaled back. No state is kept
 * between calls, and input that cannot be processed yields an empty result instead of an exception
 * from the library.
 */
#include "engine/core/geometry2d.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

namespace qrv {

namespace {

struct P {
    double x, y;
};

P to_p(Vector2 v) {
    return {double(v.x), double(v.y)};
}

// Twice the signed area of triangle a, b, c; > 0 when c lies to the left of a→b in the y-up reading.
double orient(P a, P b, P c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// c lies on the closed segment a–b, given that the three are collinear.
bool within_box(P a, P b, P c) {
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

// Gives -1, 0 or 1; a NaN gives 0, because both comparisons fail.
int sign(double v) {
    return (v > 0.0) - (v < 0.0);
}

// Closed segments a–b and c–d share at least one point.
bool segments_touch(P a, P b, P c, P d) {
    // o1 and o2 tell on which side of a–b the points c and d lie; o3 and o4 do the same for a and
    // b against c–d. Multiplying signs rather than areas cannot overflow or underflow.
    int o1 = sign(orient(a, b, c)), o2 = sign(orient(a, b, d));
    int o3 = sign(orient(c, d, a)), o4 = sign(orient(c, d, b));
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;  // a proper crossing
    // Without a proper crossing, contact needs an end of one segment to lie on the other. The zero
    // orientation supplies the collinearity that within_box relies on.
    if (o1 == 0 && within_box(a, b, c)) return true;
    if (o2 == 0 && within_box(a, b, d)) return true;
    if (o3 == 0 && within_box(c, d, a)) return true;
    if (o4 == 0 && within_box(c, d, b)) return true;
    return false;
}

bool all_finite(std::span<const Vector2> points) {
    for (Vector2 p : points)
        if (!p.is_finite()) return false;
    return true;
}

// No two edges meet except consecutive ones at their shared corner, and no corner folds back on itself.
bool is_simple(std::span<const Vector2> poly) {
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        P a = to_p(poly[i]), b = to_p(poly[(i + 1) % n]);
        // Starting j after i visits each pair of edges once; the work grows with the square of the
        // corner count.
        for (size_t j = i + 1; j < n; ++j) {
            P c = to_p(poly[j]), d = to_p(poly[(j + 1) % n]);
            // Neighbouring edges always share a corner, so segments_touch would reject every
            // polygon. The closing edge n-1 is also a neighbour of edge 0, with their shared
            // corner at a instead of b.
            bool next = j == i + 1;
            bool wrap = i == 0 && j == n - 1;
            if (next || wrap) {
                // Shared corner s between the outer ends e1 and e2: a fold-back overlaps the edges.
                P s = next ? b : a;
                P e1 = next ? a : b;
                P e2 = next ? d : c;
                // Collinear edges with a positive dot product leave s in the same direction. For
                // (0,0), (4,0), (2,0) the product at (4,0) is (-4)*(-2) = 8, a fold-back;
                // continuing to (6,0) gives (-4)*2 = -8, a straight corner, which is allowed.
                if (orient(e1, s, e2) == 0.0 &&
                    (e1.x - s.x) * (e2.x - s.x) + (e1.y - s.y) * (e2.y - s.y) > 0.0)
                    return false;
                continue;
            }
            if (segments_touch(a, b, c, d)) return false;
        }
    }
    return true;
}

// Integer steps per unit: 1.5 becomes 98304. from_paths must divide by the same factor.
constexpr double CLIPPER_SCALE = 65536.0;
// At this limit a scaled coordinate is about 6.6e11, too large for 32 bits but well within 64.
constexpr double CLIPPER_LIMIT = 1e7;
// Round joins stay within this distance of the true arc.
constexpr double ARC_TOLERANCE = 1.0 / 16.0;

// On failure `out` may hold old or partial points, so use it only after a true result.
bool to_path(std::span<const Vector2> polygon, ClipperLib::Path& out) {
    if (polygon.size() < 3) return false;
    out.clear();
    out.reserve(polygon.size());
    for (Vector2 v : polygon) {
        // The finite and range tests must precede llround, whose result is unspecified for values
        // it cannot represent.
        if (!v.is_finite() || std::fabs(v.x) > CLIPPER_LIMIT || std::fabs(v.y) > CLIPPER_LIMIT) return false;
        out.emplace_back(ClipperLib::cInt(std::llround(double(v.x) * CLIPPER_SCALE)),
                         ClipperLib::cInt(std::llround(double(v.y) * CLIPPER_SCALE)));
    }
    return true;
}

std::vector<Geometry2D::Polygon> from_paths(const ClipperLib::Paths& paths) {
    std::vector<Geometry2D::Polygon> out;
    out.reserve(paths.size());
    for (const ClipperLib::Path& path : paths) {
        // Fewer than three points enclose no area, so such a path is not passed on as a polygon.
        if (path.size() < 3) continue;
        Geometry2D::Polygon poly;
        poly.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path)
            poly.push_back({float(double(p.X) / CLIPPER_SCALE), float(double(p.Y) / CLIPPER_SCALE)});
        out.push_back(std::move(poly));
    }
    return out;
}

std::vector<Geometry2D::Polygon> boolean_op(std::span<const Vector2> a, std::span<const Vector2> b,
                                            ClipperLib::ClipType type) {
    ClipperLib::Path pa, pb;
    // One unusable input empties the whole result, even for a union: the other polygon is not
    // returned alone.
    if (!to_path(a, pa) || !to_path(b, pb)) return {};
    try {
        ClipperLib::Clipper clipper;
        clipper.AddPath(pa, ClipperLib::ptSubject, true);
        clipper.AddPath(pb, ClipperLib::ptClip, true);
        ClipperLib::Paths solution;
        // With the non-zero rule a winding of +1 or -1 counts as filled, so the inputs may have
        // opposite orientations.
        if (!clipper.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) return {};
        return from_paths(solution);
    } catch (...) {
        // The library reports range faults by exception; here they are an empty result.
        return {};
    }
}

}  // namespace

bool Geometry2D::is_point_in_polygon(Vector2 point, std::span<const Vector2> polygon) {
    size_t n = polygon.size();
    if (n < 3) return false;
    P p = to_p(point);
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        P a = to_p(polygon[i]), b = to_p(polygon[(i + 1) % n]);
        double o = orient(a, b, p);
        // The outline is settled before any ray crossing counts, so the parity below only has to
        // be right for points off the edges.
        if (o == 0.0 && within_box(a, b, p)) return true;
        // The test is half-open: an end at exactly p.y counts as not above. A ray through a corner
        // therefore counts once where the outline passes through and not once per edge, and
        // horizontal edges never count. In the square (0,0), (4,0), (4,4), (0,4) with p = (1,2),
        // only the edge x = 4 toggles, so p is inside.
        if ((a.y > p.y) != (b.y > p.y)) {
            // The rightward ray from p crosses this edge when p lies on the edge's inner side.
            if (b.y > a.y ? o > 0.0 : o < 0.0) inside = !inside;
        }
    }
    return inside;
}

std::optional<Vector2> Geometry2D::segment_intersects_segment(Vector2 from_a, Vector2 to_a, Vector2 from_b,
                                                              Vector2 to_b) {
    P a = to_p(from_a), b = to_p(from_b);
    P r{double(to_a.x) - a.x, double(to_a.y) - a.y};
    P s{double(to_b.x) - b.x, double(to_b.y) - b.y};
    // Solves a + r*t = b + s*u with cross products. For (0,0)–(4,0) and (1,-1)–(1,1), denom is 8,
    // tn is 2 and un is 4, so t = 0.25 and the point is (1,0).
    double denom = r.x * s.y - r.y * s.x;
    if (denom == 0.0) return std::nullopt;
    P ab{b.x - a.x, b.y - a.y};
    double tn = ab.x * s.y - ab.y * s.x;
    double un = ab.x * r.y - ab.y * r.x;
    // Compare the numerators with the denominator before dividing, so ends are included exactly.
    if (denom < 0.0) {
        // Flipping all three signs leaves both fractions unchanged and lets one set of range
        // checks serve either sign.
        denom = -denom;
        tn = -tn;
        un = -un;
    }
    if (tn < 0.0 || tn > denom || un < 0.0 || un > denom) return std::nullopt;
    double t = tn / denom;
    return Vector2{float(a.x + r.x * t), float(a.y + r.y * t)};
}

std::optional<Vector2> Geometry2D::line_intersects_line(Vector2 from_a, Vector2 dir_a, Vector2 from_b,
                                                        Vector2 dir_b) {
    P a = to_p(from_a), b = to_p(from_b), r = to_p(dir_a), s = to_p(dir_b);
    double denom = r.x * s.y - r.y * s.x;
    // A zero direction vector also ends here, not just parallel lines.
    if (denom == 0.0) return std::nullopt;
    // t is not limited, so the crossing may lie behind either start point. Directions need not be
    // unit length, since t scales with them.
    double t = ((b.x - a.x) * s.y - (b.y - a.y) * s.x) / denom;
    return Vector2{float(a.x + r.x * t), float(a.y + r.y * t)};
}

Vector2 Geometry2D::get_closest_point_to_segment(Vector2 point, Vector2 a, Vector2 b) {
    P pa = to_p(a);
    P d{double(b.x) - pa.x, double(b.y) - pa.y};
    double len2 = d.x * d.x + d.y * d.y;
    if (len2 == 0.0) return a;
    // Projects the point onto the segment's line: 0 is at a, 1 at b. Beyond those limits the end
    // itself is returned, free of rounding.
    double t = ((double(point.x) - pa.x) * d.x + (double(point.y) - pa.y) * d.y) / len2;
    if (t <= 0.0) return a;
    if (t >= 1.0) return b;
    return Vector2{float(pa.x + d.x * t), float(pa.y + d.y * t)};
}

std::optional<float> Geometry2D::segment_intersects_circle(Vector2 from, Vector2 to, Vector2 center,
                                                           float radius) {
    P d{double(to.x) - from.x, double(to.y) - from.y};
    P f{double(from.x) - center.x, double(from.y) - center.y};
    // Coefficients of |f + d*t|² = radius². From (0,0) to (10,0) with centre (5,0) and radius 2: a
    // = 100, b = -100, c = 21, disc = 1600, so t1 = 0.3 and t2 = 0.7, and 0.3 is returned.
    double a = d.x * d.x + d.y * d.y;
    if (a == 0.0 || !std::isfinite(a)) return std::nullopt;
    double b = 2.0 * (f.x * d.x + f.y * d.y);
    double c = f.x * f.x + f.y * f.y - double(radius) * double(radius);
    double disc = b * b - 4.0 * a * c;
    // Written as a negation so that a NaN discriminant is refused along with a negative one.
    if (!(disc >= 0.0)) return std::nullopt;
    double root = std::sqrt(disc);
    double t1 = (-b - root) / (2.0 * a);
    double t2 = (-b + root) / (2.0 * a);
    // t1 is the smaller root, so entry is tried first. When the segment starts inside, t1 is
    // negative and t2 gives the exit.
    if (t1 >= 0.0 && t1 <= 1.0) return float(t1);
    if (t2 >= 0.0 && t2 <= 1.0) return float(t2);
    return std::nullopt;
}

double Geometry2D::get_polygon_signed_area(std::span<const Vector2> polygon) {
    size_t n = polygon.size();
    if (n < 3) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        P a = to_p(polygon[i]), b = to_p(polygon[(i + 1) % n]);
        // The square (0,0), (2,0), (2,2), (0,2) sums to 0 + 4 + 4 + 0 = 8, which halves to an area
        // of 4.
        sum += a.x * b.y - b.x * a.y;
    }
    return sum * 0.5;
}

double Geometry2D::get_polygon_area(std::span<const Vector2> polygon) {
    return std::fabs(get_polygon_signed_area(polygon));
}

bool Geometry2D::is_polygon_clockwise(std::span<const Vector2> polygon) {
    // Zero area also gives false, so false alone does not prove a counter-clockwise polygon.
    return get_polygon_signed_area(polygon) < 0.0;
}

std::vector<Vector2> Geometry2D::convex_hull(std::span<const Vector2> points) {
    std::vector<Vector2> pts;
    pts.reserve(points.size());
    for (Vector2 p : points) {
        // A NaN would break the strict ordering std::sort requires.
        if (!p.is_finite()) continue;
        // -0 and +0 are one point; normalising keeps the merge independent of the sort's order.
        pts.push_back({p.x + 0.0f, p.y + 0.0f});
    }
    std::sort(pts.begin(), pts.end(),
              [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    // The lower chain writes at most one entry per point and the upper chain at most one fewer, so
    // twice the count is enough.
    std::vector<Vector2> hull(pts.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {  // lower chain
        // Pops while the last two hull points and the new one fail to turn left. Equality drops
        // middle points on a line: (1,0) goes when (2,0) follows (0,0).
        while (k >= 2 && orient(to_p(hull[k - 2]), to_p(hull[k - 1]), to_p(pts[i])) <= 0.0)
            --k;
        hull[k++] = pts[i];
    }
    // The rightmost point already ends the lower chain, so the walk back starts one before it.
    // `lower` keeps that point and the finished chain from being popped.
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {  // upper chain
        while (k >= lower && orient(to_p(hull[k - 2]), to_p(hull[k - 1]), to_p(pts[i])) <= 0.0)
            --k;
        hull[k++] = pts[i];
    }
    hull.resize(k - 1);  // the last point repeats the first
    return hull;
}

std::vector<int32_t> Geometry2D::triangulate_polygon(std::span<const Vector2> polygon) {
    size_t n = polygon.size();
    // The size limit exists because the returned indices are int32_t.
    if (n < 3 || n > size_t(INT32_MAX) || !all_finite(polygon)) return {};
    for (size_t i = 0; i < n; ++i)
        if (polygon[i] == polygon[(i + 1) % n]) return {};
    double area = get_polygon_signed_area(polygon);
    // is_simple comes last because it compares all pairs of edges; the cheaper checks run before
    // it.
    if (area == 0.0 || !is_simple(polygon)) return {};

    // Work counter-clockwise; emit each triangle back in the polygon's own winding.
    bool ccw = area > 0.0;
    std::vector<int32_t> ring(n);
    for (size_t i = 0; i < n; ++i)
        ring[i] = int32_t(ccw ? i : n - 1 - i);
    std::vector<int32_t> out;
    // Each triangle uses up one corner until two remain, so n corners give at most n - 2
    // triangles.
    out.reserve((n - 2) * 3);
    auto pt = [&](int32_t i) { return to_p(polygon[size_t(i)]); };
    auto emit = [&](int32_t a, int32_t b, int32_t c) {
        if (ccw) {
            out.insert(out.end(), {a, b, c});
        } else {
            out.insert(out.end(), {c, b, a});
        }
    };
    // A corner is an ear when it turns left and no other ring corner lies in its closed triangle.
    // For (0,0), (4,0), (4,4), the point (2,2) gives 8, 8 and 0, so it blocks the cut.
    auto is_ear = [&](size_t k) {
        size_t m = ring.size();
        int32_t ip = ring[(k + m - 1) % m], iv = ring[k], in = ring[(k + 1) % m];
        P a = pt(ip), b = pt(iv), c = pt(in);
        if (orient(a, b, c) <= 0.0) return false;
        for (size_t j = 0; j < m; ++j) {
            int32_t ir = ring[j];
            if (ir == ip || ir == iv || ir == in) continue;
            P r = pt(ir);
            // A corner on the triangle's outline also blocks it: cutting there would pinch the rest.
            if (orient(a, b, r) >= 0.0 && orient(b, c, r) >= 0.0 && orient(c, a, r) >= 0.0) return false;
        }
        return true;
    };

    size_t cursor = 0;
    // Every pass removes one corner or returns, so the loop ends.
    while (ring.size() > 3) {
        size_t m = ring.size();
        bool clipped = false;
        for (size_t step = 0; step < m; ++step) {
            size_t k = (cursor + step) % m;
            if (!is_ear(k)) continue;
            emit(ring[(k + m - 1) % m], ring[k], ring[(k + 1) % m]);
            ring.erase(ring.begin() + std::ptrdiff_t(k));
            // Resume at the clipped corner's predecessor, whose angle has just changed. For k = 0
            // that is the last entry of the shortened ring.
            cursor = k == 0 ? ring.size() - 1 : k - 1;
            clipped = true;
            break;
        }
        if (clipped) continue;
        // No ear: only a corner on a straight stretch can go, and it takes no area with it.
        bool dropped = false;
        for (size_t k = 0; k < m && !dropped; ++k) {
            if (orient(pt(ring[(k + m - 1) % m]), pt(ring[k]), pt(ring[(k + 1) % m])) == 0.0) {
                ring.erase(ring.begin() + std::ptrdiff_t(k));
                cursor = k == 0 ? ring.size() - 1 : k - 1;
                dropped = true;
            }
        }
        // Triangles already emitted are discarded too: the result covers the whole polygon or is
        // empty.
        if (!dropped) return {};
    }
    // Three corners remain. A zero area means they lie on a line and add nothing; a negative one
    // means the ring has turned over, so the attempt fails.
    double last = orient(pt(ring[0]), pt(ring[1]), pt(ring[2]));
    if (last < 0.0) return {};
    if (last > 0.0) emit(ring[0], ring[1], ring[2]);
    if (out.empty()) return {};
    return out;
}

std::vector<Geometry2D::Polygon> Geometry2D::offset_polygon(std::span<const Vector2> polygon, float delta,
                                                            PolyJoinType join) {
    ClipperLib::Path path;
    if (!std::isfinite(delta) || !to_path(polygon, path)) return {};
    ClipperLib::JoinType jt = ClipperLib::jtSquare;
    if (join == PolyJoinType::ROUND) jt = ClipperLib::jtRound;
    if (join == PolyJoinType::MITER) jt = ClipperLib::jtMiter;
    try {
        // The miter limit is 2 offset distances. The arc tolerance is in scaled units: 65536 / 16
        // = 4096.
        ClipperLib::ClipperOffset offset(2.0, ARC_TOLERANCE * CLIPPER_SCALE);
        offset.AddPath(path, jt, ClipperLib::etClosedPolygon);
        ClipperLib::Paths solution;
        // delta needs the same scaling as the points.
        offset.Execute(solution, double(delta) * CLIPPER_SCALE);
        return from_paths(solution);
    } catch (...) {
        return {};
    }
}

std::vector<Geometry2D::Polygon> Geometry2D::merge_polygons(std::span<const Vector2> a,
                                                            std::span<const Vector2> b) {
    return boolean_op(a, b, ClipperLib::ctUnion);
}

std::vector<Geometry2D::Polygon> Geometry2D::clip_polygons(std::span<const Vector2> a,
                                                           std::span<const Vector2> b) {
    // The order matters here: `a` is the subject and `b` is cut from it.
    return boolean_op(a, b, ClipperLib::ctDifference);
}

std::vector<Geometry2D::Polygon> Geometry2D::intersect_polygons(std::span<const Vector2> a,
                                                                std::span<const Vector2> b) {
    return boolean_op(a, b, ClipperLib::ctIntersection);
}

std::vector<Geometry2D::Polygon> Geometry2D::exclude_polygons(std::span<const Vector2> a,
                                                              std::span<const Vector2> b) {
    return boolean_op(a, b, ClipperLib::ctXor);
}

}  // namespace qrv
