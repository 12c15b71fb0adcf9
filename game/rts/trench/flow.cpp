/*
 * Finds routes with distance fields, each measured outward from a whole block of goal cells so
 * that nearby goals share one. path fetches a field through field_for, which builds it, reuses it
 * or has update bring it in line with the grid's change log. The route then follows falling cost
 * until splice can walk straight to the goal or the goal's block is reached, where local_search
 * covers the rest. A field is valid only for the grid revision in its version, and a field pointer
 * only until a later field_for evicts it.
 */
#include "game/rts/trench/flow.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "game/rts/trench/grid.h"

namespace qrv::rts::trench {

namespace {

constexpr int BOX_COLUMNS = 8;
constexpr int BOX_ROWS = 16;
constexpr int PROBE_LIMIT = 256;

double squared(double v) {
    return v * v;
}

}  // namespace

// Spreads a fixed number of stored distances over fields of one entry per cell: a budget of
// 1000000 on a grid of 10000 cells allows 100 fields. The clamp keeps at least 4 on huge grids and
// at most 512 on tiny ones, and the lower bound of 1 cell avoids a division by zero.
int Flow::cap() const {
    const std::int64_t cells = std::max<std::int64_t>(1, map != nullptr ? map->count : 0);
    return static_cast<int>(std::clamp<std::int64_t>(distance_budget / cells, 4, 512));
}

// Picks the next step toward g from positions alone, without looking at the ground. Rows are
// staggered, so the diagonal that stays in the same column depends on the row's parity: from (5,
// 7) to (5, 8) it is DOWN_LEFT, from (5, 8) to (5, 9) DOWN_RIGHT.
Direction Flow::greedy(Cell c, Cell g) {
    const bool odd = (c.y % 2) != 0;
    if (c.x == g.x) {
        const int dy = g.y - c.y;
        if (dy == 0) return Direction::HERE;
        if (dy == 1) return odd ? Direction::DOWN_LEFT : Direction::DOWN_RIGHT;
        if (dy >= 2) return Direction::DOWN;
        if (dy == -1) return odd ? Direction::UP_LEFT : Direction::UP_RIGHT;
        return Direction::UP;
    }
    if (c.y == g.y) return g.x < c.x ? Direction::LEFT : Direction::RIGHT;
    if (g.x < c.x) return g.y < c.y ? Direction::UP_LEFT : Direction::DOWN_LEFT;
    return g.y > c.y ? Direction::DOWN_RIGHT : Direction::UP_RIGHT;
}

// Counts two rows as one step and rounds an odd row up: 3 columns and 7 rows apart give max(3, 4)
// = 4.
int Flow::span(Cell a, Cell b) {
    const int dx = std::abs(a.x - b.x);
    const int dy = std::abs(a.y - b.y);
    return std::max(dx, (dy + 1) / 2);
}

// Follows greedy and gives up at the first closed cell instead of going round it. An empty result
// means either failure or that start is already the goal, so callers must tell these apart. The
// start cell itself is not tested.
Path Flow::splice(Cell start, Cell goal, int max_steps) const {
    Path codes;
    if (map == nullptr || span(start, goal) > max_steps) return codes;
    Cell cur = start;
    for (int i = 0; i < max_steps; ++i) {
        const Direction code = greedy(cur, goal);
        if (code == Direction::HERE) return codes;
        cur = Grid::step(cur, code);
        if (!map->open(map->id_of(cur))) return {};
        codes.push_back(code);
    }
    // The loop can end on the very step that reaches the goal, before greedy gets to answer HERE.
    if (cur == goal) return codes;
    return {};
}

// Searches breadth first inside a box around both cells, 8 columns and 16 rows wider on each side
// and clipped to the map. The route has the fewest steps within that box; step costs and weights
// play no part. The goal must be open, but the start may be closed, so a unit on a closed cell can
// still leave it.
Path Flow::local_search(Cell start, Cell goal) {
    if (map == nullptr || start == goal) return {};
    const int start_id = map->id_of(start);
    const int goal_id = map->id_of(goal);
    if (start_id < 0 || !map->open(goal_id)) return {};

    const int x0 = std::max(0, std::min(start.x, goal.x) - BOX_COLUMNS);
    const int x1 = std::min(map->width - 1, std::max(start.x, goal.x) + BOX_COLUMNS);
    const int y0 = std::max(0, std::min(start.y, goal.y) - BOX_ROWS);
    const int y1 = std::min(map->height - 1, std::max(start.y, goal.y) + BOX_ROWS);
    const int bw = x1 - x0 + 1;
    const int bh = y1 - y0 + 1;
    // Index into the box, or -1 for a cell outside it.
    auto local = [&](int id) {
        const Cell c = map->cell(id);
        if (c.x < x0 || c.x > x1 || c.y < y0 || c.y > y1) return -1;
        return (c.x - x0) + (c.y - y0) * bw;
    };
    const auto cells = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh);

