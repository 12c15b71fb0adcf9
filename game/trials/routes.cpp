/*
 * Turns the battlefield into a walk grid and answers where a trooper steps next. Sampling marks
 * the solid cells from the physics space, then a breadth-first search spreads outward from each
 * team's goal line and stores in every reached cell the index of the cell it was reached from.
 * Following those indices leads back to the goal. Sampling has to finish before the fields are
 * built, because a field is not updated when cells change later. Solidity and both fields share
 * one row-by-row index.
 */
#include "game/trials/routes.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>

#include "engine/physics/circle_shape2d.h"
#include "engine/physics/physics_queries.h"
#include "engine/physics/physics_world2d.h"
#include "game/trials/ground.h"

namespace qrv::trials {

// Cell points lie at ORIGIN + cell * STEP, so rounding picks the nearest one: depth -700 gives 15
// / 14 = 1.07, column 1.
Vector2i Routes::cell_at(Vector2 layout) {
    const Vector2 scaled = (layout - ORIGIN) / STEP;
    // A point far outside any grid stays far outside rather than wrapping.
    constexpr float LIMIT = 1.0e6f;
    auto whole = [&](float v) {
        // NaN and infinity have no cell and cannot be converted to an integer, so they become the
        // lowest int32, which inside() rejects and next_point tests for.
        if (!std::isfinite(v)) return std::numeric_limits<int32_t>::min();
        return int32_t(std::round(std::clamp(v, -LIMIT, LIMIT)));
    };
    return {whole(scaled.x), whole(scaled.y)};
}

bool Routes::walkable(Vector2i cell) const {
    return inside(cell) && !solid_[size_t(index(cell))];
}

void Routes::reset(Vector2i cells) {
    size_ = {std::max(cells.x, 0), std::max(cells.y, 0)};
    sampled_rows_ = 0;
    fields_built_ = false;
    // One empty axis empties both, so built(), which looks at the columns alone, agrees with the
    // storage.
    if (size_.x == 0 || size_.y == 0) size_ = {0, 0};
    solid_.assign(size_t(size_.x) * size_t(size_.y), 0);
    for (int team = 0; team < 2; ++team) {
        toward_enemy_[size_t(team)].assign(solid_.size(), -1);
        mapped_[size_t(team)] = 0;
    }
}

void Routes::set_solid(Vector2i cell, bool solid) {
    if (inside(cell)) solid_[size_t(index(cell))] = solid ? 1 : 0;
}

// sampled_rows_ is the cursor between calls: with 82 rows and a count of 30, successive calls take
// rows 0-29, 30-59 and 60-81, and later ones an empty range until reset() puts the cursor back.
void Routes::sample_rows(const PhysicsWorld2D& space, int count) {
    if (!built()) reset({COLUMNS, ROWS});
    const int from = sampled_rows_, to = std::min(size_.y, sampled_rows_ + std::max(count, 0));
    sampled_rows_ = to;
    PhysicsShapeQueryParameters2D query;
    query.shape = std::make_shared<CircleShape2D>(CLEARANCE);
    query.collision_mask = MASK;
    query.collide_with_bodies = true;
    query.collide_with_areas = false;
    std::vector<Transform2D> placements;
    placements.reserve(size_t(std::max(to - from, 0)) * size_t(size_.x));
    for (int y = from; y < to; ++y)
        for (int x = 0; x < size_.x; ++x) placements.push_back(Transform2D::translation(Ground::project(layout_of({x, y}))));
    // The answers come back in the order of the placements, so the loop below must walk rows and
    // columns exactly as the one above.
    const std::vector<uint8_t> blocked = space.overlaps_at(query, placements);
    size_t i = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < size_.x; ++x) set_solid({x, y}, blocked[i++] != 0);
}

void Routes::build_fields(const std::array<std::optional<Vector2>, 2>& bases) {
    fields_built_ = true;
    for (int team = 0; team < 2; ++team) {
        // Bases are indexed by the team that owns them, while a field leads to the other side:
        // team 0 reads bases[1].
        const std::optional<Vector2>& base = bases[size_t(1 - team)];
        if (!base) {
            toward_enemy_[size_t(team)].assign(solid_.size(), -1);
            mapped_[size_t(team)] = 0;
            continue;
        }
        // The goal line is set back from the base toward depth zero: a base at 600 gives 455, one
        // at -600 gives -455.
        const float sign = base->x < 0.0f ? -1.0f : 1.0f;
        build_field(team, base->x - sign * GOAL_SETBACK, base->y);
    }
}

