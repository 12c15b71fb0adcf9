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
    static constexpr int MOVING = 0;
    static constexpr int STANDING = 3;
    static constexpr int TURNING = 5;
    static constexpr int NO_WORK = 100;

    Finder* finder = nullptr;
    Grid* map = nullptr;
    RandomTable* rng = nullptr;
    Vec2 pos;
    Vec2 previous_pos;
    Vec2 dest;
    Vec2 final;
    Vec2 velocity;
    std::vector<std::uint8_t> path;
    int path_index = 0;
    int cell_id = -1;
    int num_work = STANDING;
    int orient = 6;
    int target_orient = 6;
    int desired_orient = -1;
    float angle = 4.712489128112793f;
    int saved_work = NO_WORK;
    int turn_frames = 4;
    float turn_rate = 0.19634954631328583f;
    float base_speed = 3.0f;
    float size = 12.0f;
    float waypoint_radius = 3.4499998092651367f;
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
    void order_move(Vec2 point, int flag = 1);
    void stop(bool clear_order = true);
    void face_to(int orientation);
    void apply_request(const RequestResult& result);
    void tick();

    double speed() const;
    bool active() const { return !is_stopped || pending || num_work == TURNING; }
    double distance_to(Vec2 p) const { return pos.distance_to(p); }
    bool can_step(int code) const;
    int orientation_to(Vec2 p) const;
    void dispose();

    void move_to(Vec2 point, int flag);
    void compute_velocity();
    void set_move_animation();
    void straight_tail();
    void set_orient_to_dest();
    void turn_step();
    void repath();
    void next_path_step();
    void end_move();

  private:
    // Asks the finder for a way to `final` and takes its answer.
    void request_path();
    // Sets the moving state toward `dest` and saves it for the end of a turn that aiming may start.
    void aim_and_walk();
};

}  // namespace qrv::rts::trench
