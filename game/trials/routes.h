#pragma once
// The mass assault's routes: at the first attack the battlefield is sampled once into a walk grid,
// and for each team a breadth-first flow field points every reachable cell one step closer to a
// short goal line in front of the enemy barracks. A trooper's next step is then one lookup, with a
// nearest-cell fallback for one standing on a blocked cell; thousands of troopers share the fields.
//
// Positions are offsets of the trials ground layout (depth, across) about the world origin, the
// space `Ground::project` turns into world points.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/vector2.h"

namespace qrv {
class Node2D;
class PhysicsWorld2D;
}  // namespace qrv

namespace qrv::trials {

class Routes {
  public:
    static constexpr Vector2 ORIGIN{-715.0f, -572.0f};
    static constexpr Vector2 END{715.0f, 572.0f};
    static constexpr float STEP = 14.0f;
    static constexpr float CLEARANCE = 8.0f;
    // Solid scenery, bounds and banks, barbed wire.
    static constexpr uint32_t MASK = 1 | 32 | 64;
    static constexpr std::array<Vector2i, 8> NEIGHBORS = {
        {{1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, -1}, {1, 1}, {-1, -1}, {-1, 1}}};
    static constexpr float GOAL_SETBACK = 145.0f;
    // Across offsets of the goal line's samples: -144, -130, ..., 136.
    static constexpr float GOAL_FIRST = -144.0f;
    static constexpr int GOAL_SAMPLES = 21;
    static constexpr int FALLBACK_REACH = 5;
    static constexpr int COLUMNS = 103;  // floor(1430 / 14) + 1
    static constexpr int ROWS = 82;      // floor(1144 / 14) + 1

    // ---- The grid: empty until the first rebuild ----
    Vector2i size() const { return size_; }
    bool built() const { return size_.x > 0; }
    // Rows sampled so far, and whether both fields have been built since.
    int sampled_rows() const { return sampled_rows_; }
    bool has_fields() const { return fields_built_; }
    // Inside the grid and not solid.
    bool walkable(Vector2i cell) const;
    // (layout - ORIGIN) / STEP, rounded per axis (halves away from zero).
    static Vector2i cell_at(Vector2 layout);
    static Vector2 layout_of(Vector2i cell) { return ORIGIN + Vector2{float(cell.x), float(cell.y)} * STEP; }

    // Samples the grid against the space and builds both fields toward the barracks of the other
    // team (`targets` by team; a missing one leaves that field empty).
    void rebuild(const PhysicsWorld2D& space, const std::array<Node2D*, 2>& targets);
    // The parts of a rebuild, so the sampling can be spread over steps: the next `count` rows of the
    // grid (the first call sizes it), then the fields toward the two barracks' layout offsets.
    void sample_rows(const PhysicsWorld2D& space, int count);
    void build_fields(const std::array<std::optional<Vector2>, 2>& bases);
    // A grid of given cells, none solid, for tests and tools.
    void reset(Vector2i cells);
    void set_solid(Vector2i cell, bool solid = true);
    // One team's field toward a goal line at `depth`, samples across `across` + the goal offsets.
    void build_field(int team, float depth, float across);

    // The world point a trooper of `team` at `layout` (its layout offset) and `world` (its world
    // position) walks to next: its own position on the goal line, the next cell's point on the
    // field, the nearest mapped cell within 5 when its own is not mapped, else its own position.
    Vector2 next_point(Vector2 layout, int team, Vector2 world) const;
    // The cell a mapped cell leads to, or none when the cell is not in the team's field.
    std::optional<Vector2i> toward(int team, Vector2i cell) const;
    // Cells in a team's field.
    size_t mapped(int team) const;

  private:
    int index(Vector2i cell) const { return cell.y * size_.x + cell.x; }
    Vector2i cell_of(int index) const { return {index % size_.x, index / size_.x}; }
    bool inside(Vector2i cell) const {
        return cell.x >= 0 && cell.y >= 0 && cell.x < size_.x && cell.y < size_.y;
    }

    Vector2i size_{0, 0};
    std::vector<uint8_t> solid_;
    // By team: per cell, the index of the cell it leads to, or -1 when not mapped.
    std::array<std::vector<int32_t>, 2> toward_enemy_;
    std::array<size_t, 2> mapped_{0, 0};
    int sampled_rows_ = 0;
    bool fields_built_ = false;
};

}  // namespace qrv::trials
