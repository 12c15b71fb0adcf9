/*
 * Converts between pixels, staggered cells and terrain coordinates, and keeps per-cell
 * passability, path weights and an index of motors by cell. setup or configure sizes and fills the
 * arrays and ends in commit, which derives smoothed weights and logs the cells that differ. Later
 * edits go through set_blocked and reach the weights and the log at the next commit. Motors enter
 * by attach, move by relocate_unit and leave by detach; the crowding tests read the buckets around
 * a point.
 */
#include "game/rts/trench/grid.h"

#include <algorithm>
#include <cmath>

#include "game/rts/trench/infantry.h"

namespace qrv::rts::trench {

namespace {

// Points this far out are off every grid; cutting them to whole numbers must not overflow.
constexpr double FAR = 1.0e9;

bool odd_row(int y) {
    return (y % 2) != 0;
}

}  // namespace

// Odd rows sit half a cell to the right, so a diagonal step shifts x on one parity and not on the
// other: up-right from {5, 4} is {5, 3}, but from {5, 3} it is {6, 2}. The answer may lie off the
// grid, which id_of turns into -1.
Cell Grid::step(Cell cell, Direction d) {
    const Cell offset = odd_row(cell.y) ? ODD[index(d)] : EVEN[index(d)];
    return {cell.x + offset.x, cell.y + offset.y};
}

Vec2 Grid::point(Cell cell) {
    const float x = static_cast<float>(cell.x) * 96.0f + (odd_row(cell.y) ? 48.0f : 0.0f);
    return {x, static_cast<float>(cell.y) * 24.0f};
}

Cell Grid::world_cell(Vec2 p) {
    const double px = p.x;
    const double py = p.y;
    // The grid lies at non-negative coordinates: a point left of or above it is off it, where cutting
    // toward zero would put it in a border cell.
    if (!std::isfinite(px) || !std::isfinite(py) || px < 0.0 || py < 0.0 || px > FAR || py > FAR)
        return {-1, -1};
    const int x = static_cast<int>(px / 96.0);
    const int y = static_cast<int>(py / 48.0);
    const double fx = px - 96.0 * x;
    const double fy = py - 48.0 * y;
    // The 96 x 48 block holds one whole odd diamond and a quarter of each even diamond at its corners;
    // a point on a shared edge goes to the lower cell.
    if (fx >= 48.0 && fy >= 24.0) {
        // Tests the lower right corner: (90, 40) gives 80 + 90 - 96 = 74, so it belongs to {1, 2},
        // centred on (96, 48); (50, 30) gives 14 and stays in {0, 1}, centred on (48, 24).
        if (2.0 * fy + fx - 96.0 >= 48.0) return {x + 1, 2 * y + 2};
        return {x, 2 * y + 1};
    }
    if (fx >= 48.0) {
        if (2.0 * fy - fx + 96.0 < 48.0) return {x + 1, 2 * y};
        return {x, 2 * y + 1};
    }
    if (fy >= 24.0) {
        if (2.0 * fy - fx >= 48.0) return {x, 2 * y + 2};
        return {x, 2 * y + 1};
    }
    if (2.0 * fy + fx < 48.0) return {x, 2 * y};
    return {x, 2 * y + 1};
}

void Grid::setup(int w, int h) {
    w = std::clamp(w, 0, MAX_SIDE);
    h = std::clamp(h, 0, MAX_SIDE);
    if (w > 0 && static_cast<std::int64_t>(w) * h > MAX_CELLS) h = static_cast<int>(MAX_CELLS / w);
    width = w;
    height = h;
    count = w * h;
    const auto n = static_cast<std::size_t>(count);
    pass_land.resize(n, 0);
    base_pass.resize(n, 0);
    raw_weight.resize(n, 0);
    weight.resize(n, 0);
    // Nine entries per cell, indexed by Direction and including the cell itself; -1 marks a
    // neighbour off the grid.
    neighbors.assign(n * 9, -1);
    for (int i = 0; i < count; ++i) {
        const Cell c = cell(i);
        for (Direction d : AROUND) neighbors[static_cast<std::size_t>(i) * 9 + index(d)] = id_of(step(c, d));
        if (!inside(c)) pass_land[static_cast<std::size_t>(i)] = 1;
    }
    // With the baseline equal to the current passability, the border cells blocked above get no
    // weight shift in commit.
    base_pass = pass_land;
    dirty = true;
    commit();
}

void Grid::configure(const Terrain& ground) {
    terrain = &ground;
    // Must be set before the loop, since to_ground measures from origin. The terrain is kept by
    // pointer and read again by height_at, so it has to outlive its use here.
    origin = RTS_ORIGIN;
    setup(RTS_WIDTH, RTS_HEIGHT);
    const std::span<const std::uint8_t> costs = ground.weight();
    for (int i = 0; i < count; ++i) {
        const Cell c = cell(i);
        const int t = ground.id_at(to_ground(point(c)));
        const bool blocked = !inside(c) || !ground.walkable(t);
        int w =
            (t >= 0 && static_cast<std::size_t>(t) < costs.size()) ? costs[static_cast<std::size_t>(t)] : 0;
        if (blocked) w += BLOCKED_WEIGHT;
        const auto k = static_cast<std::size_t>(i);
        pass_land[k] = blocked ? 1 : 0;
        raw_weight[k] = static_cast<std::uint8_t>(std::clamp(w, 0, 255));
    }
    // raw_weight already includes BLOCKED_WEIGHT for these cells; taking them as the baseline
    // keeps commit from adding it a second time.
    base_pass = pass_land;
    dirty = true;
    commit();
}

Cell Grid::cell(int id) const {
    if (width <= 0) return {-1, -1};
    return {id % width, id / width};
}

int Grid::id_of(Cell c) const {
    if (c.x < 0 || c.y < 0 || c.x >= width || c.y >= height) return -1;
    return c.x + c.y * width;
}

// A border of four columns and ten rows at the low edges, three and nine at the high ones, counts
// as outside: on the 132 x 264 grid x runs from 4 to 128 and y from 10 to 254.
bool Grid::inside(Cell c) const {
    return c.x > 3 && c.x < width - 3 && c.y > 9 && c.y < height - 9;
}

int Grid::neighbor(int id, Direction d) const {
    if (id < 0 || id >= count) return -1;
    return neighbors[static_cast<std::size_t>(id) * 9 + index(d)];
}

Vec2 Grid::to_world(Ground g) const {
    const double x = 48.0 * (g.u - g.v) + origin.x;
    const double y = 24.0 * (g.u + g.v) + origin.y;
    return {static_cast<float>(x), static_cast<float>(y)};
}

// Inverse of to_world: one unit of u is (48, 24) pixels from origin, giving qx = 1 and qy = 1,
// hence u = 1 and v = 0.
Ground Grid::to_ground(Vec2 p) const {
    const double qx = (static_cast<double>(p.x) - origin.x) / 48.0;
    const double qy = (static_cast<double>(p.y) - origin.y) / 24.0;
    return {(qy + qx) / 2.0, (qy - qx) / 2.0};
}

double Grid::height_at(Vec2 p) const {
    if (terrain == nullptr) return 0.0;
    const double h = terrain->height_at(to_ground(p));
    return std::isfinite(h) ? 1.2 * h : 0.0;
}

// Border cells stay blocked whatever is asked. open sees the change at once, while weight and the
// change log wait for commit, so several edits can share one revision.
void Grid::set_blocked(Cell c, bool blocked) {
    const int id = id_of(c);
    if (id < 0) return;
    pass_land[static_cast<std::size_t>(id)] = (blocked || !inside(c)) ? 1 : 0;
    dirty = true;
}

void Grid::commit() {
    if (!dirty) return;
    std::vector<std::uint8_t> next(raw_weight);
    for (std::size_t i = 0; i < next.size(); ++i) {
        // Only the difference from the baseline counts: a cell of raw weight 3 that was open and
        // is now blocked gives 8, and one of raw weight 8 that was blocked and is now open gives
        // 3.
        const int shifted = raw_weight[i] + BLOCKED_WEIGHT * (pass_land[i] - base_pass[i]);
        next[i] = static_cast<std::uint8_t>(std::clamp(shifted, 0, 255));
    }
    // In-place smoothing: cells visited earlier in the scan feed their smoothed value forward.
    for (int y = 4; y <= height - 5; ++y) {
        for (int x = 2; x <= width - 5; ++x) {
            const auto i = static_cast<std::size_t>(x + y * width);
            int sum = 0;
            // The scan limits keep all nine cells on the grid, and the mean of nine bytes fits a
            // byte again.
            for (std::size_t d = 0; d < 9; ++d) {
                const int n = neighbors[i * 9 + d];
                if (n >= 0) sum += next[static_cast<std::size_t>(n)];
            }
            next[i] = static_cast<std::uint8_t>(sum / 9);
        }
    }
    std::vector<std::int32_t> changed;
    // Tested first below, so arrays of the wrong size are never indexed; every cell is then
    // reported as changed.
    const bool first = previous_pass.size() != static_cast<std::size_t>(count) ||
                       weight.size() != static_cast<std::size_t>(count);
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (first || pass_land[k] != previous_pass[k] || next[k] != weight[k]) changed.push_back(i);
    }
    weight = std::move(next);
    if (!changed.empty()) {
        // The revision moves only when some cell differs, so consecutive log entries have
        // consecutive versions. Past MAX_CHANGES the oldest entry goes, and a reader further
        // behind cannot replay the gap.
        ++revision;
        changes.push_back({revision, std::move(changed)});
        while (changes.size() > MAX_CHANGES)
            changes.pop_front();
    }
    previous_pass = pass_land;
    dirty = false;
}

