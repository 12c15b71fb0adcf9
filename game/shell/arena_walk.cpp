/*
 * Turns physics queries into walking data: one routine samples a rectangle at regular steps with a
 * circle and marks the matching grid cells solid, the other casts parallel rays to tell whether a
 * straight path is free. Both test bodies on the caller's mask, leave areas out and keep no state
 * between calls. The grid routine takes layout coordinates and converts each sample to world
 * space, while the segment check works on world points as given.
 */
#include "game/shell/arena_walk.h"

#include "game/shell/core/arena.h"

#include <cmath>
#include <memory>

#include "engine/physics/circle_shape2d.h"
#include "engine/physics/physics_queries.h"
#include "engine/physics/physics_world2d.h"

namespace qrv::shell {

namespace {
// Start-up grids are meant for level sizes; this bounds a bad call instead of allocating without limit.
constexpr double MAX_CELLS_PER_AXIS = 4096.0;
}  // namespace

void ArenaWalk::build_walk_grid(AStarGrid2D& grid, const PhysicsWorld2D& space, Vector2 origin, Vector2 end,
                                float step, float clearance, uint32_t mask) {
    Vector2i cells{0, 0};
    if (step > 0.0f && std::isfinite(step) && origin.is_finite() && end.is_finite()) {
        // The + 1 counts the starting column: a width of 100 with step 32 gives floor(3.125) + 1 =
        // 4 cells, at offsets 0, 32, 64 and 96. An end before the origin gives less than 1.
        double cx = std::floor(double(end.x - origin.x) / step) + 1.0;
        double cy = std::floor(double(end.y - origin.y) / step) + 1.0;
        // The range is tested while the counts are still doubles, because casting a value too
        // large for int32_t is undefined.
        if (cx >= 1.0 && cy >= 1.0 && cx <= MAX_CELLS_PER_AXIS && cy <= MAX_CELLS_PER_AXIS)
            cells = {int32_t(cx), int32_t(cy)};
    }
    grid.set_region(Rect2i{{0, 0}, cells});
    grid.set_diagonal_mode(AStarGrid2D::DiagonalMode::ONLY_IF_NO_OBSTACLES);
    grid.update();

    PhysicsShapeQueryParameters2D query;
    query.shape = std::make_shared<CircleShape2D>(clearance);
    query.collision_mask = mask;
    query.collide_with_bodies = true;
    query.collide_with_areas = false;
    std::vector<Transform2D> placements;
    placements.reserve(size_t(cells.x) * size_t(cells.y));
    for (int32_t y = 0; y < cells.y; ++y)
        for (int32_t x = 0; x < cells.x; ++x)
            placements.push_back(Transform2D::translation(Arena::to_world(origin + Vector2{float(x), float(y)} * step)));
    // Results follow the order of the placements, row by row, so with 4 columns cell (1, 2) reads
    // entry 2 * 4 + 1 = 9.
    const std::vector<uint8_t> blocked = space.overlaps_at(query, placements);
    for (int32_t y = 0; y < cells.y; ++y)
        for (int32_t x = 0; x < cells.x; ++x)
            grid.set_point_solid({x, y}, blocked[size_t(y) * size_t(cells.x) + size_t(x)] != 0);
}

bool ArenaWalk::walk_segment_clear(const PhysicsWorld2D& space, Vector2 start, Vector2 end, float clearance,
                                   uint32_t mask) {
    Vector2 along = end - start;
    // So short a step has no dependable direction to normalise, and it counts as clear without a
    // query.
    if (along.length() < 0.1f) return true;
    Vector2 side = along.normalized().orthogonal() * clearance;
    PhysicsRayQueryParameters2D ray;
    ray.collision_mask = mask;
    ray.collide_with_bodies = true;
    ray.collide_with_areas = false;
    ray.hit_from_inside = false;
    for (Vector2 shift : {Vector2{}, side, -side}) {
        ray.from = start + shift;
        ray.to = end + shift;
        if (space.intersect_ray(ray)) return false;
    }
    return true;
}

}  // namespace qrv::shell
