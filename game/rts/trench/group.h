#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/rts/trench/direction.h"
#include "game/rts/trench/vec2.h"

namespace qrv::rts::trench {

class Finder;
class Grid;
class Infantry;
class RandomTable;

// Moves several motors as one column along one shared weighted path: members get slots in rows behind
// the leading slot, the slot pattern advances one waypoint at a time once they have caught up, turns
// slow the column for a while, and at the goal the group re-forms around the destination.
class Group {
  public:
    // By orientation (0 up, counter-clockwise on screen): the direction of a step forward and the
    // side vector whose negation points to the right-hand side of the facing.
    static constexpr std::array<Direction, 8> ORIENT_DIR = {Direction::UP,         Direction::UP_LEFT,
                                                            Direction::LEFT,       Direction::DOWN_LEFT,
                                                            Direction::DOWN,       Direction::DOWN_RIGHT,
                                                            Direction::RIGHT,      Direction::UP_RIGHT};
    static constexpr std::array<std::array<int, 2>, 8> SIDE = {
        {{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}}};
    // Orientation of a step, indexed by Direction (HERE reads as 0).
    static constexpr std::array<int, 9> DIR_ORIENT = {0, 7, 5, 3, 1, 0, 4, 6, 2};

    static constexpr float SLOW_FACTOR = 0.8f;
    static constexpr double MARCH_SHARE = double(0.05f);  // the float share, widened

    // Which slot pattern the axes are for.
    enum class Layout { MARCH, FINAL, ADVANCE };

    Finder* finder = nullptr;
    Grid* map = nullptr;
    RandomTable* rng = nullptr;
    int live = 0;
    std::vector<Infantry*> members;
    std::vector<Vec2> slots;
    std::vector<Vec2> waypoints;
    std::vector<std::uint8_t> waypoint_orient;
    int wp_next = 0;
    int cols = 6;
    int spacing = 1;
    float speed = 0.0f;
    // The march speed with no slow-down applied; `speed` is derived from it, so a member leaving the
    // column mid slow-down cannot leave the column faster than this once the slow-down ends.
    float unslowed_speed = 0.0f;
    float speed_factor = 1.0f;
    int slow = 0;
    int blocked = 0;
    int wait = 0;
    int retries = 0;
    bool stepping = true;
    int orient = 6;
    Vec2 destination;
    std::vector<Vec2> final_slots;
    bool done = false;
    bool dead = false;
    bool arranging = false;
    int quorum = 0;
    int advances = 0;
    int compressed_count = 0;
    int max_compressed = 0;
    int epoch = 0;
    bool queued = false;
    int hold = 0;

    Group() = default;
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    virtual ~Group();

    static float narrow(double value) { return static_cast<float>(value); }

    void configure(Finder& owner, const std::vector<Infantry*>& motors, Vec2 goal, int columns = 6,
                   int seed = 1914, bool now = false);
    void order_to(Vec2 goal, bool now = true);
    void tick();
    void remove_members(const std::vector<Infantry*>& motors);
    void dispose();
    void initial_step();
    void perform_order();
    int leader_index() const;
    Vec2 anchor() const { return slots.empty() ? destination : slots[0]; }

    bool plan_path();
    // Turns a planned path into waypoints; fewer than 10 codes arrange the group at the goal instead.
    bool follow(const Path& codes);
    void set_slow(int count);
    Vec2 next_waypoint();
    // Column and row vectors of the current facing for a slot pattern.
    std::pair<Vec2, Vec2> axes(Layout kind) const;
    void layout(Vec2 point, bool final);
    void check_slot(int i);
    void arrange();
    void check_arrival();
    void advance();

  private:
    // Speed and spacing from the members still present.
    void measure();
    bool present(int i) const { return members[static_cast<std::size_t>(i)] != nullptr; }
    int size() const { return static_cast<int>(members.size()); }
    // The facing of waypoint wp_next, or of the last waypoint once past the end.
    void face_next_waypoint();
};

}  // namespace qrv::rts::trench
