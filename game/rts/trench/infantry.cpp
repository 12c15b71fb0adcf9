/*
 * Walks one soldier tick by tick: an order becomes a straight heading or a list of direction
 * codes, and a tick then waits, turns or moves toward dest, the current waypoint, while final
 * holds the point of the whole order. move_to picks the route and falls back to the finder, whose
 * answer goes through apply_request; next_path_step moves dest along and end_move settles the
 * soldier. Turning and walking exclude each other, so saved_work holds what to resume after a
 * turn. configure must come first, since orders and ticks do nothing without a finder and a map.
 */
#include "game/rts/trench/infantry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/rts/trench/finder.h"
#include "game/rts/trench/flow.h"
#include "game/rts/trench/grid.h"
#include "game/rts/trench/group.h"
#include "game/rts/trench/random_table.h"

namespace qrv::rts::trench {

namespace {

constexpr double SLOW = 0.1;
constexpr double CATCH_UP = double(1.1f);  // the float factor, widened: peers agree on it
constexpr float MIN_DY = 0.1f;
constexpr int PROBE_STEPS = 5000;
constexpr int PROBE_TESTED = 9;
constexpr double FINAL_REACH = 300.0;
constexpr float TURN_EXTRA = 0.01f;
constexpr float TWO_PI = static_cast<float>(2.0 * Infantry::PI);
constexpr float WRAP_TO_ZERO = TWO_PI - 0.001f;
// The float values widened: the turn arithmetic was tuned on them.
constexpr double FOUR_BY_PI = double(static_cast<float>(4.0 / Infantry::PI));
constexpr double QUARTER_PI = double(static_cast<float>(Infantry::PI / 4.0));

}  // namespace

Infantry::~Infantry() {
    dispose();
}

void Infantry::configure(Finder& owner, Vec2 point, int seed) {
    finder = &owner;
    map = owner.map;
    rng = &owner.rng;
    pos = point;
    previous_pos = point;
    dest = point;
    final = point;
    if (map != nullptr) map->attach(*this);
}

// Outside a group catch_up has no effect. Inside one it replaces the group's pace with base_speed
// times about 1.1, so 3.0 becomes 3.3.
double Infantry::speed() const {
    if (group == nullptr) return base_speed;
    if (catch_up) return static_cast<double>(base_speed) * CATCH_UP;
    return group->speed;
}

bool Infantry::can_step(Direction code) const {
    if (map == nullptr) return false;
    return map->open(map->neighbor(map->at(pos), code));
}

void Infantry::order_move(Vec2 point, Order order) {
    if (finder == nullptr || map == nullptr || !point.finite()) return;
    ++epoch;
    pending = false;
    failed = false;
    move_to(point, order);
}

// Asks for a GOAL route even when the order was SLOT; final must be set before the call.
void Infantry::request_path() {
    apply_request(finder->request(*this, final, Order::GOAL));
}

void Infantry::move_to(Vec2 point, Order order) {
    // A soldier this slow only turns toward the point; tick plays the turn even though is_stopped
    // is set.
    if (speed() < SLOW) {
        dest = point;
        set_orient_to_dest();
        is_stopped = true;
        return;
    }
    const Cell own = Grid::world_cell(pos);
    Cell goal = Grid::world_cell(point);
    const bool blocked = !map->open(map->id_of(goal));
    // A point off the map is relocated for both kinds of order, a blocked one only for GOAL; a
    // blocked SLOT falls through to the stop below.
    if (!map->inside(goal) || (blocked && order == Order::GOAL)) {
        goal = finder->relocate(goal, *rng);
        final = Grid::point(goal);
        request_path();
        return;
    }
    if (blocked) {
        stop(false);
        return;
    }
    path.clear();
    path_index = 0;
    final = point;
    is_stopped = false;
    if (finder->near_clear(pos, point) || own == goal) {
        dest = point;
        straight_tail();
        return;
    }
    // Only the first cells of the straight line are tested now; walking tests each later step.
    Path codes;
    Cell cur = own;
    for (int i = 0; i < PROBE_STEPS; ++i) {
        const Direction code = Flow::greedy(cur, goal);
        if (code == Direction::HERE) break;
        cur = Grid::step(cur, code);
        if (i < PROBE_TESTED && !map->open(map->id_of(cur))) {
            request_path();
            return;
        }
        codes.push_back(code);
    }
    if (codes.empty()) {
        dest = final;
        straight_tail();
        return;
    }
    path = std::move(codes);
    if (!can_step(path[0])) {
        request_path();
        return;
    }
    dest = pos + Grid::world(path[0]);
    // Code 0 is already built into dest, so walking resumes at code 1.
    path_index = 1;
    straight_tail();
}

// A deferred answer keeps final and sets pending, so tick holds the soldier until another answer
// or order arrives. Codes other than STRAIGHT and FOLLOW count as failures.
void Infantry::apply_request(const RequestResult& result) {
    pending = result.code == RequestResult::Code::DEFERRED;
    if (pending) {
        is_stopped = true;
        num_work = Work::STANDING;
        velocity = {};
        return;
    }
    if (result.code != RequestResult::Code::STRAIGHT && result.code != RequestResult::Code::FOLLOW) {
        ++retries;
        failed = true;
        end_move(false);
        return;
    }
    is_stopped = false;
    if (result.code == RequestResult::Code::STRAIGHT) {
        path.clear();
        path_index = 0;
        dest = final;
        straight_tail();
        return;
    }
    path = result.dirs;
    path_index = 0;
    if (path.empty()) {
        dest = final;
        straight_tail();
        return;
    }
    if (!can_step(path[0])) {
        stop(false);
        ++retries;
        return;
    }
    retries = 0;
    dest = pos + Grid::world(path[0]);
    path_index = 1;
    straight_tail();
}

void Infantry::compute_velocity() {
    const double ex = static_cast<double>(dest.x) - pos.x;
    const double ey = static_cast<double>(dest.y) - pos.y;
    const double dx = std::fabs(ex);
    const double dy = std::fabs(ey);
    // Splits the speed by the ratio of the offsets. With dx 30, dy 40 and speed 3, r is 0.75 and
    // the root 1.25, so vy is 2.4 and vx 1.8. The branch for a tiny dy sends the whole speed
    // sideways, which keeps an infinite r out of the arithmetic.
    const float r = dy > 0.0 ? narrow(dx / dy) : std::numeric_limits<float>::infinity();
    float vx = 0.0f;
    float vy = 0.0f;
    if (dy > MIN_DY) {
        const double v = speed() / std::sqrt(static_cast<double>(r) * r + 1.0);
        vx = narrow(v * r);
        vy = narrow(v);
    } else {
        vx = narrow(speed());
    }
    if (ex < 0.0) vx = -vx;
    if (ey < 0.0) vy = -vy;
    velocity = {vx, vy};

    const double distance = distance_to(dest);
    if (distance < 3.0) return;
    double dz = map->height_at(dest) - map->height_at(pos);
    // Climbing costs twice as much speed per unit of height as descending.
    dz *= dz > 0.0 ? 6.0 : 3.0;
    // Over a distance of 40, a climb of 5 or a drop of 10 gives dz a size of 30, so scale is 50 /
    // 40 = 1.25 and speed 3 falls to 2.4. The cap leaves a quarter of the speed on the steepest
    // ground.
    const double df = narrow(distance);
    const double scale = std::min(4.0, std::sqrt(df * df + dz * dz) / df);
    velocity = {narrow(vx / scale), narrow(vy / scale)};
}

void Infantry::set_move_animation() {
    if (num_work != Work::TURNING) num_work = Work::MOVING;
    saved_work = Work::MOVING;
}

// saved_work survives only if aiming has just started a turn. Otherwise it is cleared, even with a
// turn already running, and turn_step then picks the next work itself.
void Infantry::aim_and_walk() {
    saved_work = num_work;
    set_orient_to_dest();
    if (orient == target_orient || saved_work == num_work) saved_work = Work::NONE;
}

void Infantry::straight_tail() {
    set_move_animation();
    compute_velocity();
    aim_and_walk();
}

// The slope is dy over the size of dx, with y growing downward: an offset of (-10, -10) gives -1
// on the left, hence 1. A zero dx scales dy up to reach the vertical cases, and a zero offset
// gives 6.
int Infantry::orientation_to(Vec2 p) const {
    const float dx = narrow(static_cast<double>(p.x) - pos.x);
    const float dy = narrow(static_cast<double>(p.y) - pos.y);
    const float slope = dx == 0.0f ? narrow(static_cast<double>(dy) * 10000.0)
                                   : narrow(static_cast<double>(dy) / std::fabs(static_cast<double>(dx)));
    const bool right = dx >= 0.0f;
    // The thresholds are plain decimals, compared in double precision: 0.42f lies just below 0.42
    // and -2.41f just below -2.41.
    const double s = slope;
    if (s < -2.41) return 0;
    if (s < -0.41) return right ? 7 : 1;
    if (s < 0.42) return right ? 6 : 2;
    if (s < 2.42) return right ? 5 : 3;
    return 4;
}

void Infantry::set_orient_to_dest() {
    target_orient = orientation_to(dest);
    if (target_orient != orient && num_work != Work::TURNING) {
        num_work = Work::TURNING;
        ++turns;
    }
}

// The wish is stored even while walking; stop(false) turns to it once the move ends.
void Infantry::face_to(int orientation) {
    if (orientation < 0 || orientation > 7) return;
    desired_orient = orientation;
    if (num_work == Work::STANDING && orient != orientation) {
        target_orient = orientation;
        num_work = Work::TURNING;
        saved_work = Work::STANDING;
    }
}

void Infantry::turn_step() {
    const int diff = std::abs(target_orient - orient);
    // Takes the shorter way round: from 7 to 1 diff is 6, so the angle grows through the wrap. At
    // exactly 4 the order decides: 0 to 4 grows, 4 to 0 shrinks.
    const bool increase = (target_orient > orient && diff <= 4) || (target_orient < orient && diff > 4);
    if (increase) {
        angle = narrow(static_cast<double>(angle) + turn_rate + TURN_EXTRA);
    } else {
        angle = narrow(static_cast<double>(angle) - turn_rate);
    }
    if (angle < 0.0f) {
        angle = narrow(static_cast<double>(angle) + TWO_PI);
    } else if (angle >= TWO_PI) {
        angle = narrow(static_cast<double>(angle) - TWO_PI);
    }
    // An angle a hair under a full turn would read as the last frame of orientation 7, so it snaps
    // to 0.
    if (angle >= WRAP_TO_ZERO || !std::isfinite(angle)) angle = 0.0f;
    orient = std::clamp(static_cast<int>(static_cast<double>(angle) * FOUR_BY_PI), 0, 7);
    const double within = static_cast<double>(angle) - orient * QUARTER_PI;
    const int frame = std::clamp(static_cast<int>(turn_frames * within * FOUR_BY_PI), 0, turn_frames - 1);
    // Reaching the orientation is not enough, the angle must also lie in its first frame. From 6
    // to 0 with the default values each tick adds about 0.206, and the turn ends on the 8th tick.
    if (orient != target_orient || frame != 0) return;

    if (saved_work != Work::NONE) {
        num_work = saved_work;
    } else {
        num_work = path.empty() ? Work::STANDING : Work::MOVING;
    }
    saved_work = Work::NONE;
    // A straight order given mid-turn saves nothing; a soldier that still has somewhere to go walks on
    // instead of standing with an order it would never finish.
    if (num_work == Work::STANDING && !is_stopped && !pending && distance_to(dest) >= waypoint_radius) {
        num_work = Work::MOVING;
    }
}

void Infantry::tick() {
    if (map == nullptr || finder == nullptr) return;
    previous_pos = pos;
    if (wait_ticks > 0) {
        --wait_ticks;
        return;
    }
    if (num_work == Work::TURNING) {
        turn_step();
        return;
    }
    if (is_stopped || pending || num_work != Work::MOVING) return;
    if (distance_to(dest) < waypoint_radius) {
        if (!path.empty()) {
            next_path_step();
        } else {
            end_move();
        }
        return;
    }
    pos += velocity;
    map->relocate_unit(*this);
    ++moves;
}

void Infantry::repath() {
    ++replans;
    request_path();
}

void Infantry::next_path_step() {
    const int length = static_cast<int>(path.size());
    // Of five codes, 0 to 3 are walked as steps. dest grows from its old value, not from pos, so
    // the miss that waypoint_radius allows does not add up.
    if (path_index < length - 1) {
        const Direction code = path[static_cast<std::size_t>(path_index)];
        if (!can_step(code)) {
            repath();
            return;
        }
        dest += Grid::world(code);
        compute_velocity();
        pos += velocity;
        map->relocate_unit(*this);
        num_work = Work::MOVING;
        aim_and_walk();
        ++path_index;
        return;
    }
    // The last code is not walked as a step: the soldier heads straight for the order's point.
    if (distance_to(final) > FINAL_REACH || !map->open(map->at(final))) {
        // A probe cut off at PROBE_STEPS can leave the soldier far from final; he then settles
        // where he is.
        end_move();
        return;
    }
    // With the path empty, the next arrival in tick ends the move instead of looking for another
    // code.
    path.clear();
    path_index = 0;
    if (distance_to(final) < waypoint_radius) {
        end_move();
        return;
    }
    dest = final;
    compute_velocity();
    aim_and_walk();
}

void Infantry::end_move(bool arrived) {
    // Past 4 retries he settles even on a taken spot. Without that limit a failed request could
    // keep coming back here through order_move and apply_request.
    if (map->spot_free(*this) || retries > 4) {
        retries = 0;
        stop(false);
        if (arrived) ++completed;
        return;
    }
    const Cell free = finder->relocate(Grid::world_cell(pos), *rng, this);
    ++retries;
    const int jitter = rng->take(20, 2) - 10;
    const auto j = static_cast<float>(jitter);
    order_move(Grid::point(free) + Vec2{j, j}, Order::GOAL);
}

void Infantry::stop(bool clear_order) {
    is_stopped = true;
    pending = false;
    velocity = {};
    num_work = Work::STANDING;
    saved_work = Work::NONE;
    path.clear();
    path_index = 0;
    dest = pos;
    final = pos;
    // A full stop also drops the wished facing and raises the epoch, while stop(false) keeps the
    // wish and leaves failed as it was.
    if (clear_order) {
        desired_orient = -1;
        ++epoch;
        wait_ticks = 0;
        failed = false;
        return;
    }
    if (desired_orient >= 0 && desired_orient != orient) {
        target_orient = desired_orient;
        num_work = Work::TURNING;
        ++turns;
    }
}

// Clearing the pointers lets the destructor follow an explicit dispose without leaving the group,
// finder or map twice.
void Infantry::dispose() {
    if (group != nullptr) {
        Group* own = group;
        own->remove_members({this});
        group = nullptr;
    }
    if (finder != nullptr) finder->forget(*this);
    if (map != nullptr) map->detach(*this);
    finder = nullptr;
    map = nullptr;
}

}  // namespace qrv::rts::trench
