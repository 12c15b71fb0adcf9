#include "engine/physics/collision_geometry.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>

namespace qrv::collision_geometry {
namespace {

constexpr int MAX_CAST_ITERATIONS = 32;
constexpr float MIN_TOLERANCE = 1e-5f;

void make_proxy(const b2Shape& shape, b2DistanceProxy& proxy) {
    proxy.Set(&shape, 0);
    proxy.m_radius = shape.GetType() == b2Shape::e_circle ? shape.m_radius : 0.0f;
}

b2DistanceOutput run_distance(const b2Shape& a, const b2Transform& xa, const b2Shape& b,
                              const b2Transform& xb, b2SimplexCache& cache) {
    b2DistanceInput input;
    make_proxy(a, input.proxyA);
    make_proxy(b, input.proxyB);
    input.transformA = xa;
    input.transformB = xb;
    input.useRadii = true;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output;
}

}  // namespace

float distance(const b2Shape& a, const b2Transform& xa, const b2Shape& b, const b2Transform& xb,
               b2Vec2* point_a, b2Vec2* point_b) {
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput out = run_distance(a, xa, b, xb, cache);
    if (point_a) *point_a = out.pointA;
    if (point_b) *point_b = out.pointB;
    return out.distance;
}

bool overlap(const b2Shape& a, const b2Transform& xa, const b2Shape& b, const b2Transform& xb, float margin) {
    return distance(a, xa, b, xb) <= std::max(margin, 10.0f * b2_epsilon);
}

bool penetration(const b2Shape& obstacle, const b2Transform& xa, const b2Shape& mover, const b2Transform& xb,
                 float inflate, b2Vec2& normal, float& depth) {
    b2Manifold m;
    m.pointCount = 0;
    float ra = 0.0f, rb = 0.0f;
    bool flipped = false;  // the manifold was computed with the mover as its shape A
    const auto mover_type = mover.GetType();
    if (mover_type != b2Shape::e_circle && mover_type != b2Shape::e_polygon) return false;

    b2CircleShape mover_circle;
    b2PolygonShape mover_polygon;
    if (mover_type == b2Shape::e_circle) {
        mover_circle = static_cast<const b2CircleShape&>(mover);
        mover_circle.m_radius += inflate;
        rb = mover_circle.m_radius;
    } else {
        mover_polygon = static_cast<const b2PolygonShape&>(mover);
        mover_polygon.m_radius = inflate;
        rb = inflate;
    }

    switch (obstacle.GetType()) {
        case b2Shape::e_circle: {
            b2CircleShape a = static_cast<const b2CircleShape&>(obstacle);
            ra = a.m_radius;
            if (mover_type == b2Shape::e_circle) {
                b2CollideCircles(&m, &a, xa, &mover_circle, xb);
            } else {
                b2CollidePolygonAndCircle(&m, &mover_polygon, xb, &a, xa);
                flipped = true;
            }
            break;
        }
        case b2Shape::e_polygon: {
            b2PolygonShape a = static_cast<const b2PolygonShape&>(obstacle);
            a.m_radius = 0.0f;
            if (mover_type == b2Shape::e_circle)
                b2CollidePolygonAndCircle(&m, &a, xa, &mover_circle, xb);
            else
                b2CollidePolygons(&m, &a, xa, &mover_polygon, xb);
            break;
        }
        case b2Shape::e_edge: {
            b2EdgeShape a = static_cast<const b2EdgeShape&>(obstacle);
            a.m_radius = 0.0f;
            if (mover_type == b2Shape::e_circle)
                b2CollideEdgeAndCircle(&m, &a, xa, &mover_circle, xb);
            else
                b2CollideEdgeAndPolygon(&m, &a, xa, &mover_polygon, xb);
            break;
        }
        default:
            return false;
    }
    if (m.pointCount == 0) return false;
    b2WorldManifold wm;
    if (flipped) {
        wm.Initialize(&m, xb, rb, xa, ra);
        normal = -wm.normal;
    } else {
        wm.Initialize(&m, xa, ra, xb, rb);
        normal = wm.normal;
    }
    float separation = wm.separations[0];
    for (int i = 1; i < m.pointCount; ++i)
        separation = std::min(separation, wm.separations[i]);
    depth = -separation;
    return true;
}

namespace {

// Witness points a few thousandths of a metre apart give a noisy direction (float positions far from the
// origin); the contact manifold gives the exact face normal whenever a face is involved.
void refine_normal(const b2Shape& obstacle, const b2Transform& xa, const b2Shape& mover,
                   const b2Transform& xb, b2Vec2 motion, float reach, CastHit& hit) {
    b2Transform at = xb;
    at.p = xb.p + hit.t * motion;
    b2Vec2 n;
    float depth;
    if (penetration(obstacle, xa, mover, at, reach, n, depth) && b2Dot(n, hit.normal) > 0.9f) hit.normal = n;
}

}  // namespace

bool cast(const b2Shape& obstacle, const b2Transform& xa, const b2Shape& mover, const b2Transform& xb,
          b2Vec2 motion, float target, CastHit& hit) {
    const float tolerance = std::max(0.25f * target, MIN_TOLERANCE);
    b2SimplexCache cache;
    cache.count = 0;
    b2Transform moved = xb;
    // Conservative advancement: the gap is a convex function of t under pure translation, so stepping to
    // where the tangent line reaches the goal never overshoots it.
    float t = 0.0f;
    bool arrived = false;  // the gap has closed to `target`; now find out whether it would close further
    CastHit contact;
    for (int iteration = 0; iteration < MAX_CAST_ITERATIONS; ++iteration) {
        moved.p = xb.p + t * motion;
        b2DistanceOutput out = run_distance(obstacle, xa, mover, moved, cache);
        if (out.distance <= 10.0f * b2_epsilon) {
            if (arrived) {
                hit = contact;
                return true;
            }
            // Overlapping from the start: only motion that goes deeper is blocked, so a body caught inside
            // something can always leave it.
            b2Vec2 n;
            float depth;
            if (!penetration(obstacle, xa, mover, moved, 0.0f, n, depth)) return false;
            if (b2Dot(motion, n) >= 0.0f) return false;
            hit = {t, n, out.pointA};
            return true;
        }
        b2Vec2 n = out.pointB - out.pointA;
        n.Normalize();
        const float approach = -b2Dot(motion, n);
        const float d = out.distance;
        if (!arrived && d <= target + tolerance) {
            arrived = true;
            contact = {t, n, out.pointA};
        }
        // Blocked only when the gap would really shrink below the target: a body gliding along a row of
        // flush boxes or segments touches each seam corner at exactly the target and must pass.
        const float goal = arrived ? target - tolerance : target;
        if (arrived && d <= goal + 0.5f * tolerance) {
            if (approach <= 0.0f) return false;
            hit = contact;
            refine_normal(obstacle, xa, mover, xb, motion, target + 2.0f * tolerance, hit);
            return true;
        }
        if (approach <= 0.0f) return false;
        t += (d - goal) / approach;
        if (t > 1.0f) return false;
    }
    // Not converged: stop at the first contact, or where the advance got to, which is short of the obstacle.
    if (!arrived) {
        moved.p = xb.p + t * motion;
        b2Vec2 pa, pb;
        distance(obstacle, xa, mover, moved, &pa, &pb);
        b2Vec2 n = pb - pa;
        n.Normalize();
        contact = {t, n, pa};
    }
    hit = contact;
    return true;
}

}  // namespace qrv::collision_geometry
