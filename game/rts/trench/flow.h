#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/rts/trench/cell.h"
#include "game/rts/trench/direction.h"
#include "game/rts/trench/find_mode.h"
#include "game/rts/trench/heap.h"

namespace qrv::rts::trench {

class Grid;

// Long path queries answered from cached distance fields, one per goal block and cost kind. A path
// is read by walking down a field, cut short by a straight splice and finished inside the goal block
// by a small breadth-first search.
class Flow {
  public:
    static constexpr std::int32_t NONE = 65535;
    // What a path search found: UNKNOWN when the field cannot tell (blocked start or goal, the start
    // outside the field's reach), and the caller falls back to a wave search.
    enum class Outcome : std::uint8_t { UNKNOWN, PATH, UNREACHABLE };
    static constexpr Cell BLOCK = {16, 32};
    static constexpr int RING = 512;
    static constexpr std::size_t MAX_CODES = 5000;
    static constexpr int SPLICE_STEPS = 40;

    struct Field {
        Cell block;
        bool weighted = false;
        std::vector<std::int32_t> distance;
        int version = 0;
        std::int64_t used = 0;
    };

    struct PathResult {
        Outcome result = Outcome::UNKNOWN;
        Path dirs;
    };

    Grid* map = nullptr;
    std::vector<std::unique_ptr<Field>> fields;
    std::int64_t clock = 0;
    std::int64_t expanded = 0;
    int builds = 0;
    int repairs = 0;
    int hits = 0;
    FindMode last_mode = FindMode::NONE;
    // Stored distances the cache may hold in all; the field cap follows from it and the grid's size.
    std::int64_t distance_budget = 16'000'000;

    PathResult path(Cell start, Cell goal, bool weighted);
    // The current field of the goal's block, built or brought up to date first; null without a grid.
    Field* field_for(Cell goal, bool weighted);
    static Direction greedy(Cell c, Cell g);
    static int span(Cell a, Cell b);
    static Cell block_of(Cell c) { return {c.x / BLOCK.x, c.y / BLOCK.y}; }
    Path splice(Cell start, Cell goal, int max_steps = SPLICE_STEPS) const;
    Path local_search(Cell start, Cell goal);
    int cap() const;

    void build(Field& field);
    void update(Field& field);
    void repair(Field& field, const std::vector<std::int32_t>& changed);
    bool source(const Field& field, int id) const;
    std::int32_t via(const Field& field, int id, Direction code) const;
    void look(Heap& heap, std::vector<std::uint8_t>& marks, const Field& field, int id) const;

  private:
    std::vector<std::vector<std::int32_t>> ring_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t seen_stamp_ = 0;

    // Starts a fresh "visited" set over the grid's cells.
    void clear_seen();
};

}  // namespace qrv::rts::trench
