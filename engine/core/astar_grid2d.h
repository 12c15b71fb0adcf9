#pragma once
// A* path finder on a rectangular grid of cells. Steps go to the 8 neighbours (or 4), costing 1 straight
// and √2 diagonally, times the weight scale of the cell stepped into. By default a diagonal step is taken
// only when both orthogonal cells beside it are free, so a route never cuts a blocked corner.
//
// Routes are deterministic: among equally cheap candidates the search prefers the one with the lower
// estimate total, then the one farther from the start, then the one found first; neighbours are tried
// in reading order (up-left, up, up-right, left, right, down-left, down, down-right).
//
// Changing the region marks the grid dirty; update() rebuilds it (every cell free, weight 1) and must
// run before cells are marked or paths are asked for.
#include <cstdint>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv {

class AStarGrid2D {
  public:
    enum class DiagonalMode { ALWAYS, NEVER, AT_LEAST_ONE_WALKABLE, ONLY_IF_NO_OBSTACLES };
    enum class Heuristic { EUCLIDEAN, MANHATTAN, OCTILE, CHEBYSHEV };

    // update() refuses larger regions (the search keeps about 24 bytes per cell).
    static constexpr int64_t MAX_CELLS = int64_t(1) << 22;

    void set_region(const Rect2i& region);
    Rect2i get_region() const { return region_; }
    // Cell (x, y) stands at offset + (x, y) × cell_size in point paths.
    void set_cell_size(Vector2 size) { cell_size_ = size; }
    Vector2 get_cell_size() const { return cell_size_; }
    void set_offset(Vector2 offset) { offset_ = offset; }
    Vector2 get_offset() const { return offset_; }
    void set_diagonal_mode(DiagonalMode mode) { diagonal_mode_ = mode; }
    DiagonalMode get_diagonal_mode() const { return diagonal_mode_; }
    // The estimate of the remaining cost; octile (exact on an open grid with diagonals) by default.
    void set_default_estimate_heuristic(Heuristic heuristic) { heuristic_ = heuristic; }
    Heuristic get_default_estimate_heuristic() const { return heuristic_; }

    bool is_dirty() const { return dirty_; }
    // Rebuilds the cells for the region, all free with weight 1. A region with a negative size or more
    // than MAX_CELLS cells is refused with an error: the grid is then empty (and not dirty).
    bool update();
    // Empties the region and the cells.
    void clear();

    bool is_in_bounds(int32_t x, int32_t y) const { return region_.has_point({x, y}); }
    bool is_in_boundsv(Vector2i id) const { return region_.has_point(id); }

    // Marking needs an up-to-date grid and a cell inside it (errors are logged and ignored).
    void set_point_solid(Vector2i id, bool solid = true);
    // A cell outside the grid counts as solid: nothing can stand there.
    bool is_point_solid(Vector2i id) const;
    // Weights must be finite and not negative. The estimate assumes steps cost at least 1, so with
    // weights below 1 a route is still found but need not be the cheapest.
    void set_point_weight_scale(Vector2i id, float weight);
    float get_point_weight_scale(Vector2i id) const;
    // The part of `region` inside the grid.
    void fill_solid_region(const Rect2i& region, bool solid = true);
    void fill_weight_scale_region(const Rect2i& region, float weight);

    Vector2 get_point_position(Vector2i id) const;

    // The cells of a cheapest route, both ends included; {from} when from == to. Empty when the grid is
    // dirty, when either end is outside the grid or solid, or when the goal cannot be reached, unless
    // allow_partial_path is set: then the route leads to the reachable cell with the least estimate
    // to the goal (the cheaper one on a tie), which may be `from` alone.
    std::vector<Vector2i> get_id_path(Vector2i from, Vector2i to, bool allow_partial_path = false);
    // The same route as points (get_point_position of each cell).
    std::vector<Vector2> get_point_path(Vector2i from, Vector2i to, bool allow_partial_path = false);

  private:
    struct Open {
        double f;
        double g;
        uint32_t order;  // pushes so far in this search; at most 8 per cell, so it cannot wrap
        int32_t cell;
    };

    int64_t index_of(Vector2i id) const;  // -1 outside the built grid
    Vector2i id_of(int32_t index) const;
    double estimate(Vector2i a, Vector2i b) const;
    static bool open_before(const Open& a, const Open& b);
    // A 4-ary min-heap on open_before with one entry per open cell (heap_pos_ finds it), so a cheaper
    // way to a cell updates its entry instead of leaving a stale one behind.
    void heap_place(size_t i, const Open& e);
    void heap_sift_up(size_t i);
    void heap_sift_down(size_t i);
    void heap_push_or_update(const Open& e);
    Open heap_pop();

    Rect2i region_;
    Rect2i built_;  // the region the cell arrays were made for
    Vector2 cell_size_{1.0f, 1.0f};
    Vector2 offset_;
    DiagonalMode diagonal_mode_ = DiagonalMode::ONLY_IF_NO_OBSTACLES;
    Heuristic heuristic_ = Heuristic::OCTILE;
    bool dirty_ = false;

    std::vector<uint8_t> solid_;
    std::vector<float> weight_;
    // Search scratch, reused between calls; a cell's entries count only when its stamp is current.
    std::vector<double> g_;
    std::vector<int32_t> parent_;
    std::vector<uint32_t> stamp_;
    std::vector<uint8_t> closed_;
    std::vector<uint32_t> heap_pos_;
    std::vector<Open> heap_;
    uint32_t search_ = 0;
};

}  // namespace qrv
