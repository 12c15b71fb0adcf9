#include "engine/physics/polygon_decomposition.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qrv::physics_geometry {
namespace {

constexpr float AREA_EPSILON = 1e-6f;

float cross3(Vector2 o, Vector2 a, Vector2 b) {
    return (a - o).cross(b - o);
}

float signed_area(const std::vector<Vector2>& p) {
    double a = 0.0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Vector2& u = p[i];
        const Vector2& v = p[(i + 1) % n];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return float(a * 0.5);
}

// Drops repeated corners and corners on a straight line between their neighbours.
std::vector<Vector2> clean_outline(const std::vector<Vector2>& in) {
    std::vector<Vector2> p;
    for (const Vector2& v : in) {
        if (!v.is_finite()) return {};
        if (p.empty() || p.back().distance_squared_to(v) > 1e-8f) p.push_back(v);
    }
    while (p.size() > 1 && p.front().distance_squared_to(p.back()) <= 1e-8f)
        p.pop_back();
    bool changed = true;
    while (changed && p.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
            const Vector2& a = p[(i + p.size() - 1) % p.size()];
            const Vector2& b = p[i];
            const Vector2& c = p[(i + 1) % p.size()];
            float scale = std::max(1.0f, (c - a).length_squared());
            if (std::fabs(cross3(a, b, c)) <= AREA_EPSILON * scale) {
                p.erase(p.begin() + std::ptrdiff_t(i));
                changed = true;
                break;
            }
        }
    }
    return p;
}

bool point_in_triangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    // Counter-clockwise triangle: inside or on an edge when no edge has p strictly to its right.
    return cross3(a, b, p) >= 0.0f && cross3(b, c, p) >= 0.0f && cross3(c, a, p) >= 0.0f;
}

bool is_convex(const std::vector<int>& poly, const std::vector<Vector2>& v) {
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        if (cross3(v[size_t(poly[i])], v[size_t(poly[(i + 1) % n])], v[size_t(poly[(i + 2) % n])]) <
            -AREA_EPSILON)
            return false;
    }
    return true;
}

// Merges b into a across the shared edge a[i] -> a[i+1] (which b holds reversed). Empty when they do not
// share it.
std::vector<int> merge_across(const std::vector<int>& a, const std::vector<int>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        int u = a[i], w = a[(i + 1) % a.size()];
        for (size_t j = 0; j < b.size(); ++j) {
            if (b[j] != w || b[(j + 1) % b.size()] != u) continue;
            std::vector<int> out;
            // a from w around to u, then b's corners strictly between u and w.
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

std::vector<Vector2> convex_hull(const std::vector<Vector2>& points) {
    std::vector<Vector2> p;
    p.reserve(points.size());
    for (const Vector2& v : points)
        if (v.is_finite()) p.push_back(v);
    std::sort(p.begin(), p.end(),
              [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3) return p;
    std::vector<Vector2> h(p.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross3(h[k - 2], h[k - 1], p[i]) <= 0.0f)
            --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross3(h[k - 2], h[k - 1], p[i - 1]) <= 0.0f)
            --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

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
    std::vector<Vector2> v = clean_outline(outline);
    if (v.size() < 3) return {};
    if (signed_area(v) < 0.0f) std::reverse(v.begin(), v.end());
    if (std::fabs(signed_area(v)) <= AREA_EPSILON) return {};

    std::vector<std::vector<int>> pieces;
    std::vector<int> ring(v.size());
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = int(i);
    size_t guard = ring.size() * ring.size() + 8;
    while (ring.size() > 3) {
        if (guard-- == 0) return {};
        bool clipped = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            size_t ia = (i + ring.size() - 1) % ring.size(), ic = (i + 1) % ring.size();
            Vector2 a = v[size_t(ring[ia])], b = v[size_t(ring[i])], c = v[size_t(ring[ic])];
            if (cross3(a, b, c) <= AREA_EPSILON) continue;
            bool blocked = false;
            for (size_t j = 0; j < ring.size() && !blocked; ++j) {
                if (j == ia || j == i || j == ic) continue;
                Vector2 p = v[size_t(ring[j])];
                if (p == a || p == b || p == c) continue;
                blocked = point_in_triangle(p, a, b, c);
            }
            if (blocked) continue;
            pieces.push_back({ring[ia], ring[i], ring[ic]});
            ring.erase(ring.begin() + std::ptrdiff_t(i));
            clipped = true;
            break;
        }
        if (!clipped) return {};  // no ear: the outline crosses itself
    }
    pieces.push_back(ring);

    // Hertel-Mehlhorn style: drop diagonals while the merged piece stays convex and small.
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i) {
            for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
                if (pieces[i].size() + pieces[j].size() - 2 > size_t(MAX_PIECE_VERTICES)) continue;
                std::vector<int> m = merge_across(pieces[i], pieces[j]);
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
        std::vector<Vector2> pts;
        for (int idx : piece)
            pts.push_back(v[size_t(idx)]);
        out.push_back(std::move(pts));
    }
    return out;
}

}  // namespace qrv::physics_geometry
