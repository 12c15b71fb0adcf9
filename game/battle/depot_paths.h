#pragma once
// How the AI finds its way over a campaign level: two walk grids over the battlefield (a coarse one
// for the enemies, a fine one for the squadmates), the enemies' route and cover search, the
// squadmates' route that keeps behind the player, and the blockers the grids and the bodies collide
// with (boundary walls, water tiles, scenery footprints).
//
// Planning happens on the layout and bodies live in the world (see Arena). The level owns one of
// these and forwards its route operations to it; a map with its own ground replaces the bounds and
// the blocker builders in the level and calls the rest.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/astar_grid2d.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv {
class Node2D;
class PhysicsWorld2D;
class StaticBody2D;
}  // namespace qrv

namespace qrv::combat {
class SandbagCover;
}

namespace qrv::battle {

class DepotPaths {
  public:
    static constexpr float PATH_STEP = 24.0f;
    static constexpr float PATH_CLEARANCE = 15.0f;
    static constexpr float ALLY_PATH_STEP = 16.0f;
    static constexpr float ALLY_PATH_CLEARANCE = 9.5f;
    static constexpr Vector2 PATH_ORIGIN{38.0f, -338.0f};
    static constexpr uint32_t WALK_BLOCKERS = 1 | 32 | 64;
    static constexpr Vector2 HALF_TILE{40.0f, 20.0f};
    static constexpr float WALL_THICKNESS = 256.0f;
    // Water tiles this far outside the play area still get a blocker.
    static constexpr float WATER_MARGIN = 40.0f;
    // How far apart two points must be for a walk between them to have a direction.
    static constexpr float MIN_SEGMENT = 0.1f;

    // Cover search: how far a rifleman goes for a post, how far the target may have passed it, and
    // within what range of the target the post must see it.
    static constexpr float COVER_REACH = 395.0f;
    static constexpr float COVER_PASSED = 18.0f;
    static constexpr float COVER_SIGHT_RANGE = 370.0f;
    static constexpr float COVER_TARGET_WEIGHT = 0.22f;

    struct Footprint {
        std::string_view key;
        std::vector<Vector2> points;
    };
    // Scenery footprints by name prefix, tried in this order.
    static const std::vector<Footprint>& FOOTPRINTS();

    // The level root; its children "Blockers", "WaveGate", "CoastalDepot/Ground" and
    // "CoastalDepot/Scenery" are looked up when needed, so a level without one simply gets no
    // blockers of that kind.
    explicit DepotPaths(Node2D& level);

    // The rectangle both grids cover. By default the base bounds; a level whose map has other
    // bounds points this at its own.
    std::function<Rect2()> bounds_source;

    // ---- Hooks the level may replace ----
    static Rect2 base_path_bounds();
    Rect2 path_bounds() const;
    Vector2 rear_waypoint(Vector2 from, Vector2 to, Vector2 player, bool rear = true);
    void add_boundaries();
    void add_water_barriers();
    void add_prop_footprints();

    // ---- Routes and cover ----
    // A unit direction toward `to` that goes round what blocks the way (zero when from and to
    // coincide or are not finite).
    Vector2 chase_direction(Vector2 from, Vector2 to);
    combat::SandbagCover* find_cover(Vector2 from, Vector2 target);
    bool clear_walk_segment(Vector2 from, Vector2 to, float clearance) const;
    // The nearest free enemy cell within three cells of the point's, or (-1, -1).
    Vector2i nearest_path_cell(Vector2 point);
    Vector2 path_point(Vector2i cell) const;
    // The enemy grid's route between two of its cells (both ends included), rebuilding the grid
    // first when it is marked; empty when no route joins them.
    std::vector<Vector2i> enemy_route(Vector2i from, Vector2i to);
    // Adds one collision polygon to `body` (by default "Blockers") from points in `owner`'s
    // coordinates, each moved by `offset` first.
    void add_footprint(Node2D& owner, const std::vector<Vector2>& points, StaticBody2D* body = nullptr,
                       Vector2 offset = {});

    // ---- Grid upkeep ----
    void invalidate_paths() { paths_dirty = true; }
    // The level's physics step calls this first: rebuilds the enemy grid when it is marked.
    void update_paths();
    void rebuild_paths();
    void rebuild_ally_paths();

    // The grids and their marks.
    AStarGrid2D paths;
    bool paths_dirty = true;
    AStarGrid2D ally_paths;
    bool ally_paths_dirty = true;
    // The squad's advance on the layout; cover depth is measured along it.
    Vector2 cover_forward{1.0f, 0.0f};
    // The posts the enemies may take, in the order they are tried.
    std::vector<combat::SandbagCover*> cover_positions;

    // ---- Looking in ----
    int get_path_rebuilds() const { return path_rebuilds_; }
    int get_ally_path_rebuilds() const { return ally_path_rebuilds_; }
    // Route searches run so far (both grids).
    int64_t get_searches() const { return searches_; }
    // The squadmate cell of a world point and the world point of a squadmate cell.
    static Vector2i ally_cell(Vector2 world_point);
    static Vector2 ally_point(Vector2i cell);

  private:
    // Cells joined by some route share a label (0 for solid cells), so a search toward a cell of
    // another part of the grid is never run: it could only fail after visiting every reachable cell.
    static void label_regions(const AStarGrid2D& grid, std::vector<int32_t>& labels);
    // Fills `grid` from the level's walls over the path bounds and labels its regions.
    void build_grid(AStarGrid2D& grid, std::vector<int32_t>& labels, float step, float clearance) const;
    static bool same_region(const AStarGrid2D& grid, const std::vector<int32_t>& labels, Vector2i a, Vector2i b);
    std::vector<Vector2i> route(AStarGrid2D& grid, const std::vector<int32_t>& labels, Vector2i from, Vector2i to);
    const PhysicsWorld2D* space() const;
    StaticBody2D* body(std::string_view name) const;
    void add_wall(Vector2 from, Vector2 to, StaticBody2D* body);

    Node2D* level_;
    std::vector<int32_t> regions_;
    std::vector<int32_t> ally_regions_;
    int path_rebuilds_ = 0;
    int ally_path_rebuilds_ = 0;
    int64_t searches_ = 0;
};

}  // namespace qrv::battle