    // A cheap probe from the goal first: a goal walled off near the start is refused without a full
    // search from the start.
    std::vector<std::uint8_t> visited(cells, 0);
    std::vector<int> queue;
    queue.push_back(goal_id);
    visited[static_cast<std::size_t>(local(goal_id))] = 1;
    std::size_t head = 0;
    int taken = 0;
    bool met = false;
    while (!met && head < queue.size() && taken < PROBE_LIMIT) {
        const int id = queue[head++];
        ++taken;
        for (Direction d : STEPS) {
            const int n = map->neighbor(id, d);
            if (n == start_id) {
                met = true;
                break;
            }
            if (n < 0 || !map->open(n)) continue;
            const int k = local(n);
            if (k < 0 || visited[static_cast<std::size_t>(k)] != 0) continue;
            visited[static_cast<std::size_t>(k)] = 1;
            queue.push_back(n);
        }
    }
    // Running dry before the limit proves that the goal's pocket in the box does not touch the
    // start. A probe stopped at 256 cells proves nothing, so the full search still runs.
    if (!met && taken < PROBE_LIMIT) return {};

    std::fill(visited.begin(), visited.end(), 0);
    std::vector<Direction> came(cells, Direction::HERE);
    queue.clear();
    queue.push_back(start_id);
    visited[static_cast<std::size_t>(local(start_id))] = 1;
    head = 0;
    bool found = false;
    while (!found && head < queue.size()) {
        const int id = queue[head++];
        ++expanded;
        for (Direction d : STEPS) {
            const int n = map->neighbor(id, d);
            if (n < 0 || !map->open(n)) continue;
            const int k = local(n);
            if (k < 0 || visited[static_cast<std::size_t>(k)] != 0) continue;
            visited[static_cast<std::size_t>(k)] = 1;
            came[static_cast<std::size_t>(k)] = d;
            if (n == goal_id) {
                found = true;
                break;
            }
            queue.push_back(n);
        }
    }
    if (!found) return {};

    Path codes;
    // came holds the step that entered each cell, so its opposite leads back. The start was marked
    // visited at the outset and has no entry, which is why the loop stops there.
    for (int cur = goal_id; cur != start_id;) {
        const Direction d = came[static_cast<std::size_t>(local(cur))];
        codes.push_back(d);
        cur = map->neighbor(cur, Grid::opposite(d));
    }
    std::reverse(codes.begin(), codes.end());
    return codes;
}

// Spreads costs from the open cells of the goal block, using a ring of buckets in place of a heap:
// an entry of cost c waits in bucket c % RING until the sweep gets there. pending counts the
// entries still waiting, so a block without open cells ends at once and leaves the field at NONE.
void Flow::build(Field& field) {
    ++builds;
    const auto n = static_cast<std::size_t>(map->count);
    field.distance.assign(n, NONE);
    ring_.resize(RING);
    for (auto& bucket : ring_)
        bucket.clear();

    std::int64_t pending = 0;
    const int bx0 = std::max(0, field.block.x * BLOCK.x);
    const int bx1 = std::min(map->width, field.block.x * BLOCK.x + BLOCK.x);
    const int by0 = std::max(0, field.block.y * BLOCK.y);
    const int by1 = std::min(map->height, field.block.y * BLOCK.y + BLOCK.y);
    for (int y = by0; y < by1; ++y) {
        for (int x = bx0; x < bx1; ++x) {
            const int id = x + y * map->width;
            if (!map->open(id)) continue;
            field.distance[static_cast<std::size_t>(id)] = 0;
            ring_[0].push_back(id);
            ++pending;
        }
    }

    const std::uint8_t* pass = map->pass_land.data();
    const std::uint8_t* weight = map->weight.data();
    const std::int32_t* neighbors = map->neighbors.data();
    std::int32_t* distance = field.distance.data();
    // The largest step (16 + 255) is below the ring's size, so the bucket being emptied never grows.
    for (std::int32_t cost = 0; pending > 0; ++cost) {
        std::vector<std::int32_t>& bucket = ring_[static_cast<std::size_t>(cost % RING)];
        for (const std::int32_t id : bucket) {
            --pending;
            // A cell found again more cheaply keeps its old entry: one queued at 30 and then at 26
            // is expanded at 26 and skipped here at 30.
            if (distance[id] != cost) continue;
            ++expanded;
            // Costs run outward from the goal while units walk inward, so the weight charged is
            // that of the cell being left here, which a unit coming from nb would enter.
            const std::int32_t enter = cost + (field.weighted ? weight[id] : 0);
            const std::int32_t* around = neighbors + static_cast<std::ptrdiff_t>(id) * 9;
            for (Direction d : STEPS) {
                const std::int32_t nb = around[index(d)];
                if (nb < 0 || pass[nb] != 0) continue;
                const std::int32_t value = enter + Grid::cost(d);
                if (value >= NONE || value >= distance[nb]) continue;
                distance[nb] = value;
                ring_[static_cast<std::size_t>(value % RING)].push_back(nb);
                ++pending;
            }
        }
        bucket.clear();
    }
    field.version = map->revision;
}

