/*
 * Drives each recorded fighter by writing direction, aim and trigger into its remote input once
 * per tick. A tick first rebuilds the walk grid if it was marked dirty, then for each bot settles
 * the siege goal, steers towards that goal and works the trigger. Goals come from owners or the
 * siege planner; routing turns a goal into world-space waypoints, and steering consumes them.
 * Fighters, targets and objectives are held as object ids and looked up again on use, so an object
 * may vanish between ticks. The grid and its bounds are in layout units, while positions, goals
 * and waypoints are world points.
 */
#include "game/battle/bots.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/collision_object2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/render/node2d.h"
#include "game/battle/battlefield.h"
#include "game/battle/destructible_barracks.h"
#include "game/combat/battle_targets.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/runner.h"
#include "game/shell/arena_walk.h"

namespace qrv::battle {

using combat::BattleTargets;
using combat::HitReceiver;
using combat::Runner;
using shell::Arena;
using shell::ArenaWalk;

namespace {

constexpr uint32_t SOLID_LAYER = 1;

// A target is gone once freed, a structure once destroyed, a soldier once down.
bool target_gone(Node2D* target) {
    // A target without a hit receiver counts as present, because nothing can report it destroyed
    // or down.
    if (!target) return true;
    HitReceiver* receiver = HitReceiver::of(target);
    return receiver && (receiver->is_destroyed() || receiver->is_downed());
}

// Differs from target_gone in that a downed state is not looked at: only a missing or destroyed
// objective has fallen.
bool objective_standing(Node2D* objective) {
    if (!objective) return false;
    HitReceiver* receiver = HitReceiver::of(objective);
    return !receiver || !receiver->is_destroyed();
}

}  // namespace

Bots::Bots(Battlefield& arena) : arena(arena) {}

Bots::~Bots() = default;

Bot& Bots::add_fighter(Runner& fighter, Vector2 goal) {
    auto bot = std::make_unique<Bot>();
    bot->fighter = fighter.get_instance_id();
    bot->goal = goal;
    // Records are held by pointer, so the returned reference stays good when the vector grows.
    // Nothing checks for duplicates: adding a fighter twice leaves two records that both write its
    // input.
    bots.push_back(std::move(bot));
    return *bots.back();
}

Bot& Bots::add_reinforcement(Runner& fighter, Vector2 fallback, destructible_barracks* objective) {
    Bot& bot = add_fighter(fighter, fallback);
    bot.siege = true;
    bot.fallback_goal = fallback;
    bot.objective = objective ? objective->get_instance_id() : ObjectId{};
    return bot;
}

void Bots::remove_fighter(ObjectId fighter) {
    // Counting down finds the newest record first; the test before the decrement keeps the
    // unsigned index from wrapping on an empty list.
    for (size_t i = bots.size(); i-- > 0;) {
        if (bots[i]->fighter == fighter) {
            bots.erase(bots.begin() + std::ptrdiff_t(i));
            return;
        }
    }
}

void Bots::remove_fighter(const Runner& fighter) {
    remove_fighter(fighter.get_instance_id());
}

void Bots::reset_route(Bot& bot) {
    bot.waypoints.clear();
    bot.waypoint = 0;
    bot.route_clock = 0.0f;
    // An infinite last position can never look like standing still. The next steer call plans
    // anyway, since the clock has run out and the empty route counts as used up.
    bot.last_check = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
}

PhysicsWorld2D* Bots::space() const {
    return PhysicsWorld2D::of(arena.battle_root());
}

void Bots::rebuild_grid() {
    if (PhysicsWorld2D* world = space()) {
        ArenaWalk::build_walk_grid(grid, *world, bounds.position, bounds.end(), STEP, FOOT_RADIUS, WALK_MASK);
    } else {
        // Without a physics world segment_clear passes every line, so routes run straight to the
        // goal and the empty grid is not needed.
        grid.clear();
    }
}

bool Bots::segment_clear(Vector2 from, Vector2 to, float clearance) const {
    PhysicsWorld2D* world = space();
    return !world || ArenaWalk::walk_segment_clear(*world, from, to, clearance, WALK_MASK);
}

// A cell stands for a grid point, not a square's middle: cell (0, 0) is the corner of the bounds
// and cell (2, 0) lies 54 layout units along x from it.
Vector2 Bots::cell_world(Vector2i cell) const {
    return Arena::to_world(bounds.position + Vector2{float(cell.x), float(cell.y)} * STEP);
}

Vector2i Bots::nearest_cell(Vector2 point) const {
    if (!point.is_finite()) return NO_CELL;
    Vector2 guess = ((Arena::to_layout(point) - bounds.position) / STEP).round();
    // Far outside the grid nothing can be near; this also keeps the conversion in range.
    Rect2i region = grid.get_region();
    // Written as a negated inside test so that a NaN coordinate also ends in NO_CELL. With a
    // region from 0 to 40 wide, guesses strictly between -4 and 44 pass, which is the search reach
    // of 3 plus one for the edge.
    if (!(guess.x > float(region.position.x - CELL_SEARCH - 1) &&
          guess.x < float(region.position.x + region.size.x + CELL_SEARCH + 1) &&
          guess.y > float(region.position.y - CELL_SEARCH - 1) &&
          guess.y < float(region.position.y + region.size.y + CELL_SEARCH + 1)))
        return NO_CELL;
    Vector2i centre{int32_t(guess.x), int32_t(guess.y)};
    // The nearest free cell with a clear walk, the earlier in row order on a tie: the cells are tried
    // nearest first, so the walk checks (three rays each) mostly stop at the first.
    struct Candidate {
        float distance;
        Vector2i cell;
    };
    constexpr int SIDE = 2 * CELL_SEARCH + 1;
    // The loops try 7 by 7 cells, so 49 slots can never overflow.
    std::array<Candidate, SIDE * SIDE> candidates;
    size_t count = 0;
    for (int32_t dy = -CELL_SEARCH; dy <= CELL_SEARCH; ++dy) {
        for (int32_t dx = -CELL_SEARCH; dx <= CELL_SEARCH; ++dx) {
            Vector2i cell{centre.x + dx, centre.y + dy};
            if (!grid.is_in_boundsv(cell) || grid.is_point_solid(cell)) continue;
            const float distance = point.distance_to(cell_world(cell));
            // Drops infinite and NaN distances alike; a NaN would break the ordering the sort
            // relies on.
            if (distance < std::numeric_limits<float>::infinity()) candidates[count++] = {distance, cell};
        }
    }
    std::stable_sort(candidates.begin(), candidates.begin() + std::ptrdiff_t(count),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    for (size_t i = 0; i < count; ++i)
        if (segment_clear(point, cell_world(candidates[i].cell), CELL_CLEARANCE)) return candidates[i].cell;
    return NO_CELL;
}

// Tries the straight line first and searches the grid only when that is blocked. When either end
// has no usable cell or no path joins them the route stays empty; steer then plans again at its
// next route check.
void Bots::plan_route(Bot& bot, Vector2 from) {
    bot.waypoints.clear();
    bot.waypoint = 0;
    if (segment_clear(from, bot.goal, ROUTE_CLEARANCE)) {
        bot.waypoints.push_back(bot.goal);
        return;
    }
    Vector2i start = nearest_cell(from);
    Vector2i end = nearest_cell(bot.goal);
    if (start == NO_CELL || end == NO_CELL) return;
    std::vector<Vector2i> path = grid.get_id_path(start, end);
    if (path.empty()) return;
    bot.waypoints.reserve(path.size() + 1);
    for (Vector2i cell : path) bot.waypoints.push_back(cell_world(cell));
    // The last cell is only near the goal, so the exact goal closes the route.
    bot.waypoints.push_back(bot.goal);
}

// Averages nothing itself: the footprint's corners are moved to world space and the battlefield
// works out their centre. A structure with no footprint, or an empty one, is represented by its
// own position.
Vector2 Bots::anchor_of(Node2D& structure) const {
    if (auto* footprint = structure.get_node_as<CollisionPolygon2D>("Footprint")) {
        const std::vector<Vector2>& local = footprint->get_polygon();
        if (!local.empty()) {
            Transform2D to_world = footprint->get_global_transform();
            std::vector<Vector2> points;
            points.reserve(local.size());
            for (Vector2 p : local) points.push_back(to_world.xform(p));
            return arena.polygon_center(points);
        }
    }
    return structure.get_global_position();
}

bool Bots::sees(Vector2 from, Node2D& structure, const CollisionObject2D* exclude) const {
    PhysicsWorld2D* world = space();
    if (!world) return true;
    PhysicsRayQueryParameters2D ray;
    ray.from = from;
    ray.to = anchor_of(structure);
    ray.collision_mask = SOLID_LAYER;
    // A line that starts inside a solid shape counts as blocked by it, which is why a fighter
    // looking from its own position passes itself as the exclusion.
    ray.hit_from_inside = true;
    if (exclude) ray.exclude.push_back(exclude);
    std::optional<PhysicsRayResult2D> hit = world->intersect_ray(ray);
    if (!hit) return true;
    return hit->collider == &structure || hit->collider_id == structure.get_instance_id();
}

void Bots::tick(double delta) {
    if (bots.empty()) return;
    float dt = float(delta);
    // A negative or non-finite step would corrupt the route, aim and burst clocks, which are all
    // counted down by subtraction.
    if (!std::isfinite(dt) || dt < 0.0f) return;
    if (dirty) {
        rebuild_grid();
        // Waypoints were planned on the old grid and may now cross something solid, so every bot
        // starts afresh.
        for (auto& bot : bots) reset_route(*bot);
        dirty = false;
    }
    // By index: a fighter's throw may reach owner code, which must not leave a stale iterator.
    for (size_t i = 0; i < bots.size(); ++i) {
        Bot& bot = *bots[i];
        Runner* fighter = bot.driven();
        if (!fighter || !fighter->is_inside_tree()) continue;
        // A downed fighter's record is kept but emptied, and its input time is not renewed. If he
        // gets up, the zeroed clocks make him plan a route and look for a target on his first
        // tick.
        if (fighter->vitals.downed()) {
            reset_route(bot);
            bot.target = {};
            bot.firing = false;
            fighter->remote.fire = false;
            bot.aim_clock = 0.0f;
            bot.fire_clock = 0.0f;
            continue;
        }
        fighter->remote.time = INPUT_TIME;
        if (bot.siege) {
            // When no barracks is left plan_siege stores an empty id, so this stays false and the
            // bot is not replanned every tick.
            bool lost = bot.objective && !objective_standing(bot.objective_node());
            if (!bot.siege_ready || lost) plan_siege(bot, *fighter);
        }
        fighter->remote.direction = steer(bot, *fighter, dt);
        fire_control(bot, *fighter, dt);
    }
}

Vector2 Bots::steer(Bot& bot, Runner& fighter, float dt) {
    Vector2 position = fighter.get_global_position();
    if (position.distance_to(bot.goal) <= bot.goal_tolerance) return {};
    bot.waypoint = std::max(bot.waypoint, 0);  // owners may write the record
    bot.route_clock -= dt;
    if (bot.route_clock <= 0.0f) {
        bool used_up = size_t(bot.waypoint) >= bot.waypoints.size();
        // Checked every 0.52 seconds: a bot that moved less than 11 pixels since the last check is
        // taken to be stuck and gets a new route from where it stands.
        if (used_up || position.distance_to(bot.last_check) < STUCK_DISTANCE) plan_route(bot, position);
        if (!bot.waypoints.empty()) {
            int last = int(bot.waypoints.size()) - 1;
            // Cuts corners by jumping to the furthest waypoint in plain reach, up to four ahead.
            // At waypoint 2 of a long route it tries 6, 5, 4, then 3, and stays on 2 if none is
            // clear.
            for (int i = std::min(bot.waypoint + LOOK_AHEAD, last); i > bot.waypoint; --i) {
                if (segment_clear(position, bot.waypoints[size_t(i)], ROUTE_CLEARANCE)) {
                    bot.waypoint = i;
                    break;
                }
            }
        }
        bot.route_clock = ROUTE_CHECK;
        bot.last_check = position;
    }
    // A waypoint counts as reached within 10 pixels, so following the route alone would stop short
    // of a goal with a tighter tolerance. The last 36 pixels are therefore walked straight at the
    // goal, slowing inside 16: at 8 pixels the input is half strength.
    if (bot.goal_tolerance < APPROACH_TOLERANCE && position.distance_to(bot.goal) <= APPROACH_DISTANCE &&
        segment_clear(position, bot.goal, APPROACH_CLEARANCE))
        return (bot.goal - position).limit_length(SLOW_DISTANCE) / SLOW_DISTANCE;
    // Several close waypoints may be passed in one tick. Running off the end returns no movement
    // until the next route check plans again.
    while (size_t(bot.waypoint) < bot.waypoints.size() &&
           position.distance_to(bot.waypoints[size_t(bot.waypoint)]) < WAYPOINT_REACHED)
        ++bot.waypoint;
    if (size_t(bot.waypoint) >= bot.waypoints.size()) return {};
    return ((bot.waypoints[size_t(bot.waypoint)] - position) / SLOW_DISTANCE).limit_length(1.0f);
}

// Looks for a target every 0.18 seconds but aims and works the trigger every tick, so the aim
// follows a moving target between searches and during pauses.
void Bots::fire_control(Bot& bot, Runner& fighter, float dt) {
    bot.aim_clock -= dt;
    if (bot.aim_clock <= 0.0f) {
        float reach = bot.siege ? SIEGE_RANGE : FIRE_RANGE;
        Node2D* target = BattleTargets::closest(fighter, reach, fighter.team);
        bot.target = target ? target->get_instance_id() : ObjectId{};
        Node2D* objective = bot.objective_node();
        // The besieged building is second choice, fired on only when the search finds nothing else
        // and its anchor is within range and in sight.
        if (!target && objective_standing(objective)) {
            Vector2 position = fighter.get_global_position();
            if (position.distance_to(anchor_of(*objective)) <= SIEGE_RANGE && sees(position, *objective, &fighter))
                bot.target = objective->get_instance_id();
        }
        bot.aim_clock = AIM_CHECK;
        if (fighter.throws.medic && fighter.throws.grenade_cooldown <= 0.0f) heal(fighter);
    }
    Node2D* target = bot.target_node();
    if (target_gone(target)) {
        fighter.remote.fire = false;
        bot.firing = false;
        // Leaves the burst switched off with a short delay, so a new target is first met by a 0.16
        // second pause and then by a full burst.
        bot.fire_clock = RETARGET_DELAY;
        return;
    }
    bot.fire_clock -= dt;
    if (bot.fire_clock <= 0.0f) {
        // The clock flips between burst and pause: a rifle holds the trigger for 0.3 seconds,
        // rests for 0.55 and repeats. Changing from one live target to another does not restart
        // the rhythm.
        bot.firing = !bot.firing;
        bot.fire_clock = bot.firing ? (fighter.weapon.rifle() ? RIFLE_BURST : BURST) : BURST_PAUSE;
    }
    fighter.remote.aim = BattleTargets::aim_point(*target);
    fighter.remote.fire = bot.firing;
}

void Bots::heal(Runner& medic) {
    std::vector<Node2D*> candidates;
    for (Node2D* seat : arena.fighters()) candidates.push_back(seat);
    if (auto* troops = role_of<Forces>(&arena))
        for (Node2D* trooper : troops->forces()) candidates.push_back(trooper);
    Vector2 from = Arena::to_layout(medic.get_global_position());
    Node2D* nearest = nullptr;
    // Starting at the reach makes one comparison serve for both range and nearest; a teammate at
    // exactly 100 layout units is left out.
    float nearest_distance = HEAL_REACH;
    for (Node2D* candidate : candidates) {
        if (!candidate) continue;
        HitReceiver* receiver = HitReceiver::of(candidate);
        if (!receiver || receiver->get_team() != medic.team || receiver->is_downed()) continue;
        // With a full health of 100, a teammate at 60 qualifies and one at 70 does not.
        if (double(receiver->get_health()) > HURT_SHARE * double(receiver->get_max_health())) continue;
        float distance = from.distance_to(Arena::to_layout(candidate->get_global_position()));
        if (distance < nearest_distance) {
            nearest = candidate;
            nearest_distance = distance;
        }
    }
    if (nearest) medic.try_throw_grenade(nearest->get_global_position());
}

void Bots::plan_siege(Bot& bot, Runner& fighter) {
    // Set before any early return, so a bot that finds no objective is still counted as planned.
    bot.siege_ready = true;
    Node2D* objective = bot.objective_node();
    // A given objective is kept while it stands. Otherwise the nearest standing enemy barracks by
    // straight-line distance takes its place, the first listed winning a tie.
    if (!objective_standing(objective)) {
        objective = nullptr;
        Vector2 position = fighter.get_global_position();
        float nearest = std::numeric_limits<float>::infinity();
        auto* objectives = role_of<BattleObjectives>(&arena);
        for (destructible_barracks* building : objectives ? objectives->barracks() : std::vector<destructible_barracks*>{}) {
            if (!building || building->team == fighter.team || building->destroyed) continue;
            float distance = position.distance_to(building->get_global_position());
            if (distance < nearest) {
                nearest = distance;
                objective = building;
            }
        }
        bot.objective = objective ? objective->get_instance_id() : ObjectId{};
    }
    reset_route(bot);
    // Waiting at the fallback is the default, which the siege goal below replaces when there is an
    // objective.
    if (bot.fallback_goal) bot.goal = *bot.fallback_goal;
    if (!objective) return;
    Vector2 anchor = Arena::to_layout(anchor_of(*objective));
    // Team 0 stands on the low-x side of the building and the other side on the high-x side. For
    // team 0 and an anchor at layout (1000, 300), the spots tried are x 630 with y 300, 205, 395,
    // 122 and 478.
    float approach = fighter.team == 0 ? -1.0f : 1.0f;
    // Stays the goal if none of the offsets yields a free cell that sees the building.
    bot.goal = Arena::to_world(anchor + Vector2{SIEGE_STANDOFF * approach, 0.0f});
    for (float offset : SIEGE_OFFSETS) {
        Vector2i cell = nearest_cell(Arena::to_world(anchor + Vector2{SIEGE_STANDOFF * approach, offset}));
        if (cell == NO_CELL) continue;
        Vector2 stand = cell_world(cell);
        if (sees(stand, *objective)) {
            bot.goal = stand;
            return;
        }
    }
}

}  // namespace qrv::battle
