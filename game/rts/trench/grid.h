#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "game/rts/trench/cell.h"
#include "game/rts/trench/direction.h"
#include "game/rts/trench/ground.h"
#include "game/rts/trench/terrain.h"
#include "game/rts/trench/vec2.h"

namespace qrv::rts::trench {

class Infantry;

// The staggered isometric cell map of the movement library: passability, smoothed path weights, a
// change log that cached flow fields replay, and per-cell buckets of motors for crowding tests.
class Grid {
  public:
    // Indexed by Direction.
    static constexpr std::array<Cell, 9> EVEN = {
        {{0, 0}, {0, -1}, {0, 1}, {-1, 1}, {-1, -1}, {0, -2}, {0, 2}, {1, 0}, {-1, 0}}};
    static constexpr std::array<Cell, 9> ODD = {
        {{0, 0}, {1, -1}, {1, 1}, {0, 1}, {0, -1}, {0, -2}, {0, 2}, {1, 0}, {-1, 0}}};
    static constexpr std::array<Vec2, 9> WORLD = {{{0.0f, 0.0f},
                                                   {48.0f, -24.0f},
                                                   {48.0f, 24.0f},
                                                   {-48.0f, 24.0f},
                                                   {-48.0f, -24.0f},
                                                   {0.0f, -48.0f},
                                                   {0.0f, 48.0f},
                                                   {96.0f, 0.0f},
                                                   {-96.0f, 0.0f}}};
    static constexpr std::array<int, 9> COST = {0, 9, 9, 9, 9, 9, 9, 16, 16};
    static constexpr std::array<Direction, 9> OPPOSITE = {
        Direction::HERE,     Direction::DOWN_LEFT, Direction::UP_LEFT, Direction::UP_RIGHT, Direction::DOWN_RIGHT,
        Direction::DOWN,     Direction::UP,        Direction::LEFT,    Direction::RIGHT};

    static constexpr Vec2 world(Direction d) { return WORLD[index(d)]; }
    static constexpr int cost(Direction d) { return COST[index(d)]; }
    static constexpr Direction opposite(Direction d) { return OPPOSITE[index(d)]; }

    static constexpr int RTS_WIDTH = 132;
    static constexpr int RTS_HEIGHT = 264;
    static constexpr Vec2 RTS_ORIGIN = {5232.0f, 2544.0f};
    static constexpr std::size_t MAX_CHANGES = 64;
    // Extra weight of a blocked cell, and the shift applied when passability changes later.
    static constexpr int BLOCKED_WEIGHT = 5;
    // Largest grid accepted by setup; larger requests are cut to it.
    static constexpr int MAX_SIDE = 8192;
    static constexpr std::int64_t MAX_CELLS = 1 << 24;

    struct Change {
        int version = 0;
        std::vector<std::int32_t> cells;
    };

    int width = 0;
    int height = 0;
    int count = 0;
    Vec2 origin;
    const Terrain* terrain = nullptr;
    std::vector<std::uint8_t> pass_land;
    std::vector<std::uint8_t> base_pass;
    std::vector<std::uint8_t> raw_weight;
    std::vector<std::uint8_t> weight;
    std::vector<std::int32_t> neighbors;
    std::unordered_map<int, std::vector<Infantry*>> cell_units;
    int revision = 0;
    std::deque<Change> changes;
    bool dirty = false;
    std::vector<std::uint8_t> previous_pass;

    static Cell step(Cell cell, Direction d);
    static Vec2 point(Cell cell);
    static Cell world_cell(Vec2 p);

    void setup(int w, int h);
    void configure(const Terrain& ground);

    Cell cell(int id) const;
    int id_of(Cell c) const;
    bool inside(Cell c) const;
    bool open(int id) const { return id >= 0 && id < count && pass_land[static_cast<std::size_t>(id)] == 0; }
    // Neighbour id of a cell id in a direction, -1 off the grid (or for an id off the grid).
    int neighbor(int id, Direction d) const;

    Vec2 to_world(Ground g) const;
    Ground to_ground(Vec2 p) const;
    int at(Vec2 p) const { return id_of(world_cell(p)); }
    double height_at(Vec2 p) const;

    void set_blocked(Cell c, bool blocked);
    void commit();

    void attach(Infantry& motor);
    void relocate_unit(Infantry& motor);
    void detach(Infantry& motor);
    std::vector<Infantry*> nearby(Vec2 p) const;
    bool spot_free(const Infantry& motor) const;
    bool acceptable(Cell c, const Infantry* motor) const;

  private:
    // Calls visit(motor) for every motor of the nine buckets around p; stops early when it returns
    // false. Answers false when it was stopped.
    template <typename Visit>
    bool visit_nearby(Vec2 p, Visit&& visit) const;
};

}  // namespace qrv::rts::trench