// Buckets hold plain pointers, so a motor must be detached before it is destroyed. One that sits
// in another bucket must be detached first too, because cell_id remembers a single bucket;
// relocate_unit does this.
void Grid::attach(Infantry& motor) {
    const int id = at(motor.pos);
    std::vector<Infantry*>& bucket = cell_units[id];
    if (std::find(bucket.begin(), bucket.end(), &motor) == bucket.end()) bucket.push_back(&motor);
    motor.cell_id = id;
}

void Grid::relocate_unit(Infantry& motor) {
    if (at(motor.pos) == motor.cell_id) return;
    detach(motor);
    attach(motor);
}

// Looks in the bucket named by cell_id, not by position, so it works after the motor has moved.
// cell_id is left as it was.
void Grid::detach(Infantry& motor) {
    const auto it = cell_units.find(motor.cell_id);
    if (it == cell_units.end()) return;
    std::vector<Infantry*>& bucket = it->second;
    bucket.erase(std::remove(bucket.begin(), bucket.end(), &motor), bucket.end());
    if (bucket.empty()) cell_units.erase(it);
}

template <typename Visit>
bool Grid::visit_nearby(Vec2 p, Visit&& visit) const {
    // A point off the grid has no neighbours and counts as a finished visit. The visitor must not
    // attach or detach motors, which would change the buckets being walked.
    const int id = at(p);
    if (id < 0) return true;
    for (Direction d : AROUND) {
        const auto it = cell_units.find(neighbor(id, d));
        if (it == cell_units.end()) continue;
        for (Infantry* other : it->second) {
            if (!visit(*other)) return false;
        }
    }
    return true;
}

