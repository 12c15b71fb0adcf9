/*
 * Turns an outline into the one shape that the base class hands to the parent body. The
 * constructor and both setters store their input and end in rebuild, which checks the corners,
 * builds either a list of edges or a solid, and passes the result, or null, to give_shape. A
 * refused outline is logged at each rebuild and takes away the shape given before.
 */
#include "engine/physics/collision_polygon2d.h"

#include <memory>

#include "engine/core/geometry2d.h"
#include "engine/core/log.h"
#include "engine/physics/concave_polygon_shape2d.h"
#include "engine/physics/polygon_shape2d.h"

namespace qrv {
namespace {

// Whether two edges that share no corner cross (the outline is taken as closed).
bool crosses_itself(const std::vector<Vector2>& p) {
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        // j starts two past i because edges i and i + 1 share a corner and would touch there. With
        // four corners only the pairs 0-2 and 1-3 are tested.
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // neighbours across the closing edge
            if (Geometry2D::segment_intersects_segment(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n]))
                return true;
        }
    }
    return false;
}

bool all_finite(const std::vector<Vector2>& p) {
    for (const Vector2& v : p)
        if (!v.is_finite()) return false;
    return true;
}

}  // namespace

CollisionPolygon2D::CollisionPolygon2D(std::vector<Vector2> polygon, BuildMode mode) : CollisionPolygon2D() {
    polygon_ = std::move(polygon);
    mode_ = mode;
    rebuild();
}

void CollisionPolygon2D::set_polygon(std::vector<Vector2> polygon) {
    polygon_ = std::move(polygon);
    rebuild();
}

void CollisionPolygon2D::set_build_mode(BuildMode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    rebuild();
}

void CollisionPolygon2D::rebuild() {
    if (polygon_.empty()) {
        give_shape(nullptr);
        return;
    }
    const char* fault = nullptr;
    if (!all_finite(polygon_))
        fault = "has a corner that is not a finite number";
    else if (polygon_.size() < 3)
        fault = "has fewer than three corners";
    std::shared_ptr<Shape2D> shape;
    if (!fault && mode_ == BuildMode::SEGMENTS) {
        std::vector<Vector2> segments;
        // The shape reads end points in pairs, so each corner goes in twice: a triangle gives six
        // points, the last pair closing back to corner 0.
        for (size_t i = 0; i < polygon_.size(); ++i) {
            segments.push_back(polygon_[i]);
            segments.push_back(polygon_[(i + 1) % polygon_.size()]);
        }
        shape = std::make_shared<ConcavePolygonShape2D>(std::move(segments));
    } else if (!fault) {
        auto solid = std::make_shared<PolygonShape2D>(polygon_);
        // The empty piece list is what refuses the outline; the quadratic crossing test runs only
        // then, to pick the wording.
        if (solid->get_convex_pieces().empty())
            fault = crosses_itself(polygon_) ? "crosses itself" : "has no area";
        else
            shape = std::move(solid);
    }
    if (fault)
        log_warning("Collision polygon '%s' (%zu corners) %s; it gives no collision shape.",
                    get_name().c_str(), polygon_.size(), fault);
    give_shape(std::move(shape));
}

}  // namespace qrv
