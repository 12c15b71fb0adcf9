/*
 * Answers movement requests with a straight walk or a list of steps, trying cheap means before
 * costly ones. begin_tick has to run once per step: it opens the budget, runs a waiting formation
 * plan, then retries the deferred requests through request. A long request asks the flow fields
 * first; what they leave unknown falls to search, which tries a clear line, then the route cache,
 * then a wave whose result it stores. Groups come in through schedule_group and group_path, and
 * their fallback wave is charged to the same budget.
 */
#include "game/rts/trench/finder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "game/rts/trench/grid.h"
#include "game/rts/trench/group.h"
#include "game/rts/trench/infantry.h"

namespace qrv::rts::trench {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t usec_since(Clock::time_point started) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

// Straight steps between two cells as the budget counts them: two rows make one band.
int estimate(Cell a, Cell b) {
    return std::abs(b.y - a.y) / 2 + std::abs(b.x - a.x);
}

constexpr float FRACTIONS[] = {0.0f, 0.25f, 0.5f, 0.75f};

}  // namespace

// Only the grid's address is kept, here and in flow, so the grid must outlive both.
void Finder::configure(Grid& grid) {
    map = &grid;
    flow.map = &grid;
    rng.seed_table(RandomTable::SEED);
}

void Finder::begin_tick() {
    ++tick;
    if (tick % 3 == 0) formation_budget = 0;

    // The step's budget opens before the waiting plans run, so what a plan's fallback wave spends is
    // charged to the step it runs in.
    budget_max = last_deferred <= 100 ? 20 : (last_deferred <= 300 ? 40 : 100);
    budget_used = 0;
    // Read by the next step's budget choice, one step late: 100 waiting requests give a budget of
    // 20, 101 give 40 and 301 give 100.
    last_deferred = static_cast<int>(queue.size());

    std::vector<Plan> waiting;
    // Plans beyond the one allowed go back into group_queue, so the loop walks a separate vector;
    // pushing into the one being walked would invalidate it.
    waiting.swap(group_queue);
    for (const Plan& plan : waiting) {
        Group& group = *plan.group;
        // A plan made for an earlier epoch is dropped before the window's single slot is taken, so
        // the next plan in line can still run.
        if (group.dead || group.epoch != plan.epoch) continue;
        if (formation_budget >= 1) {
            group_queue.push_back(plan);
            continue;
        }
        ++formation_budget;
        group.queued = false;
        if (plan.initial) {
            group.initial_step();
        } else {
            group.perform_order();
        }
    }

    // The sweep runs once in 100 steps, so a route can outlive CACHE_AGE: one stored at step 42 is
    // exactly 160 old at step 202, stays, and goes only at step 302.
    if (tick % 100 == 2) {
        std::erase_if(cache, [&](const Route& r) { return tick - r.tick > CACHE_AGE; });
    }

    std::vector<Deferred> deferred;
    // A request that is still over budget queues itself again inside request, in the same order,
    // so the oldest are tried first.
    deferred.swap(queue);
    for (const Deferred& record : deferred) {
        Infantry& motor = *record.unit;
        if (motor.epoch != record.epoch || !motor.pending) continue;
        motor.apply_request(request(motor, record.goal, Infantry::Order::GOAL));
    }
}