std::vector<Infantry*> Grid::nearby(Vec2 p) const {
    std::vector<Infantry*> found;
    visit_nearby(p, [&](Infantry& other) {
        found.push_back(&other);
        return true;
    });
    return found;
}

bool Grid::spot_free(const Infantry& motor) const {
    if (!open(at(motor.pos))) return false;
    // Members of a group are held to the terrain alone and may overlap others.
    if (motor.group != nullptr) return true;
    return visit_nearby(motor.pos, [&](const Infantry& other) {
        if (&other == &motor) return true;
        const double dx = std::fabs(static_cast<double>(other.pos.x) - motor.pos.x);
        const double dy = std::fabs(static_cast<double>(other.pos.y) - motor.pos.y);
        // Either footprint reaching the other is enough: with sizes 10 and 30 at dx 20 and dy 5
        // the first test fails, the second holds and the spot is taken.
        const bool overlap = (dx < motor.size && dy < motor.size) || (dx < other.size && dy < other.size);
        return !overlap;
    });
}

bool Grid::acceptable(Cell c, const Infantry* motor) const {
    if (!inside(c) || !open(id_of(c))) return false;
    // Where the RTS screen stands a recruit placed on this cell.
    const Vec2 test = point(c) - Vec2{20.0f, 0.0f};
    return visit_nearby(test, [&](const Infantry& other) {
        // A motor of size 10 asks for 20 pixels on some axis from a unit of size 15; without a
        // motor the other unit's own size decides.
        const double r = motor == nullptr ? other.size : std::max(other.size, motor->size + 10.0f);
        const double dx = std::fabs(static_cast<double>(other.pos.x) - test.x);
        const double dy = std::fabs(static_cast<double>(other.pos.y) - test.y);
        return !(dx < r && dy < r);
    });
}

}  // namespace qrv::rts::trench
