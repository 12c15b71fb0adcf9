#pragma once
// Exact pair tests between two Box2D shapes for queries and character motion. Box2D pads polygons and
// segments with a skin of b2_polygonRadius for its solver; these tests drop it, so a query or a sliding
// character sees the shapes exactly as they were given (in metres, as the fixtures hold them).
#include <box2d/b2_distance.h>
#include <box2d/b2_math.h>
#include <box2d/b2_shape.h>

namespace qrv::collision_geometry {

// Distance between the two shapes' surfaces; 0 when they touch or overlap.
float distance(const b2Shape& a, const b2Transform& xa, const b2Shape& b, const b2Transform& xb,
               b2Vec2* point_a = nullptr, b2Vec2* point_b = nullptr);

bool overlap(const b2Shape& a, const b2Transform& xa, const b2Shape& b, const b2Transform& xb, float margin);

// How far `mover`, grown by `inflate`, reaches into `obstacle`: `normal` points from the obstacle toward the
// mover and `depth` is positive when the grown mover overlaps it. False when they are apart (or the mover is
// a segment, which has no inside to push out of).
bool penetration(const b2Shape& obstacle, const b2Transform& xa, const b2Shape& mover, const b2Transform& xb,
                 float inflate, b2Vec2& normal, float& depth);

struct CastHit {
    float t = 1.0f;  // fraction of the motion before the gap closes to the target distance
    b2Vec2 normal;   // from the obstacle toward the mover
    b2Vec2 point;    // on the obstacle
};

// Sweeps `mover` from `xb` along `motion` until its gap to `obstacle` would close below `target`. Motion
// that only grazes the obstacle (the gap never falls noticeably below `target`) and motion away from an
// overlap are free.
bool cast(const b2Shape& obstacle, const b2Transform& xa, const b2Shape& mover, const b2Transform& xb,
          b2Vec2 motion, float target, CastHit& hit);

}  // namespace qrv::collision_geometry