// Only GOAL orders over a long distance use the flow fields and can be deferred. Shorter ones go
// straight to search, which charges the budget but does not check it. Refused requests return with
// the answer's default code.
RequestResult Finder::request(Infantry& motor, Vec2 point, Infantry::Order order) {
    const Clock::time_point started = Clock::now();
    expanded = 0;
    RequestResult answer;
    auto finish = [&]() {
        last_usec = usec_since(started);
        return answer;
    };
    if (map == nullptr) {
        last_mode = FindMode::BLOCKED;
        return finish();
    }
    const Cell start = Grid::world_cell(motor.pos);
    const Cell goal = Grid::world_cell(point);
    if (motor.speed() < 0.2 || !map->inside(goal) || !map->open(map->id_of(goal))) {
        last_mode = FindMode::BLOCKED;
        return finish();
    }
    // On a map 150 columns wide the limit is 10: from (10, 20) to (14, 32) the estimate is 12 / 2
    // + 4 = 10, which already counts as long.
    const bool long_request = order == Infantry::Order::GOAL && map->width / 15 <= estimate(start, goal);
    if (start == goal) {
        answer.code = RequestResult::Code::STRAIGHT;
        return finish();
    }
    if (long_request) {
        Flow::PathResult found = flow.path(start, goal, false);
        expanded += flow.expanded;
        last_mode = flow.last_mode;
        if (found.result == Flow::Outcome::PATH) {
            answer.code = RequestResult::Code::FOLLOW;
            answer.dirs = std::move(found.dirs);
            return finish();
        }
        if (found.result == Flow::Outcome::UNREACHABLE) {
            last_mode = FindMode::UNREACHABLE;
            return finish();
        }
        // Tested after the field lookup, so a spent budget holds back only the fallback search.
        // The epoch in the record lets begin_tick recognise an order that has been replaced
        // meanwhile.
        if (budget_used >= budget_max) {
            last_mode = FindMode::DEFERRED;
            motor.pending = true;
            queue.push_back({&motor, point, motor.epoch});
            answer.code = RequestResult::Code::DEFERRED;
            return finish();
        }
        budget_used += 10;
    }
    answer = search(start, goal, motor.pos, point);
    return finish();
}

// The charge follows the work: nothing for a clear line or an adjacent goal, 2 for a cached route,
// the estimated distance for a longer wave. A failed wave leaves dirs empty and the code at its
// default, and is not stored.
RequestResult Finder::search(Cell start, Cell goal, Vec2 from, Vec2 to) {
    RequestResult answer;
    if (map == nullptr) return answer;
    if (near_clear(from, to)) {
        last_mode = FindMode::NEAR_DIRECT;
        answer.code = RequestResult::Code::STRAIGHT;
        return answer;
    }
    if (cached(start, goal, answer.dirs)) {
        budget_used += 2;
        last_mode = FindMode::PATH_CACHE;
        answer.code = RequestResult::Code::FOLLOW;
        return answer;
    }
    bool adjacent = false;
    for (Direction d : STEPS) adjacent = adjacent || Grid::step(start, d) == goal;
    if (!adjacent) budget_used += estimate(start, goal);
    last_mode = adjacent ? FindMode::LEE_LOCAL : FindMode::LEE_WAVE;
    answer.dirs = wave(start, goal, false);
    if (answer.dirs.empty()) return answer;
    store_path(start, goal, answer.dirs);
    answer.code = RequestResult::Code::FOLLOW;
    return answer;
}

