/*
 * Approximates a circle by evenly spaced corners on it; other pieces return their points
 * unchanged.
 */
#include "engine/physics/collider_piece2d.h"

#include <algorithm>
#include <cmath>

namespace qrv {

std::vector<Vector2> ColliderPiece2D::to_polygon(int circle_segments) const {
    if (kind != Kind::CIRCLE || points.empty()) return points;
    int n = std::clamp(circle_segments, 3, 1024);
    std::vector<Vector2> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // `i` stops before n, so the first corner isn't repeated: four segments give 0, 90, 180
        // and 270 degrees.
        float a = float(2.0 * M_PI * double(i) / double(n));
        out.push_back(points[0] + Vector2{std::cos(a), std::sin(a)} * radius);
    }
    return out;
}

}  // namespace qrv
