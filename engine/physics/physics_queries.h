#pragma once
// Parameters and results of the world's queries. All positions are world pixels. A query finds a collider
// when `collision_mask & collider layer` is non-zero; bodies and areas can be asked for separately.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/transform2d.h"
#include "engine/core/vector2.h"

namespace qrv {

class CollisionObject2D;
class Shape2D;

struct PhysicsRayQueryParameters2D {
    Vector2 from;
    Vector2 to;
    uint32_t collision_mask = std::numeric_limits<uint32_t>::max();
    std::vector<const CollisionObject2D*> exclude;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
    // Box2D never reports a shape that contains the start point. With this on, such a shape is the hit, at
    // the start point with a zero normal; with it off, such a shape is passed through entirely.
    bool hit_from_inside = false;
};

struct PhysicsRayResult2D {
    Vector2 position;
    Vector2 normal;
    CollisionObject2D* collider = nullptr;
    ObjectId collider_id;  // the collider's owner
    int shape = 0;
};

struct PhysicsPointQueryParameters2D {
    Vector2 position;
    uint32_t collision_mask = std::numeric_limits<uint32_t>::max();
    std::vector<const CollisionObject2D*> exclude;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
};

struct PhysicsShapeQueryParameters2D {
    std::shared_ptr<const Shape2D> shape;
    Transform2D transform;
    // Colliders nearer than this (pixels) also count.
    float margin = 0.0f;
    uint32_t collision_mask = std::numeric_limits<uint32_t>::max();
    std::vector<const CollisionObject2D*> exclude;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
};

// One collider shape found by a point or shape query.
struct PhysicsShapeResult2D {
    CollisionObject2D* collider = nullptr;
    ObjectId collider_id;
    int shape = 0;
};

}  // namespace qrv