// Samples four points from a up to three quarters of the way; b itself is not tested, as request
// has checked the goal cell before it calls search. The distance must be strictly below NEAR, so
// samples lie less than 30 apart.
bool Finder::near_clear(Vec2 a, Vec2 b) const {
    if (map == nullptr || !a.finite() || !b.finite()) return false;
    if (!(a.distance_to(b) < NEAR)) return false;
    for (const float f : FRACTIONS) {
        const Vec2 p{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
        if (!map->open(map->at(p))) return false;
    }
    return true;
}

// Rates how well a stored route serves s to g, lower being better. The new start may lie at most
// one column and three rows off and must head the same way as the record, or the joined route
// could double back. A goal two columns and four rows off scores 4 + 2 * 2 = 8.
int Finder::score(const Route& record, Cell s, Cell g) {
    if (s == record.start && g == record.goal) return 0;
    constexpr int UNUSABLE = 10000;
    if (std::abs(s.x - record.start.x) >= 2 || std::abs(s.y - record.start.y) >= 4) return UNUSABLE;
    if (s.x == record.start.x) {
        if (s.y != record.start.y && sign(record.goal.y - record.start.y) != sign(g.y - s.y)) return UNUSABLE;
    } else if (sign(record.goal.x - record.start.x) != sign(g.x - s.x)) {
        return UNUSABLE;
    }
    return std::abs(g.y - record.goal.y) + 2 * std::abs(g.x - record.goal.x);
}

bool Finder::cached(Cell s, Cell g, Path& codes) const {
    const Route* best = nullptr;
    // Starting at 11 admits scores up to 10 and shuts out the unusable 10000.
    int best_score = 11;
    for (const Route& record : cache) {
        const int sc = score(record, s, g);
        if (sc < best_score) {
            best = &record;
            best_score = sc;
            if (sc == 0) break;
        }
    }
    if (best == nullptr) return false;
    // splice returns an empty path both for equal cells and for a blocked line; the cell
    // comparisons below tell the two apart.
    const Path prefix = flow.splice(s, best->start, static_cast<int>(Flow::MAX_CODES));
    const Path suffix = flow.splice(best->goal, g, static_cast<int>(Flow::MAX_CODES));
    if (!(s == best->start) && prefix.empty()) return false;
    if (!(best->goal == g) && suffix.empty()) return false;
    codes = prefix;
    codes.insert(codes.end(), best->dirs.begin(), best->dirs.end());
    codes.insert(codes.end(), suffix.begin(), suffix.end());
    return true;
}

void Finder::store_path(Cell start, Cell goal, const Path& codes) {
    // Records are only appended, so the front holds the oldest. At 80 the cache drops to 75 before
    // the new route makes it 76.
    if (cache.size() >= CACHE_SIZE) cache.erase(cache.begin(), cache.begin() + CACHE_DROP);
    cache.push_back({start, goal, codes, tick});
}

// A label is 0 for an unreached cell, 1 for the start, and otherwise the wave in which the cell is
// expanded. Start and goal overwrite WALL, so either may lie on impassable ground. The wave limit
// of 8000 keeps real labels well below the two markers.
Path Finder::wave(Cell start, Cell goal, bool weighted) {
    if (map == nullptr) return {};
    const int start_id = map->id_of(start);
    const int goal_id = map->id_of(goal);
    if (start_id < 0 || goal_id < 0 || start_id == goal_id) return {};

    constexpr std::int32_t WALL = 65535;
    constexpr std::int32_t TARGET = 65534;
    const auto n = static_cast<std::size_t>(map->count);
    labels_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        labels_[i] = map->pass_land[i] != 0 ? WALL : 0;
    labels_[static_cast<std::size_t>(start_id)] = 1;
    labels_[static_cast<std::size_t>(goal_id)] = TARGET;

    // Each cell waits in the list until the wave counter reaches its label, so labels grow like costs.
    std::vector<int> current{start_id};
    std::vector<int> next;
    bool found = false;
    for (int w = 1; !current.empty() && w <= WAVE_LIMIT && !found; ++w) {
        next.clear();
        for (const int id : current) {
            if (labels_[static_cast<std::size_t>(id)] != w) {
                next.push_back(id);
                continue;
            }
            ++expanded;
            for (Direction d : STEPS) {
                const int nb = map->neighbor(id, d);
                // Tested before the label check, which would skip the goal because TARGET is not
                // 0. First contact ends the search, whatever the last step costs.
                if (nb == goal_id) {
                    labels_[static_cast<std::size_t>(goal_id)] = w + 1;
                    found = true;
                    break;
                }
                // A label is set once and not lowered later, so the first cell to reach a
                // neighbour fixes its cost.
                if (nb < 0 || labels_[static_cast<std::size_t>(nb)] != 0) continue;
                labels_[static_cast<std::size_t>(nb)] =
                    w + Grid::cost(d) +
                    (weighted ? map->weight[static_cast<std::size_t>(nb)] : 0);
                next.push_back(nb);
            }
            if (found) break;
        }
        current.swap(next);
    }
    if (!found) return {};

    Path codes;
    int cur = goal_id;
    // A goal met in wave 41 is labelled 42, and the walk back takes its lowest-labelled neighbour
    // up to 41. Each further step needs a strictly lower label, which rules out loops and leads
    // down to the start's 1. WALL lies above level, so walls are passed over.
    std::int32_t level = labels_[static_cast<std::size_t>(goal_id)] - 1;
    for (int i = 0; i < WAVE_LIMIT; ++i) {
        Direction best = Direction::HERE;
        std::int32_t best_label = 0;
        for (Direction d : STEPS) {
            const int nb = map->neighbor(cur, d);
            const std::int32_t label = nb < 0 ? 0 : labels_[static_cast<std::size_t>(nb)];
            if (label == 0 || label > level) continue;
            if (best == Direction::HERE || label < best_label) {
                best = d;
                best_label = label;
            }
        }
        if (best != Direction::HERE) {
            level = best_label;
            cur = map->neighbor(cur, best);
            codes.push_back(Grid::opposite(best));
            if (codes.size() > Flow::MAX_CODES - 1) return {};
        }
        if (level == 1) break;
        --level;
    }
    if (cur != start_id) return {};
    std::reverse(codes.begin(), codes.end());
    return codes;
}

Path Finder::group_path(Vec2 from, Vec2 to) {
    const Clock::time_point started = Clock::now();
    expanded = 0;
    Path codes;
    if (map == nullptr) return codes;
    const Cell start = Grid::world_cell(from);
    const Cell goal = Grid::world_cell(to);
    Flow::PathResult found = flow.path(start, goal, true);
    expanded = flow.expanded;
    last_mode = flow.last_mode;
    if (found.result == Flow::Outcome::PATH) {
        codes = std::move(found.dirs);
    } else if (found.result == Flow::Outcome::UNKNOWN) {
        // Charging a whole budget makes long requests that need the fallback search later in this
        // step wait for another one.
        budget_used += budget_max;
        codes = wave(start, goal, true);
        last_mode = FindMode::GROUP_WAVE;
    }
    last_usec = usec_since(started);
    return codes;
}

// Walks at random from c until a cell is acceptable, and returns c itself when the attempts run
// out. The mask 7 fits the eight entries of STEPS. The number of draws depends on the ground, so
// the table's later values do too.
Cell Finder::relocate(Cell c, RandomTable& table, const Infantry* motor) const {
    if (map == nullptr) return c;
    auto random_step = [&](Cell from) { return Grid::step(from, STEPS[table.take() & 7]); };
    Cell candidate = random_step(c);
    const int attempts = motor != nullptr ? 10001 : 20001;
    for (int i = 0; i < attempts; ++i) {
        const bool interior = map->inside(candidate);
        // A walk that strays out of the interior is pulled back to its edge, never accepted there.
        candidate.x = std::max(4, std::min(candidate.x, map->width - 4));
        candidate.y = std::max(10, std::min(candidate.y, map->height - 10));
        if (interior && map->acceptable(candidate, motor)) return candidate;
        candidate = random_step(candidate);
    }
    return c;
}

// Shares formation_budget with begin_tick, so a plan run here at once also uses up the slot of the
// current three-step window.
void Finder::schedule_group(Group& group, bool initial) {
    if (formation_budget >= 1) {
        group.queued = true;
        group_queue.push_back({&group, initial, group.epoch});
        return;
    }
    ++formation_budget;
    if (initial) {
        group.initial_step();
    } else {
        group.perform_order();
    }
}

// Queue records hold raw pointers that begin_tick follows before it compares epochs, so this must
// run before the unit is destroyed; the overload below does the same for groups.
void Finder::forget(const Infantry& motor) {
    std::erase_if(queue, [&](const Deferred& d) { return d.unit == &motor; });
}

void Finder::forget(const Group& group) {
    std::erase_if(group_queue, [&](const Plan& p) { return p.group == &group; });
}

}  // namespace qrv::rts::trench