void Routes::rebuild(const PhysicsWorld2D& space, const std::array<Node2D*, 2>& targets) {
    sample_rows(space, ROWS);
    std::array<std::optional<Vector2>, 2> bases;
    for (int team = 0; team < 2; ++team)
        if (targets[size_t(team)]) bases[size_t(team)] = Ground::unproject(targets[size_t(team)]->get_global_position());
    build_fields(bases);
}

void Routes::build_field(int team, float depth, float across) {
    if (team < 0 || team > 1) return;
    std::vector<int32_t>& field = toward_enemy_[size_t(team)];
    // -1 means both not mapped and not yet visited, so the search needs no separate visited set.
    field.assign(solid_.size(), -1);
    size_t count = 0;
    std::deque<int32_t> queue;
    for (int s = 0; s < GOAL_SAMPLES; ++s) {
        const Vector2i cell = cell_at({depth, across + GOAL_FIRST + STEP * float(s)});
        // A goal sample that is solid or off the grid is dropped; if all of them are, the queue
        // stays empty and the team gets no field.
        if (!walkable(cell)) continue;
        const int32_t at = index(cell);
        if (field[size_t(at)] >= 0) continue;
        // A goal cell leads to itself, which marks it visited and is how next_point recognises
        // arrival.
        field[size_t(at)] = at;
        queue.push_back(at);
        ++count;
    }
    // First in, first out order means a cell is first reached by the fewest steps, a diagonal
    // counting as one, so its link is never rewritten.
    while (!queue.empty()) {
        const int32_t at = queue.front();
        queue.pop_front();
        const Vector2i current = cell_of(at);
        for (Vector2i d : NEIGHBORS) {
            const Vector2i next = current + d;
            if (!walkable(next) || field[size_t(index(next))] >= 0) continue;
            // No step cuts a blocked corner.
            if (d.x != 0 && d.y != 0 && (!walkable(current + Vector2i{d.x, 0}) || !walkable(current + Vector2i{0, d.y})))
                continue;
            // The link points back toward the goal: with 103 columns, cell (6, 5) reached from
            // goal cell (5, 5) stores 5 * 103 + 5 = 520.
            field[size_t(index(next))] = at;
            queue.push_back(index(next));
            ++count;
        }
    }
    mapped_[size_t(team)] = count;
}

std::optional<Vector2i> Routes::toward(int team, Vector2i cell) const {
    if (team < 0 || team > 1 || !inside(cell)) return std::nullopt;
    const int32_t to = toward_enemy_[size_t(team)][size_t(index(cell))];
    if (to < 0) return std::nullopt;
    return cell_of(to);
}

size_t Routes::mapped(int team) const {
    return team == 0 || team == 1 ? mapped_[size_t(team)] : 0;
}

Vector2 Routes::next_point(Vector2 layout, int team, Vector2 world) const {
    const Vector2i cell = cell_at(layout);
    if (std::optional<Vector2i> to = toward(team, cell)) {
        if (*to == cell) return world;
        return Ground::project(layout_of(*to));
    }
    Vector2 best = world;
    float best_distance = std::numeric_limits<float>::infinity();
    // Subtracting the reach from the lowest int32 would overflow, so a point without a cell stops
    // here.
    if (cell.x == std::numeric_limits<int32_t>::min() || cell.y == std::numeric_limits<int32_t>::min()) return world;
    // Looks through the 11 by 11 block around the cell. Distance is measured between world points,
    // not in cells, and the strict comparison keeps the first of equals.
    for (int dy = -FALLBACK_REACH; dy <= FALLBACK_REACH; ++dy)
        for (int dx = -FALLBACK_REACH; dx <= FALLBACK_REACH; ++dx) {
            const Vector2i near = cell + Vector2i{dx, dy};
            if (!toward(team, near)) continue;
            const Vector2 point = Ground::project(layout_of(near));
            const float d = point.distance_squared_to(world);
            if (d < best_distance) {
                best_distance = d;
                best = point;
            }
        }
    return best;
}

}  // namespace qrv::trials
