/*
 * Marches a block of motors to a destination in rows and columns. A path becomes a list of
 * waypoints; slot 0 steps along it, the rest of the front row is set beside it, and each row
 * behind takes over the slots of the row ahead. tick alternates between waiting in check_arrival
 * while stepping is set and moving the slots on in advance, until the waypoints run out and
 * arrange lays out the final block. Slots and members share indices, so a lost member leaves a
 * null and the others keep their places. Random offsets come from one shared stream, so the order
 * of draws affects later positions.
 */
#include "game/rts/trench/group.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/rts/trench/finder.h"
#include "game/rts/trench/grid.h"
#include "game/rts/trench/infantry.h"
#include "game/rts/trench/random_table.h"

namespace qrv::rts::trench {

namespace {

constexpr double COLUMN_DEPTH = 57.0;
constexpr double ARRANGE_NEAR = 600.0;
constexpr float GOAL_SHIFT = 3.0f;
// Paths with fewer codes than this skip the march and go straight to arrange.
constexpr int MIN_CODES = 10;

Vec2 whole(Vec2 p) {
    return {std::trunc(p.x), std::trunc(p.y)};
}

// Manhattan distance in pixels, in double precision.
double manhattan(Vec2 a, Vec2 b) {
    return std::fabs(static_cast<double>(a.x) - b.x) + std::fabs(static_cast<double>(a.y) - b.y);
}

}  // namespace

Group::~Group() {
    dispose();
}

// Takes the pace from the slowest member and the spacing from the largest, so it must run again
// when members leave. The current speed_factor is applied to the new pace, which keeps a running
// slowdown in force.
void Group::measure() {
    float slowest = 0.0f;
    float largest = 0.0f;
    bool first = true;
    for (const Infantry* m : members) {
        if (m == nullptr) continue;
        slowest = first ? m->base_speed : std::min(slowest, m->base_speed);
        largest = first ? m->size : std::max(largest, m->size);
        first = false;
    }
    unslowed_speed = narrow(slowest - slowest * MARCH_SHARE);
    speed =
        speed_factor == 1.0f ? unslowed_speed : narrow(static_cast<double>(unslowed_speed) * speed_factor);
    // Twice the spacing for footprints of 18 pixels or more: min(2, whole part of largest / 18, plus 1).
    spacing = largest >= 18.0f ? 2 : 1;
}

void Group::configure(Finder& owner, const std::vector<Infantry*>& motors, Vec2 goal, int columns, int seed,
                      bool now) {
    // An empty group or one without a map is marked dead and done here, before any plan is made;
    // tick and order_to then ignore it.
    finder = &owner;
    map = owner.map;
    rng = &owner.rng;
    members = motors;
    live = static_cast<int>(
        std::count_if(members.begin(), members.end(), [](Infantry* m) { return m != nullptr; }));
    slots.assign(members.size(), Vec2{});
    if (live == 0 || map == nullptr) {
        live = 0;
        dead = true;
        done = true;
        return;
    }
    // cols must be valid before leader_index and initial_step use it; the lower bound of 1 also
    // protects the divisions by cols.
    cols = std::clamp(columns, 1, size());
    // Half the living members, rounded down: 7 give 3.
    quorum = static_cast<int>(live * 0.5);
    for (int i = 0; i < size(); ++i) {
        Infantry* m = members[static_cast<std::size_t>(i)];
        if (m == nullptr) continue;
        m->group = this;
        m->catch_up = true;
        slots[static_cast<std::size_t>(i)] = m->pos;
    }
    speed_factor = 1.0f;
    measure();
    destination = whole(goal.finite() ? goal : members[static_cast<std::size_t>(leader_index())]->pos);
    if (now) {
        ++finder->formation_budget;
        initial_step();
    } else {
        finder->schedule_group(*this, true);
    }
}

// Prefers the middle of the front row, then the places before it, then the first member present:
// with 5 columns it tries 2, 1, 0 and then scans from the start. The answer is 0 even when nobody
// is present, so callers must check.
int Group::leader_index() const {
    if (members.empty()) return 0;
    const int from = std::min(cols / 2, size() - 1);
    for (int i = from; i >= 0; --i) {
        if (present(i)) return i;
    }
    for (int i = 0; i < size(); ++i) {
        if (present(i)) return i;
    }
    return 0;
}

// Needs a non-empty waypoint list. Called after next_waypoint has moved wp_next on, it turns the
// block toward the leg that comes next rather than the one just taken.
void Group::face_next_waypoint() {
    const auto k = static_cast<std::size_t>(std::min(wp_next, static_cast<int>(waypoints.size()) - 1));
    orient = waypoint_orient[k];
}

void Group::initial_step() {
    // A plan that waited in the finder's queue may find its members gone.
    if (finder == nullptr || live == 0 || members.empty()) return;
    const int li = leader_index();
    if (!present(li)) return;
    const Infantry& leader = *members[static_cast<std::size_t>(li)];
    orient = leader.orient;
    const double ax = std::trunc(leader.pos.x);
    const double ay = std::trunc(leader.pos.y);
    // The unit vector toward the destination by square root alone: trigonometry from the platform's
    // maths library could differ in the last bit between machines.
    const double ex = destination.x - ax;
    const double ey = destination.y - ay;
    const double h = std::sqrt(ex * ex + ey * ey);
    // A leader already on the destination has no direction, so the block forms up toward positive
    // x.
    const double c = h > 0.0 ? ex / h : 1.0;
    const double s = h > 0.0 ? ey / h : 0.0;
    // The forming point lies one block depth ahead of the leader: 12 members in 4 columns at
    // spacing 1 give 3 * 57 = 171 pixels.
    const double r = static_cast<double>(size()) / cols * spacing * COLUMN_DEPTH;
    const Vec2 forming{narrow(std::trunc(c * r + ax)), narrow(std::trunc(s * r + ay))};
    slots[0] = Grid::point(finder->relocate(Grid::world_cell(forming), *rng));
    plan_path();
    // A path too short to march has already led to arrange, which leaves no waypoints. The slots
    // are then laid out again around slot 0 in the leader's orientation, and final_slots must be
    // refreshed to match.
    if (waypoints.size() < 2) {
        orient = leader.orient;
    } else {
        slots[0] = next_waypoint();
        face_next_waypoint();
    }
    layout(slots[0], false);
    if (arranging) final_slots = slots;
    for (int i = 0; i < size(); ++i) {
        Infantry* m = members[static_cast<std::size_t>(i)];
        if (m == nullptr) continue;
        m->catch_up = true;
        m->order_move(slots[static_cast<std::size_t>(i)], Infantry::Order::SLOT);
    }
}

void Group::order_to(Vec2 goal, bool now) {
    if (dead || finder == nullptr || !goal.finite()) return;
    ++epoch;
    queued = false;
    done = false;
    arranging = false;
    wait = 0;
    retries = 0;
    destination = whole(goal);
    // Close goals need no path: the members go directly to their final places.
    if (anchor().distance_to(goal) < ARRANGE_NEAR) {
        arrange();
        return;
    }
    if (now) {
        ++finder->formation_budget;
        perform_order();
    } else {
        finder->schedule_group(*this, false);
    }
}

// Starts the path at the member closest to the destination, so the front slot does not begin
// behind the foremost motor.
void Group::perform_order() {
    if (finder == nullptr || live == 0 || members.empty()) return;
    int nearest = -1;
    double best = 0.0;
    for (int i = 0; i < size(); ++i) {
        const Infantry* m = members[static_cast<std::size_t>(i)];
        if (m == nullptr) continue;
        const double d = m->pos.distance_to(destination);
        if (nearest < 0 || d < best) {
            nearest = i;
            best = d;
        }
    }
    if (nearest < 0) return;
    slots[0] = whole(members[static_cast<std::size_t>(nearest)]->pos);
    // On false, follow has already called arrange, which gave the members their orders.
    if (!plan_path()) return;
    slots[0] = next_waypoint();
    face_next_waypoint();
    layout(slots[0], false);
    for (int i = 0; i < size(); ++i) {
        Infantry* m = members[static_cast<std::size_t>(i)];
        if (m == nullptr) continue;
        m->catch_up = true;
        m->order_move(slots[static_cast<std::size_t>(i)], Infantry::Order::SLOT);
    }
    stepping = true;
}

// Expects the start in slots[0]. The destination is replaced by the relocated cell's point, 3
// pixels to the left, so later layouts use the adjusted goal.
bool Group::plan_path() {
    destination = Grid::point(finder->relocate(Grid::world_cell(destination), *rng)) - Vec2{GOAL_SHIFT, 0.0f};
    return follow(finder->group_path(slots[0], destination));
}

bool Group::follow(const Path& codes) {
    waypoints.clear();
    waypoint_orient.clear();
    wp_next = 0;
    if (codes.size() < static_cast<std::size_t>(MIN_CODES)) {
        arrange();
        return false;
    }
    // The last code is not applied: the last waypoint lies one step short of the destination.
    waypoints.push_back(slots[0]);
    waypoint_orient.push_back(0);
    for (std::size_t i = 1; i < codes.size(); ++i) {
        // Each orientation is that of the step leading into the waypoint: 12 codes give 12
        // waypoints from the first 11 codes. The starting point has no such step and borrows the
        // next one's below.
        const Direction code = codes[i - 1];
        waypoints.push_back(waypoints[i - 1] + Grid::world(code));
        waypoint_orient.push_back(static_cast<std::uint8_t>(DIR_ORIENT[index(code)]));
    }
    waypoint_orient[0] = waypoint_orient[1];
    return true;
}

// Works from unslowed_speed, so repeated calls restart the slowdown without compounding it. The
// count is in calls of advance, which restores the pace at zero.
void Group::set_slow(int count) {
    speed = narrow(static_cast<double>(unslowed_speed) * SLOW_FACTOR);
    speed_factor = SLOW_FACTOR;
    slow = count;
}

Vec2 Group::next_waypoint() {
    if (waypoints.empty()) return anchor();
    const int n = static_cast<int>(waypoints.size());
    const int k = std::min(wp_next, n - 1);
    // Strides by spacing and stops at n: 12 waypoints at spacing 2 yield 0, 2, 4, 6, 8 and 10,
    // then wp_next is 12 and tick arranges the block.
    wp_next = std::min(k + spacing, n);
    const int before = orient;
    orient = waypoint_orient[static_cast<std::size_t>(k)];
    // A turn slows the group for the number of full rows plus 2: 12 members in 4 columns give 5.
    // The first waypoint is exempt, as the march has not begun.
    if (orient != before && k != 0) set_slow(size() / cols + 2);
    return waypoints[static_cast<std::size_t>(k)];
}

// Answers the offset between neighbouring columns and the step along the heading, both scaled by
// spacing. Facing right at spacing 1, rows lie 96 pixels apart on the march but 48 in the final
// block.
std::pair<Vec2, Vec2> Group::axes(Layout kind) const {
    const auto o = static_cast<std::size_t>(std::clamp(orient, 0, 7));
    const auto& side = SIDE[o];
    const Direction dir = ORIENT_DIR[o];
    const bool horizontal = dir == Direction::RIGHT || dir == Direction::LEFT;
    const auto k = static_cast<float>(spacing);
    Vec2 column{static_cast<float>(-side[0] * 18), static_cast<float>(-side[1] * 6)};
    if (kind == Layout::ADVANCE && horizontal) column.y *= 2.0f;
    Vec2 row = Grid::world(dir);
    if (kind == Layout::FINAL && horizontal) row.x *= 0.5f;
    return {column * k, row * k};
}

void Group::layout(Vec2 point, bool final) {
    const auto [column, row] = axes(final ? Layout::FINAL : Layout::MARCH);
    const int anchor_index = final ? leader_index() : 0;
    slots.resize(members.size());
    for (int i = 0; i < size(); ++i) {
        // Rows extend backwards from the heading: with 4 columns, index 6 is column 2 of the
        // second row.
        Vec2 slot = point + column * static_cast<float>(i % cols) - row * static_cast<float>(i / cols);
        // The anchor gets no random offset, so it stands exactly on its computed place. Offsets
        // are drawn for missing members too, which keeps the stream independent of who is lost.
        if (i != anchor_index) {
            const int jx = (3 - rng->take(6, 2)) * 2;
            const int jy = (3 - rng->take(6, 2)) * 2;
            slot += Vec2{static_cast<float>(jx), static_cast<float>(jy)};
        }
        slots[static_cast<std::size_t>(i)] = slot;
    }
    check_slot(anchor_index);
}

// Leaves open slots alone. A blocked leading slot moves to a relocated cell; any other is counted
// in blocked and, on a draw below 500, collapses onto the leading slot, where check_arrival no
// longer waits for it.
void Group::check_slot(int i) {
    if (i < 0 || i >= static_cast<int>(slots.size())) return;
    Vec2& slot = slots[static_cast<std::size_t>(i)];
    if (map->open(map->at(slot))) return;
    if (slot == slots[0]) {
        slot = Grid::point(finder->relocate(Grid::world_cell(slot), *rng)) - Vec2{GOAL_SHIFT, 0.0f};
        return;
    }
    ++blocked;
    if (rng->take() < 500) slot = slots[0];
}

// Drops the path and sets the final block. wp_next back at 0 means a quorum is enough to end the
// step, and arranging lets tick set done once no member is active.
void Group::arrange() {
    waypoints.clear();
    waypoint_orient.clear();
    wp_next = 0;
    arranging = true;
    done = false;
    // With 4 columns the layout starts two columns before the destination, so index 2, the
    // preferred leader, lands on it.
    const Vec2 column = axes(Layout::FINAL).first;
    // The front row is centred on the destination, the leader standing on it.
    layout(destination - column * (static_cast<float>(cols) * 0.5f), true);
    final_slots = slots;
    for (int i = 0; i < size(); ++i) {
        Infantry* m = members[static_cast<std::size_t>(i)];
        if (m == nullptr) continue;
        const Vec2 slot = slots[static_cast<std::size_t>(i)];
        if (m->distance_to(slot) > 10.0) m->order_move(slot, Infantry::Order::GOAL);
        m->face_to(orient);
    }
    stepping = true;
}

void Group::tick() {
    if (dead || queued || members.empty()) return;
    if (hold > 0) --hold;
    // Freezes both arrival checks and advances, while hold above still runs down.
    if (wait > 0) {
        --wait;
        return;
    }
    if (stepping) {
        if (hold > 0) return;
        check_arrival();
        if (stepping) return;
        retries = 0;
    }
    if (!waypoints.empty() && wp_next >= static_cast<int>(waypoints.size())) {
        arrange();
        return;
    }
    if (wait > 0) return;
    if (arranging) {
        done = std::all_of(members.begin(), members.end(),
                           [](const Infantry* m) { return m == nullptr || !m->active(); });
    }
    advance();
    // While slowed, the slots move on without new orders from here; the first tick that finds slow
    // at zero sends the members to the newest slots.
    if (slow > 0) return;
    // With no path left the block is only looked at again after 100 ticks.
    if (waypoints.empty()) wait = 100;
    for (int i = 0; i < size(); ++i) {
        Infantry* m = members[static_cast<std::size_t>(i)];
        if (m == nullptr) continue;
        const Vec2 slot = slots[static_cast<std::size_t>(i)];
        const double distance = manhattan(m->pos, slot);
        // One member this far from its slot gives up the march and sends the whole group to its
        // final places.
        if (distance > 5000.0) {
            arrange();
            return;
        }
        m->catch_up = distance > 200.0;
        if (distance > 20.0) {
            done = false;
            m->order_move(slot, Infantry::Order::SLOT);
        }
        if (m->orient != orient) m->face_to(orient);
    }
    stepping = true;
}

void Group::check_arrival() {
    double sum = 0.0;
    int arrived = 0;
    int needed_wait = 0;
    for (int i = 0; i < size(); ++i) {
        Infantry* m = members[static_cast<std::size_t>(i)];
        if (m == nullptr) continue;
        const Vec2 slot = slots[static_cast<std::size_t>(i)];
        // A slot collapsed onto the leading slot is not waited for.
        const float local = (i != 0 && slot == slots[0]) ? 0.0f : narrow(manhattan(m->pos, slot));
        sum += local;
        const float sumf = narrow(sum);
        if (local < 40.0f) {
            // Arrived members are taken out of the sum, which leaves the distance still to be
            // covered.
            sum -= local;
            ++arrived;
            // At the very start and after arrange a quorum ends the step; later every living
            // member must be within 40 pixels.
            if (wp_next < 2) {
                if (arrived >= quorum) stepping = false;
            } else if (arrived == live) {
                stepping = false;
            }
        } else if (slow == 0 && m->num_work == Infantry::Work::STANDING && !m->pending && m->wait_ticks == 0) {
            m->order_move(slot, Infantry::Order::SLOT);
            // Still idle right after an order means the order had no effect, so the slot itself is
            // checked and the step ends rather than waiting for this member.
            if (m->num_work == Infantry::Work::STANDING && !m->pending) {
                check_slot(i);
                stepping = false;
            }
            sum = sumf;
        } else if (m->wait_ticks > 0) {
            needed_wait = 20;
        }
        if (!stepping) {
            if (local > 500.0f) {
                // Large enough to force the retry below: with 10 living members it alone makes the
                // average about 100000, far over 500.
                sum += 999999.0;
                m->catch_up = true;
            } else {
                m->catch_up = local > 200.0f;
            }
        }
    }
    if (stepping) {
        // More than a tenth of the living members' number in blocked slots slows the group: with
        // 20 members, the third one.
        if (live * 0.1 < blocked) {
            set_slow(10);
            blocked = 0;
            stepping = false;
        } else if (slow != 0 && sum < 999999.0) {
            stepping = false;
        }
        return;
    }
    if (needed_wait > 0 && retries < 3) {
        ++retries;
        wait = needed_wait;
    }
    // Stragglers hold the group back: the step is reopened and looked at again after 100 ticks, as
    // long as retries is below 2.
    if (slow == 0 && sum / std::max(1, live) > 500.0 && retries < 2) {
        ++retries;
        stepping = true;
        wait = 100;
    }
}

void Group::advance() {
    ++advances;
    compressed_count = 0;
    if (!waypoints.empty()) {
        // Runs from the back so that each slot is read before it is overwritten: with 12 members
        // in 4 columns, 11 takes 7 before 7 takes 3.
        for (int i = size() - 1; i >= cols; --i) {
            slots[static_cast<std::size_t>(i)] = slots[static_cast<std::size_t>(i - cols)];
        }
        slots[0] = next_waypoint();
        // Read after next_waypoint, which may have turned the group.
        const Vec2 column = axes(Layout::ADVANCE).first;
        for (int i = 0; i < cols; ++i) {
            Vec2& slot = slots[static_cast<std::size_t>(i)];
            if (i > 0) {
                const int jx = rng->take(6) - 3;
                const int jy = rng->take(6) - 3;
                slot = slots[0] + column * static_cast<float>(i) +
                       Vec2{static_cast<float>(jx), static_cast<float>(jy)};
            }
            if (map->open(map->at(slot))) continue;
            // A blocked place in the front row folds onto the leading slot, and the rows behind
            // inherit that on later advances.
            slot = slots[0];
            ++compressed_count;
            ++blocked;
            if (live * 0.1 < blocked) {
                set_slow(10);
                blocked = 0;
                stepping = false;
            }
        }
        max_compressed = std::max(max_compressed, compressed_count);
    }
    if (slow > 0) {
        --slow;
        if (slow == 0) {
            speed = unslowed_speed;
            speed_factor = 1.0f;
        }
    }
}

void Group::remove_members(const std::vector<Infantry*>& motors) {
    for (Infantry*& m : members) {
        if (m == nullptr || std::find(motors.begin(), motors.end(), m) == motors.end()) continue;
        if (m->group == this) m->group = nullptr;
        // The place stays as a null so that the remaining members keep their slots.
        m = nullptr;
        --live;
    }
    quorum = static_cast<int>(live * 0.5);
    if (live <= 0) {
        live = 0;
        dead = true;
        done = true;
        return;
    }
    measure();
    // Must follow measure, which may have set the spacing to 2.
    if (live < 2) spacing = 1;
}

void Group::dispose() {
    for (Infantry* m : members) {
        // Clears only links that still point here; a motor taken over by another group keeps its
        // new one.
        if (m != nullptr && m->group == this) m->group = nullptr;
    }
    members.clear();
    if (finder != nullptr) finder->forget(*this);
}

}  // namespace qrv::rts::trench
