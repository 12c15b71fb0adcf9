#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "game/rts/trench/cell.h"
#include "game/rts/trench/find_mode.h"
#include "game/rts/trench/flow.h"
#include "game/rts/trench/infantry.h"
#include "game/rts/trench/random_table.h"
#include "game/rts/trench/request_result.h"
#include "game/rts/trench/vec2.h"

namespace qrv::rts::trench {

class Grid;
class Group;
class Infantry;

// The one path service of the movement library. Per request it picks a straight walk, a cached path,
// a flow field or a Lee wave; expensive work is spread over simulation steps by a per-step budget and
// a queue of deferred requests, and formation plans are paced to one per window of three steps.
class Finder {
  public:
    static constexpr std::size_t CACHE_SIZE = 80;
    static constexpr std::size_t CACHE_DROP = 5;
    static constexpr int CACHE_AGE = 160;
    static constexpr int WAVE_LIMIT = 8000;
    static constexpr double NEAR = 120.0;

    struct Route {
        Cell start;
        Cell goal;
        Path dirs;
        int tick = 0;
    };

    struct Deferred {
        Infantry* unit = nullptr;
        Vec2 goal;
        int epoch = 0;
    };

    struct Plan {
        Group* group = nullptr;
        bool initial = false;
        int epoch = 0;
    };

    RandomTable rng;
    Grid* map = nullptr;
    Flow flow;
    std::deque<Route> cache;
    std::vector<Deferred> queue;
    int formation_budget = 0;
    std::vector<Plan> group_queue;
    int tick = 0;
    int budget_max = 20;
    int budget_used = 0;
    int last_deferred = 0;
    std::int64_t expanded = 0;
    FindMode last_mode = FindMode::NONE;
    std::int64_t last_usec = 0;

    Finder() = default;
    Finder(const Finder&) = delete;
    Finder& operator=(const Finder&) = delete;

    void configure(Grid& grid);
    void begin_tick();
    RequestResult request(Infantry& motor, Vec2 point, Infantry::Order order);
    Path group_path(Vec2 from, Vec2 to);
    RequestResult search(Cell start, Cell goal, Vec2 from, Vec2 to);
    bool near_clear(Vec2 a, Vec2 b) const;
    Cell relocate(Cell c, RandomTable& table, const Infantry* motor = nullptr) const;
    void schedule_group(Group& group, bool initial);

    static int score(const Route& record, Cell s, Cell g);
    // The joined codes of the best usable record, or false when none serves.
    bool cached(Cell s, Cell g, Path& codes) const;
    void store_path(Cell start, Cell goal, const Path& codes);
    Path wave(Cell start, Cell goal, bool weighted);

    // Drops every queued request or plan of an object that is going away.
    void forget(const Infantry& motor);
    void forget(const Group& group);

  private:
    std::vector<std::int32_t> labels_;
};

}  // namespace qrv::rts::trench