Flow::Field* Flow::field_for(Cell goal, bool weighted) {
    if (map == nullptr) return nullptr;
    // Pending grid changes must be committed before versions are compared, or a stale field would
    // pass for current.
    map->commit();
    ++clock;
    const Cell block = block_of(goal);
    for (const auto& field : fields) {
        if (!(field->block == block) || field->weighted != weighted) continue;
        if (field->version != map->revision) {
            update(*field);
        } else {
            ++hits;
            last_mode = FindMode::FIELD_CACHE;
        }
        field->used = clock;
        return field.get();
    }
    // Makes room by dropping the field that has gone unused longest, judged by the clock value
    // stamped at each lookup.
    if (fields.size() >= static_cast<std::size_t>(cap())) {
        auto oldest = fields.begin();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if ((*it)->used < (*oldest)->used) oldest = it;
        }
        fields.erase(oldest);
    }
    auto field = std::make_unique<Field>();
    field->block = block;
    field->weighted = weighted;
    field->used = clock;
    build(*field);
    fields.push_back(std::move(field));
    last_mode = FindMode::FIELD_BUILD;
    return fields.back().get();
}

void Flow::update(Field& field) {
    // Repair needs an unbroken log. A field at version 7 can be repaired when the oldest change is
    // version 8, but if the log starts at 9, change 8 is lost and the field must be rebuilt.
    bool rebuild = map->changes.empty() || map->changes.front().version > field.version + 1;
    std::vector<std::int32_t> ids;
    if (!rebuild) {
        std::vector<std::uint8_t> taken(static_cast<std::size_t>(map->count), 0);
        // More than a sixteenth of the grid changed counts as too much to repair: on 13824 cells
        // the limit is 864 distinct ones.
        const std::size_t limit = static_cast<std::size_t>(map->count / 16);
        for (const Grid::Change& change : map->changes) {
            if (change.version <= field.version) continue;
            for (const std::int32_t id : change.cells) {
                if (id < 0 || id >= map->count || taken[static_cast<std::size_t>(id)] != 0) continue;
                taken[static_cast<std::size_t>(id)] = 1;
                ids.push_back(id);
            }
            if (ids.size() > limit) {
                rebuild = true;
                break;
            }
        }
    }
    if (rebuild) {
        build(field);
        last_mode = FindMode::FIELD_REBUILD;
        return;
    }
    std::sort(ids.begin(), ids.end());
    repair(field, ids);
    last_mode = FindMode::FIELD_REPAIR;
}

bool Flow::source(const Field& field, int id) const {
    if (!map->open(id)) return false;
    const Cell c = map->cell(id);
    return block_of(c) == field.block;
}

// Gives the cost of reaching the goal block by stepping onto id, by the same sum as build. build
// takes the step in the opposite direction, so Grid::cost must be equal for a step and its
// opposite, or repair would find no cell supported.
std::int32_t Flow::via(const Field& field, int id, Direction code) const {
    if (!map->open(id)) return NONE;
    const std::int32_t d = field.distance[static_cast<std::size_t>(id)];
    if (d == NONE) return NONE;
    return d + Grid::cost(code) +
           (field.weighted ? map->weight[static_cast<std::size_t>(id)] : 0);
}

