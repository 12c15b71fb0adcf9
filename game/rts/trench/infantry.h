#pragma once

#include <cstdint>
#include <vector>

#include "game/rts/trench/cell.h"
#include "game/rts/trench/request_result.h"
#include "game/rts/trench/vec2.h"

namespace qrv::rts::trench {

class Finder;
class Grid;
class Group;
class RandomTable;

// The movement motor of one soldier: position, orders, path following, turning through eight
// orientations and arrival. Its arithmetic is 32-bit: values the rules call narrowed are computed in
// double and rounded to float once, so every machine walks the same positions.
class Infantry {
  public:
    static constexpr double PI = 3.14159265358979323846;

    // What the soldier is busy with; NONE only as a saved work (nothing to go back to).
    enum class Work : std::uint8_t { MOVING = 0, STANDING = 3, TURNING = 5, NONE = 100 };
    // What a move order is for: a goal the player chose (a blocked one moves to a free cell nearby;
    // a long way goes through the distance fields), or a place in the group's formation (on a
    // blocked cell the soldier stops).
    enum class Order : std::uint8_t { SLOT = 0, GOAL = 1 };

    Finder* finder = nullptr;
    Grid* map = nullptr;
    RandomTable* rng = nullptr;
    Vec2 pos;
    Vec2 previous_pos;
    Vec2 dest;
    Vec2 final;
    Vec2 velocity;
    Path path;
    int path_index = 0;
    int cell_id = -1;
    Work num_work = Work::STANDING;
    int orient = 6;
    int target_orient = 6;
    int desired_orient = -1;
    float angle = static_cast<float>(1.5 * PI + 0.0001);  // facing down, a hair past 3π/2
    Work saved_work = Work::NONE;
    int turn_frames = 4;
    float turn_rate = static_cast<float>(PI / 16.0);
    float base_speed = 3.0f;
    float size = 12.0f;
    float waypoint_radius = 12.0f * 0.2875f;  // the float product: one step below 3.45f
    Group* group = nullptr;
    bool catch_up = false;
    bool is_stopped = true;
    bool pending = false;
    int epoch = 0;
    int retries = 0;
    int wait_ticks = 0;
    int moves = 0;
    int replans = 0;
    int turns = 0;
    int completed = 0;
    bool failed = false;

    Infantry() = default;
    Infantry(const Infantry&) = delete;
    Infantry& operator=(const Infantry&) = delete;
    ~Infantry();

    static float narrow(double value) { return static_cast<float>(value); }

    void configure(Finder& owner, Vec2 point, int seed);
    void order_move(Vec2 point, Order order = Order::GOAL);
    void stop(bool clear_order = true);
    void face_to(int orientation);
    void apply_request(const RequestResult& result);
    void tick();

    double speed() const;
    bool active() const { return !is_stopped || pending || num_work == Work::TURNING; }
    double distance_to(Vec2 p) const { return pos.distance_to(p); }
    bool can_step(Direction code) const;
    int orientation_to(Vec2 p) const;
    void dispose();

    void move_to(Vec2 point, Order order);
    void compute_velocity();
    void set_move_animation();
    void straight_tail();
    void set_orient_to_dest();
    void turn_step();
    void repath();
    void next_path_step();
    // Ends a move where the soldier stands (or moves it to a free spot nearby); `arrived` is false
    // when a path request failed, which is not counted as a completion.
    void end_move(bool arrived = true);

  private:
    // Asks the finder for a way to `final` and takes its answer.
    void request_path();
    // Sets the moving state toward `dest` and saves it for the end of a turn that aiming may start.
    void aim_and_walk();
};

}  // namespace qrv::rts::trench
