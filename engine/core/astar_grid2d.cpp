/*
 * Runs A* over a rectangle of cells kept in flat arrays, one slot per cell in row order. update
 * sizes the arrays for region_ and records that region in built_; marking and searching work
 * against built_ and are refused while dirty_ is set. get_id_path takes the best open cell from a
 * 4-ary heap, closes it, opens or improves its neighbours, and at the end follows parent_ back to
 * the start. get_point_path turns such a route into positions. The search arrays belong to the
 * grid, so two searches must not run on one object at the same time.
 */
#include "engine/core/astar_grid2d.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace qrv {

namespace {

constexpr double SQRT2 = 1.4142135623730951;

struct Step {
    int32_t dx, dy;
};
// The order matters: it decides Open::order, and so which of several equally cheap routes is
// returned.
constexpr Step NEIGHBOURS[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

}  // namespace

// Setting the same region again keeps the cells and their marks. A new one takes effect at once
// for is_in_bounds, which reads region_, while the cell arrays stay as they were until update.
void AStarGrid2D::set_region(const Rect2i& region) {
    if (region == region_) return;
    region_ = region;
    dirty_ = true;
}

// Everything is emptied before the checks, so a refused region leaves built_ with size zero and
// index_of answers -1 for every cell.
bool AStarGrid2D::update() {
    dirty_ = false;
    solid_.clear();
    weight_.clear();
    g_.clear();
    parent_.clear();
    stamp_.clear();
    closed_.clear();
    heap_pos_.clear();
    heap_.clear();
    built_ = Rect2i{region_.position, {0, 0}};
    int64_t w = region_.size.x, h = region_.size.y;
    if (w < 0 || h < 0) {
        log_error("Path grid region has a negative size (%d x %d); the grid is empty.", region_.size.x,
                  region_.size.y);
        return false;
    }
    // Both sides are below 2^31, so the 64-bit product cannot overflow. The limit, 4194304 cells
    // or 2048 x 2048, also keeps each index within the int32_t used by parent_ and Open::cell.
    if (w * h > MAX_CELLS) {
        log_error("Path grid region of %lld cells exceeds the limit of %lld; the grid is empty.",
                  static_cast<long long>(w * h), static_cast<long long>(MAX_CELLS));
        return false;
    }
    size_t n = size_t(w * h);
    built_ = region_;
    solid_.assign(n, 0);
    weight_.assign(n, 1.0f);
    g_.assign(n, 0.0);
    parent_.assign(n, -1);
    stamp_.assign(n, 0);
    closed_.assign(n, 0);
    heap_pos_.assign(n, UINT32_MAX);
    // Stamps are 0 and the next search gets number 1, so no cell looks visited yet.
    search_ = 0;
    return true;
}

// An empty region passes update's checks, which leaves a clean grid of no cells. Offset, cell
// size, diagonal mode and heuristic are kept.
void AStarGrid2D::clear() {
    region_ = Rect2i{};
    update();
}

// Subtracts in 64 bits because ids may lie anywhere in the int32_t range. With built_ at (-2, 3)
// and 5 cells wide, id (1, 5) is x 3, y 2 and so index 2 * 5 + 3 = 13.
int64_t AStarGrid2D::index_of(Vector2i id) const {
    int64_t x = int64_t(id.x) - built_.position.x, y = int64_t(id.y) - built_.position.y;
    if (x < 0 || y < 0 || x >= built_.size.x || y >= built_.size.y) return -1;
    return y * built_.size.x + x;
}

// The inverse of index_of: in a grid 5 wide at (-2, 3), index 13 gives column 3, row 2 and so (1,
// 5). The index must come from the built grid, as a width of zero would divide by zero.
Vector2i AStarGrid2D::id_of(int32_t index) const {
    int32_t w = built_.size.x;
    return {int32_t(int64_t(built_.position.x) + index % w), int32_t(int64_t(built_.position.y) + index / w)};
}

void AStarGrid2D::set_point_solid(Vector2i id, bool solid) {
    if (dirty_) {
        log_error("Path grid: set_point_solid before update(); ignored.");
        return;
    }
    int64_t i = index_of(id);
    if (i < 0) {
        log_error("Path grid: cell (%d, %d) is outside the region; ignored.", id.x, id.y);
        return;
    }
    solid_[size_t(i)] = solid ? 1 : 0;
}

bool AStarGrid2D::is_point_solid(Vector2i id) const {
    // While dirty, every cell reads as blocked, whatever the old arrays hold.
    if (dirty_) return true;
    int64_t i = index_of(id);
    return i < 0 || solid_[size_t(i)] != 0;
}

void AStarGrid2D::set_point_weight_scale(Vector2i id, float weight) {
    if (dirty_) {
        log_error("Path grid: set_point_weight_scale before update(); ignored.");
        return;
    }
    // A NaN would break the ordering in open_before, and a negative cost could make a closed cell
    // cheaper although the search never reopens one.
    if (!std::isfinite(weight) || weight < 0.0f) {
        log_error("Path grid: weight scale %g is not a finite non-negative number; ignored.", double(weight));
        return;
    }
    int64_t i = index_of(id);
    if (i < 0) {
        log_error("Path grid: cell (%d, %d) is outside the region; ignored.", id.x, id.y);
        return;
    }
    weight_[size_t(i)] = weight;
}

float AStarGrid2D::get_point_weight_scale(Vector2i id) const {
    int64_t i = dirty_ ? -1 : index_of(id);
    return i < 0 ? 1.0f : weight_[size_t(i)];
}

void AStarGrid2D::fill_solid_region(const Rect2i& region, bool solid) {
    if (dirty_) {
        log_error("Path grid: fill_solid_region before update(); ignored.");
        return;
    }
    // Clips the rectangle to the grid, with end edges exclusive and summed in 64 bits. On a 10 x
    // 10 grid at (0, 0), a region at (-3, 2) of size 5 x 4 covers x 0 to 1 and y 2 to 5. With no
    // overlap or a negative size the loops do not run, and nothing is logged.
    int64_t x0 = std::max<int64_t>(region.position.x, built_.position.x);
    int64_t y0 = std::max<int64_t>(region.position.y, built_.position.y);
    int64_t x1 = std::min<int64_t>(int64_t(region.position.x) + region.size.x,
                                   int64_t(built_.position.x) + built_.size.x);
    int64_t y1 = std::min<int64_t>(int64_t(region.position.y) + region.size.y,
                                   int64_t(built_.position.y) + built_.size.y);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
            solid_[size_t((y - built_.position.y) * built_.size.x + (x - built_.position.x))] = solid ? 1 : 0;
}

void AStarGrid2D::fill_weight_scale_region(const Rect2i& region, float weight) {
    if (dirty_) {
        log_error("Path grid: fill_weight_scale_region before update(); ignored.");
        return;
    }
    if (!std::isfinite(weight) || weight < 0.0f) {
        log_error("Path grid: weight scale %g is not a finite non-negative number; ignored.", double(weight));
        return;
    }
    // The same clipping as in fill_solid_region; the weight has been checked once for all cells.
    int64_t x0 = std::max<int64_t>(region.position.x, built_.position.x);
    int64_t y0 = std::max<int64_t>(region.position.y, built_.position.y);
    int64_t x1 = std::min<int64_t>(int64_t(region.position.x) + region.size.x,
                                   int64_t(built_.position.x) + built_.size.x);
    int64_t y1 = std::min<int64_t>(int64_t(region.position.y) + region.size.y,
                                   int64_t(built_.position.y) + built_.size.y);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
            weight_[size_t((y - built_.position.y) * built_.size.x + (x - built_.position.x))] = weight;
}

// Works for any id, in the grid or not, and needs no update. Ids are absolute: cell (0, 0) lies at
// offset_ wherever the region begins.
Vector2 AStarGrid2D::get_point_position(Vector2i id) const {
    return offset_ + Vector2(id) * cell_size_;
}

// Measures distance in cells only; solid cells and weights play no part.
double AStarGrid2D::estimate(Vector2i a, Vector2i b) const {
    double dx = std::fabs(double(a.x) - double(b.x)), dy = std::fabs(double(a.y) - double(b.y));
    switch (heuristic_) {
        case Heuristic::EUCLIDEAN:
            return std::sqrt(dx * dx + dy * dy);
        case Heuristic::MANHATTAN:
            // Exceeds the true cost where diagonal steps are allowed (2 against 1.41 for one
            // diagonal), so the route found then need not be the cheapest.
            return dx + dy;
        case Heuristic::CHEBYSHEV:
            return std::max(dx, dy);
        case Heuristic::OCTILE:
            break;
    }
    // Goes diagonally along the shorter side and straight for the rest: dx 5, dy 2 gives 0.414 * 2
    // + 5 = 5.83, which is two diagonal and three straight steps.
    return (SQRT2 - 1.0) * std::min(dx, dy) + std::max(dx, dy);
}

// Heap order: `a` comes out before `b`.
bool AStarGrid2D::open_before(const Open& a, const Open& b) {
    if (a.f != b.f) return a.f < b.f;
    // With equal totals, a larger g means less estimated way left, which draws the search toward
    // the goal.
    if (a.g != b.g) return a.g > b.g;
    // order differs for each push in a search, so no two entries tie and the result does not
    // depend on the heap's layout.
    return a.order < b.order;
}

// Writes an entry together with its position. Code that stores into heap_ directly has to finish
// with a sift, which ends here and makes heap_pos_ right again.
void AStarGrid2D::heap_place(size_t i, const Open& e) {
    heap_[i] = e;
    heap_pos_[size_t(e.cell)] = uint32_t(i);
}

// Holds the entry aside and moves worse parents down into the gap. The parent of slot 7 is (7 - 1)
// / 4 = 1, whose children are slots 5 to 8. The last heap_place is needed even if nothing moved,
// since it records the position of a newly pushed entry.
void AStarGrid2D::heap_sift_up(size_t i) {
    Open e = heap_[i];
    while (i > 0) {
        size_t parent = (i - 1) / 4;
        if (!open_before(e, heap_[parent])) break;
        heap_place(i, heap_[parent]);
        i = parent;
    }
    heap_place(i, e);
}

void AStarGrid2D::heap_sift_down(size_t i) {
    Open e = heap_[i];
    size_t n = heap_.size();
    for (;;) {
        size_t first = i * 4 + 1;
        if (first >= n) break;
        size_t best = first;
        // The last parent may have fewer than four children.
        size_t end = std::min(first + 4, n);
        for (size_t c = first + 1; c < end; ++c)
            if (open_before(heap_[c], heap_[best])) best = c;
        if (!open_before(heap_[best], e)) break;
        heap_place(i, heap_[best]);
        i = best;
    }
    heap_place(i, e);
}

void AStarGrid2D::heap_push_or_update(const Open& e) {
    size_t c = size_t(e.cell);
    // UINT32_MAX means the cell has no entry in the heap. A position from an earlier search is
    // ruled out by the stamp.
    if (stamp_[c] == search_ && heap_pos_[c] != UINT32_MAX) {
        // An equal estimate total with a smaller cost can rank lower, so the entry may move either way.
        size_t i = heap_pos_[c];
        heap_[i] = e;
        heap_sift_up(i);
        // Starts from the recorded position because heap_sift_up may have moved the entry; if it
        // did, this call leaves it there.
        heap_sift_down(heap_pos_[c]);
        return;
    }
    heap_.push_back(e);
    heap_sift_up(heap_.size() - 1);
}

// The heap must not be empty. The last entry fills the root and sinks to its place; when the
// popped entry was the only one, that step is skipped so that its position stays UINT32_MAX.
AStarGrid2D::Open AStarGrid2D::heap_pop() {
    Open top = heap_.front();
    heap_pos_[size_t(top.cell)] = UINT32_MAX;
    Open last = heap_.back();
    heap_.pop_back();
    if (!heap_.empty()) {
        heap_[0] = last;
        heap_sift_down(0);
    }
    return top;
}

std::vector<Vector2i> AStarGrid2D::get_id_path(Vector2i from, Vector2i to, bool allow_partial_path) {
    if (dirty_) {
        log_error("Path grid: get_id_path before update(); no path.");
        return {};
    }
    int64_t start = index_of(from), goal = index_of(to);
    // allow_partial_path makes no difference here: a solid or outside end gives an empty path.
    if (start < 0 || goal < 0 || solid_[size_t(start)] || solid_[size_t(goal)]) return {};
    if (start == goal) return {from};

    // A new number makes the scratch values of all cells stale at once, so a short search on a
    // large grid need not clear the arrays.
    if (++search_ == 0) {  // stamps wrapped: forget every old one
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        search_ = 1;
    }
    heap_.clear();
    // The search runs in the grid's own coordinates: cell (x, y) is index y·w + x.
    const int32_t w = built_.size.x, h = built_.size.y;
    const int32_t gx = to.x - built_.position.x, gy = to.y - built_.position.y;
    const uint8_t* solid = solid_.data();
    // The casts turn a negative coordinate into a huge one, so one comparison covers both edges.
    // Without the check on x, a step past the right edge would read the first cell of the next
    // row.
    auto free_at = [&](int32_t x, int32_t y) {
        return uint32_t(x) < uint32_t(w) && uint32_t(y) < uint32_t(h) &&
               solid[size_t(y) * size_t(w) + size_t(x)] == 0;
    };
    auto estimate_local = [&](int32_t x, int32_t y) { return estimate({x, y}, {gx, gy}); };
    uint32_t order = 0;
    // Records a new or cheaper way to a cell; the caller makes sure it is cheaper. The first touch
    // in a search must reset heap_pos_ before heap_push_or_update reads it.
    auto open = [&](int32_t cell, int32_t parent, double g, int32_t x, int32_t y) {
        size_t c = size_t(cell);
        if (stamp_[c] != search_) {
            stamp_[c] = search_;
            closed_[c] = 0;
            heap_pos_[c] = UINT32_MAX;
        }
        g_[c] = g;
        parent_[c] = parent;
        heap_push_or_update({g + estimate_local(x, y), g, order++, cell});
    };
    open(int32_t(start), -1, 0.0, int32_t(start % w), int32_t(start / w));

    int32_t reached = -1;
    int32_t closest = int32_t(start);
    double closest_h = estimate(from, to), closest_g = 0.0;
    while (!heap_.empty()) {
        Open top = heap_pop();
        size_t c = size_t(top.cell);
        closed_[c] = 1;
        // The goal is tested when it leaves the heap, not when it is opened, because a cheaper way
        // to it may turn up in between.
        if (int64_t(top.cell) == goal) {
            reached = top.cell;
            break;
        }
        const int32_t x = top.cell % w, y = top.cell / w;
        if (allow_partial_path) {
            double est = estimate_local(x, y);
            if (est < closest_h || (est == closest_h && top.g < closest_g)) {
                closest = top.cell;
                closest_h = est;
                closest_g = top.g;
            }
        }
        for (const Step s : NEIGHBOURS) {
            const int32_t nx = x + s.dx, ny = y + s.dy;
            if (!free_at(nx, ny)) continue;
            const bool diagonal = s.dx != 0 && s.dy != 0;
            if (diagonal) {
                // For a step from (2, 2) to (3, 3) these are (3, 2) and (2, 3).
                bool side_x = free_at(nx, y), side_y = free_at(x, ny);
                // Inside the switch, continue drops this neighbour and goes on to the next, while
                // break accepts the diagonal step.
                switch (diagonal_mode_) {
                    case DiagonalMode::NEVER:
                        continue;
                    case DiagonalMode::ONLY_IF_NO_OBSTACLES:
                        if (!side_x || !side_y) continue;
                        break;
                    case DiagonalMode::AT_LEAST_ONE_WALKABLE:
                        if (!side_x && !side_y) continue;
                        break;
                    case DiagonalMode::ALWAYS:
                        break;
                }
            }
            const int32_t n = ny * w + nx;
            const size_t ni = size_t(n);
            const bool seen = stamp_[ni] == search_;
            if (seen && closed_[ni]) continue;
            // The weight is that of the cell entered: a diagonal step into weight 2 costs 2.83,
            // and the start's own weight never counts.
            double g = top.g + (diagonal ? SQRT2 : 1.0) * double(weight_[ni]);
            // On equal cost the way found first stays, which keeps routes repeatable.
            if (seen && g >= g_[ni]) continue;
            open(n, top.cell, g, nx, ny);
        }
    }
    if (reached < 0) {
        if (!allow_partial_path) return {};
        reached = closest;
    }
    std::vector<Vector2i> path;
    // The start was opened with parent -1, which ends the walk. Cells come out from end to start,
    // hence the reversal.
    for (int32_t c = reached; c >= 0; c = parent_[size_t(c)])
        path.push_back(id_of(c));
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<Vector2> AStarGrid2D::get_point_path(Vector2i from, Vector2i to, bool allow_partial_path) {
    std::vector<Vector2i> ids = get_id_path(from, to, allow_partial_path);
    std::vector<Vector2> points;
    points.reserve(ids.size());
    for (Vector2i id : ids)
        points.push_back(get_point_position(id));
    return points;
}

}  // namespace qrv