// Queues a cell for the support check at most once. A cell at NONE has no distance to lose and is
// left out.
void Flow::look(Heap& heap, std::vector<std::uint8_t>& marks, const Field& field, int id) const {
    if (id < 0 || id >= map->count) return;
    const auto k = static_cast<std::size_t>(id);
    if (marks[k] != 0 || field.distance[k] == NONE) return;
    heap.push(field.distance[k], id);
    marks[k] = 1;
}

// Works in three passes: find the distances that the changes have undermined, clear and reseed
// those cells from what still stands, then spread the new costs. marks holds 0 for untouched, 1
// for queued and RAISED for a cell that lost its distance.
void Flow::repair(Field& field, const std::vector<std::int32_t>& changed) {
    ++repairs;
    constexpr std::uint8_t RAISED = 2;
    Heap heap;
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(map->count), 0);
    std::vector<std::int32_t>& distance = field.distance;

    for (const std::int32_t id : changed) {
        look(heap, marks, field, id);
        for (Direction d : STEPS)
            look(heap, marks, field, map->neighbor(id, d));
    }

    // Cells whose distance no longer rests on a neighbour that kept its own lose it.
    std::vector<std::int32_t> raised;
    // Cheapest first matters: a cell rests on a neighbour of lower cost, and that neighbour's fate
    // must be settled before the cell is judged. Raising a cell queues its neighbours, so the loss
    // travels outward.
    while (!heap.items.empty()) {
        const Heap::Item item = heap.pop();
        const int i = item.id;
        bool keeps = false;
        if (map->open(i)) {
            keeps = source(field, i);
            for (Direction d : STEPS) {
                if (keeps) break;
                const int n = map->neighbor(i, d);
                if (n < 0 || marks[static_cast<std::size_t>(n)] == RAISED) continue;
                keeps = via(field, n, d) == item.cost;
            }
        }
        if (keeps) continue;
        marks[static_cast<std::size_t>(i)] = RAISED;
        raised.push_back(i);
        for (Direction d : STEPS)
            look(heap, marks, field, map->neighbor(i, d));
    }
    // Cleared only after the pass, since look and via read the old distances during it, and before
    // reseeding, so that no raised cell draws on another's outdated value.
    for (const std::int32_t i : raised)
        distance[static_cast<std::size_t>(i)] = NONE;

    auto reseed = [&](std::int32_t i) {
        if (i < 0 || i >= map->count) return;
        const auto k = static_cast<std::size_t>(i);
        if (!map->open(i)) {
            distance[k] = NONE;
            return;
        }
        std::int32_t best = source(field, i) ? 0 : distance[k];
        for (Direction d : STEPS) {
            const int n = map->neighbor(i, d);
            if (n < 0) continue;
            best = std::min(best, via(field, n, d));
        }
        distance[k] = std::min(best, NONE);
        if (best < NONE) heap.push(best, i);
    };
    for (const std::int32_t i : raised)
        reseed(i);
    // Changed cells are queued even if their own distance stands, because a lower weight may now
    // offer their neighbours a cheaper way.
    for (const std::int32_t i : changed)
        reseed(i);

    while (!heap.items.empty()) {
        const Heap::Item item = heap.pop();
        const int i = item.id;
        // Entries overtaken by a cheaper one are skipped, as in build.
        if (distance[static_cast<std::size_t>(i)] != item.cost) continue;
        ++expanded;
        const std::int32_t enter =
            item.cost + (field.weighted ? map->weight[static_cast<std::size_t>(i)] : 0);
        for (Direction d : STEPS) {
            const int n = map->neighbor(i, d);
            if (!map->open(n)) continue;
            const std::int32_t value = enter + Grid::cost(d);
            if (value < NONE && value < distance[static_cast<std::size_t>(n)]) {
                distance[static_cast<std::size_t>(n)] = value;
                heap.push(value, n);
            }
        }
    }
    field.version = map->revision;
}

// Raising the stamp unmarks the whole array without writing to it: a cell counts as seen only if
// it holds the current stamp. The array is refilled when the grid's size differs or the stamp is
// about to overflow.
void Flow::clear_seen() {
    const auto n = static_cast<std::size_t>(map->count);
    if (seen_.size() != n || seen_stamp_ == std::numeric_limits<std::uint32_t>::max()) {
        seen_.assign(n, 0);
        seen_stamp_ = 0;
    }
    ++seen_stamp_;
}

