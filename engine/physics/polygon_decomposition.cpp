#include "engine/physics/polygon_decomposition.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/core/geometry2d.h"

namespace qrv::physics_geometry {
namespace {

// Relative to the squared length of the edges around a corner: below this a turn counts as straight.
constexpr double STRAIGHT = 1e-9;

// -1 for a reflex corner at b, 0 for a straight one, +1 for a convex one (positive-area winding).
int turn(Vector2 a, Vector2 b, Vector2 c) {
    double cross = (double(b.x) - a.x) * (double(c.y) - b.y) - (double(b.y) - a.y) * (double(c.x) - b.x);
    double scale = double((b - a).length_squared()) * double((c - b).length_squared());
    if (cross * cross <= STRAIGHT * scale) return 0;
    return cross > 0.0 ? 1 : -1;
}

bool is_convex(const std::vector<int>& poly, const std::vector<Vector2>& v) {
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i)
        if (turn(v[size_t(poly[i])], v[size_t(poly[(i + 1) % n])], v[size_t(poly[(i + 2) % n])]) < 0)
            return false;
    return true;
}

// Joins b to a across an edge a holds as u -> w and b as w -> u. Empty when they share no edge.
std::vector<int> merge_across(const std::vector<int>& a, const std::vector<int>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        int u = a[i], w = a[(i + 1) % a.size()];
        for (size_t j = 0; j < b.size(); ++j) {
            if (b[j] != w || b[(j + 1) % b.size()] != u) continue;
            std::vector<int> out;
            for (size_t k = 0; k < a.size(); ++k)
                out.push_back(a[(i + 1 + k) % a.size()]);
            for (size_t k = 2; k < b.size(); ++k)
                out.push_back(b[(j + k) % b.size()]);
            return out;
        }
    }
    return {};
}

}  // namespace

std::vector<std::vector<Vector2>> split_convex(const std::vector<Vector2>& hull) {
    std::vector<std::vector<Vector2>> out;
    if (hull.size() < 3) return out;
    if (hull.size() <= size_t(MAX_PIECE_VERTICES)) {
        out.push_back(hull);
        return out;
    }
    // Fans around corner 0; consecutive fans share an edge so the pieces tile the hull.
    for (size_t start = 1; start + 1 < hull.size(); start += MAX_PIECE_VERTICES - 2) {
        std::vector<Vector2> piece{hull[0]};
        for (size_t i = start; i < hull.size() && piece.size() < size_t(MAX_PIECE_VERTICES); ++i)
            piece.push_back(hull[i]);
        if (piece.size() >= 3) out.push_back(std::move(piece));
    }
    return out;
}

std::vector<std::vector<Vector2>> decompose_polygon(const std::vector<Vector2>& outline) {
    // Outlines often repeat a corner or close on their first point; the triangulation wants neither.
    std::vector<Vector2> v;
    for (const Vector2& p : outline)
        if (v.empty() || v.back() != p) v.push_back(p);
    while (v.size() > 1 && v.front() == v.back())
        v.pop_back();
    if (Geometry2D::get_polygon_signed_area(v) < 0.0) std::reverse(v.begin(), v.end());
    std::vector<int32_t> triangles = Geometry2D::triangulate_polygon(v);
    if (triangles.empty()) return {};
    std::vector<std::vector<int>> pieces;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        pieces.push_back({int(triangles[i]), int(triangles[i + 1]), int(triangles[i + 2])});

    // Drop diagonals while the merged piece stays convex and small (Hertel and Mehlhorn's rule).
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i) {
            for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
                if (pieces[i].size() + pieces[j].size() - 2 > size_t(MAX_PIECE_VERTICES)) continue;
                std::vector<int> m = merge_across(pieces[i], pieces[j]);
                if (m.empty()) m = merge_across(pieces[j], pieces[i]);
                if (m.empty() || !is_convex(m, v)) continue;
                pieces[i] = std::move(m);
                pieces.erase(pieces.begin() + std::ptrdiff_t(j));
                merged = true;
            }
        }
    }

    std::vector<std::vector<Vector2>> out;
    out.reserve(pieces.size());
    for (const auto& piece : pieces) {
        // Merging can leave a corner on a straight edge; it adds nothing.
        std::vector<Vector2> pts;
        for (size_t i = 0; i < piece.size(); ++i) {
            Vector2 a = v[size_t(piece[(i + piece.size() - 1) % piece.size()])];
            Vector2 b = v[size_t(piece[i])];
            Vector2 c = v[size_t(piece[(i + 1) % piece.size()])];
            if (turn(a, b, c) != 0) pts.push_back(b);
        }
        if (pts.size() >= 3) out.push_back(std::move(pts));
    }
    return out;
}

}  // namespace qrv::physics_geometry