// UNREACHABLE is a firm answer drawn from the field, while UNKNOWN means only that this method
// found no route and another search may still succeed.
Flow::PathResult Flow::path(Cell start, Cell goal, bool weighted) {
    expanded = 0;
    PathResult answer;
    if (map == nullptr) return answer;
    const int start_id = map->id_of(start);
    const int goal_id = map->id_of(goal);
    if (!map->open(goal_id) || start_id < 0 || start == goal) return answer;

    const Field* field = field_for(goal, weighted);
    const std::vector<std::int32_t>& distance = field->distance;
    auto dist = [&](int id) { return distance[static_cast<std::size_t>(id)]; };

    // A start without a distance is no failure yet: a unit on a closed cell can step out to a
    // neighbour that has one. If the start and its neighbours are closed, the field says nothing
    // about the start and the answer stays UNKNOWN.
    if (dist(start_id) == NONE) {
        bool any_distance = false;
        bool any_open = map->open(start_id);
        for (Direction d : STEPS) {
            const int n = map->neighbor(start_id, d);
            if (n < 0) continue;
            if (dist(n) != NONE) any_distance = true;
            if (map->open(n)) any_open = true;
        }
        if (!any_distance) {
            answer.result = any_open ? Outcome::UNREACHABLE : Outcome::UNKNOWN;
            return answer;
        }
    }

    Path& codes = answer.dirs;
    clear_seen();
    seen_[static_cast<std::size_t>(start_id)] = seen_stamp_;
    const Vec2 goal_point = Grid::point(goal);
    int cur = start_id;
    std::size_t threshold = 0;
    while (codes.size() < MAX_CODES) {
        if (cur == goal_id) {
            answer.result = Outcome::PATH;
            return answer;
        }
        const Cell here = map->cell(cur);
        if (codes.size() >= threshold) {
            const Path rest = splice(here, goal, SPLICE_STEPS);
            if (!rest.empty()) {
                codes.insert(codes.end(), rest.begin(), rest.end());
                answer.result = Outcome::PATH;
                return answer;
            }
            // Near the goal a failed splice is retried a few steps on; far away the span test is cheap.
            if (span(here, goal) <= SPLICE_STEPS) threshold = codes.size() + 8;
        }
        // Open cells of the goal block all hold 0, so the field cannot guide the route any further
        // inside it.
        if (dist(cur) == 0) break;
        Direction best = Direction::HERE;
        std::int32_t best_cost = NONE;
        double best_near = 0.0;
        for (Direction d : STEPS) {
            const int n = map->neighbor(cur, d);
            if (!map->open(n) || seen_[static_cast<std::size_t>(n)] == seen_stamp_ || dist(n) == NONE)
                continue;
            // Equal costs are decided by straight distance to the goal, and after that by the
            // order of STEPS, since a later equal does not replace the first. Cells already on the
            // route are left out, so it cannot circle.
            const std::int32_t cost = via(*field, n, d);
            const Vec2 p = Grid::point(map->cell(n));
            const double near = squared(static_cast<double>(p.x) - goal_point.x) +
                                squared(static_cast<double>(p.y) - goal_point.y);
            if (best == Direction::HERE || cost < best_cost || (cost == best_cost && near < best_near)) {
                best = d;
                best_cost = cost;
                best_near = near;
            }
        }
        if (best == Direction::HERE) break;
        codes.push_back(best);
        cur = map->neighbor(cur, best);
        seen_[static_cast<std::size_t>(cur)] = seen_stamp_;
    }

    // Reaching the block does not prove the goal can be reached, as a wall may divide the block.
    // The joined route must also stay below MAX_CODES.
    if (codes.size() < MAX_CODES && dist(cur) == 0) {
        const Path rest = local_search(map->cell(cur), goal);
        if (!rest.empty() && codes.size() + rest.size() < MAX_CODES) {
            codes.insert(codes.end(), rest.begin(), rest.end());
            answer.result = Outcome::PATH;
            return answer;
        }
    }
    // The partial route is thrown away so that a caller cannot follow half a path.
    answer.result = Outcome::UNKNOWN;
    codes.clear();
    return answer;
}

}  // namespace qrv::rts::trench
