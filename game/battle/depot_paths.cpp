/*
 * Answers where a fighter should walk, and builds the collision shapes that stand in the way. Two
 * grids are sampled from the physics world: one for chasing and cover, one for the squadmate's
 * rear_waypoint. Each carries region labels, which route() checks before it pays for a search.
 * Staleness travels in one direction: paths_dirty rebuilds the first grid, and that rebuild marks
 * the squadmate's grid stale in turn. The blocker methods add shapes without touching these flags,
 * so they belong before the grids are built, or the caller has to set paths_dirty afterwards.
 */
#include "game/battle/depot_paths.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/physics_queries.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/node2d.h"
#include "engine/render/tile_data.h"
#include "engine/render/tile_map_layer.h"
#include "game/combat/sandbag_cover.h"
#include "game/shell/arena_walk.h"
#include "game/shell/core/arena.h"

namespace qrv::battle {

using shell::Arena;
using shell::ArenaWalk;

namespace {

constexpr float CHASE_CLEARANCE = 9.0f;
// Reaches count cells to each side of the centre cell, so 3 searches a 7 by 7 square, 4 a 9 by 9
// and 7 a 15 by 15.
constexpr int NEAREST_REACH = 3;
constexpr int ALLY_START_REACH = 4;
constexpr int ALLY_GOAL_REACH = 7;
constexpr float ALLY_START_CLEARANCE = 7.0f;
constexpr float ALLY_STEP_CLEARANCE = 8.0f;
// The squadmate keeps this far behind the player's depth on its route and at its goal.
constexpr float ALLY_ROUTE_SLACK = 12.0f;
// Larger than the route slack, so an allowed goal column is never past the route's own limit: with
// the player at depth 300, goals end at 280 and routes at 288 or deeper.
constexpr float ALLY_GOAL_SLACK = 20.0f;
// Pulls the goal towards the player as well as the target. A cell 10 from the target and 20 from
// the player scores 100 + 0.55 * 400 = 320 and loses to one at 15 and 10, which scores 225 + 55 =
// 280.
constexpr float ALLY_PLAYER_WEIGHT = 0.55f;
// Route cells (counted from the start cell as 0) the waypoint may advance to.
constexpr size_t ALLY_FIRST_STEP = 1;
constexpr size_t ALLY_LAST_STEP = 6;

bool finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Rounds to the nearest cell, since cells stand for points on the grid and not for squares. The
// clamp does not stop NaN, so the point has to be finite: nearest_path_cell checks this itself,
// ally_cell leaves it to its caller.
Vector2i round_cell(Vector2 v) {
    // Beyond this a cell index cannot be a grid cell anyway; keeps the conversion defined.
    constexpr float LIMIT = 1.0e6f;
    return {int32_t(std::lround(std::clamp(v.x, -LIMIT, LIMIT))), int32_t(std::lround(std::clamp(v.y, -LIMIT, LIMIT)))};
}

// Candidate cells around a centre, column by column, nearest to the reference point first (the
// earlier one on a tie).
struct Candidate {
    Vector2i cell;
    float score;
};

// The sort has to be stable: it is what keeps the earlier cell first on equal scores, so the same
// position gives the same choice.
void sort_candidates(std::vector<Candidate>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
}

// Last squadmate grid column that is not deeper than the given layout x. A depth 3.7 steps past
// the origin gives 3; one 0.2 steps before it gives -1, which shuts out the whole grid. An
// infinite depth means no limit.
int64_t column_limit(float depth) {
    if (!std::isfinite(depth)) return std::numeric_limits<int64_t>::max();
    return int64_t(std::floor(double(depth - DepotPaths::PATH_ORIGIN.x) / DepotPaths::ALLY_PATH_STEP));
}

}  // namespace

// Outlines are in the prop's own coordinates. The key is matched as a prefix of the node name and
// the first match wins, so a key that begins with another key must come before it.
const std::vector<DepotPaths::Footprint>& DepotPaths::FOOTPRINTS() {
    static const std::vector<Footprint> table = {
        {"Shed", {{-108, -34}, {2, -87}, {108, -40}, {-3, 7}}},
        {"FuelPlatform", {{-142, -67}, {-110, -106}, {124, -37}, {141, 8}, {103, 13}}},
        {"Palm", {{-10, -1}, {0, -9}, {10, -1}, {0, 7}}},
        {"LoadingCrane", {{0, -32}, {38, -13}, {0, 6}, {-38, -13}}},
        {"FreightWagon", {{-95, 28}, {56, -48}, {94, -29}, {-56, 47}}},
    };
    return table;
}

DepotPaths::DepotPaths(Node2D& level) : level_(&level) {}

// The extra 100 on the right takes the grid past the WaveGate wall, so there are cells beyond the
// play area on that side.
Rect2 DepotPaths::base_path_bounds() {
    Vector2 far = Arena::PLAY_AREA.position + Arena::PLAY_AREA.size + Vector2{100.0f, 0.0f};
    return {PATH_ORIGIN, far - PATH_ORIGIN};
}

// Asked afresh on each call, also when cells are turned into points. If the source starts to
// answer with another origin, the grid must be rebuilt or its cells will map to the wrong places.
Rect2 DepotPaths::path_bounds() const {
    return bounds_source ? bounds_source() : base_path_bounds();
}

const PhysicsWorld2D* DepotPaths::space() const {
    return PhysicsWorld2D::of(*level_);
}

StaticBody2D* DepotPaths::body(std::string_view name) const {
    return level_->get_node_as<StaticBody2D>(name);
}

// ---- Grids ----

void DepotPaths::label_regions(const AStarGrid2D& grid, std::vector<int32_t>& labels) {
    // Gives free cells a region number from 1 up and leaves solid ones at 0: a row of free, solid,
    // free becomes 1, 0, 2. Cells are addressed from (0, 0), so the grid's region has to start
    // there.
    const Vector2i size = grid.get_region().size;
    labels.assign(size_t(std::max(0, size.x)) * size_t(std::max(0, size.y)), 0);
    // A diagonal step needs both side cells free, so four-way flooding finds the same regions.
    std::vector<Vector2i> stack;
    int32_t next = 0;
    for (int32_t y = 0; y < size.y; ++y) {
        for (int32_t x = 0; x < size.x; ++x) {
            if (labels[size_t(y) * size_t(size.x) + size_t(x)] != 0 || grid.is_point_solid({x, y})) continue;
            ++next;
            labels[size_t(y) * size_t(size.x) + size_t(x)] = next;
            stack.push_back({x, y});
            while (!stack.empty()) {
                Vector2i c = stack.back();
                stack.pop_back();
                for (Vector2i d : {Vector2i{1, 0}, Vector2i{-1, 0}, Vector2i{0, 1}, Vector2i{0, -1}}) {
                    Vector2i n{c.x + d.x, c.y + d.y};
                    if (n.x < 0 || n.y < 0 || n.x >= size.x || n.y >= size.y) continue;
                    int32_t& mark = labels[size_t(n.y) * size_t(size.x) + size_t(n.x)];
                    if (mark != 0 || grid.is_point_solid(n)) continue;
                    // Marked when pushed, not when popped, so a cell reached from several
                    // neighbours enters the stack once.
                    mark = next;
                    stack.push_back(n);
                }
            }
        }
    }
}

// Cells out of bounds and solid cells both read as 0, and 0 never matches, so two blocked cells do
// not count as connected.
bool DepotPaths::same_region(const AStarGrid2D& grid, const std::vector<int32_t>& labels, Vector2i a, Vector2i b) {
    const Vector2i size = grid.get_region().size;
    auto label = [&](Vector2i c) -> int32_t {
        if (c.x < 0 || c.y < 0 || c.x >= size.x || c.y >= size.y) return 0;
        size_t i = size_t(c.y) * size_t(size.x) + size_t(c.x);
        return i < labels.size() ? labels[i] : 0;
    };
    int32_t la = label(a);
    return la != 0 && la == label(b);
}

std::vector<Vector2i> DepotPaths::route(AStarGrid2D& grid, const std::vector<int32_t>& labels, Vector2i from,
                                        Vector2i to) {
    // A search for an unreachable goal would visit the whole region before giving up; the labels
    // settle that with two lookups. searches_ therefore counts real searches only.
    if (!same_region(grid, labels, from, to)) return {};
    ++searches_;
    return grid.get_id_path(from, to);
}

// Refreshes the grid before use. chase_direction and find_cover do not, so their caller has to run
// update_paths first when paths_dirty is set.
std::vector<Vector2i> DepotPaths::enemy_route(Vector2i from, Vector2i to) {
    update_paths();
    return route(paths, regions_, from, to);
}

void DepotPaths::update_paths() {
    if (paths_dirty) rebuild_paths();
}

// With no physics world the grid stays as it was, and the labels are still recomputed from it so
// that the two agree.
void DepotPaths::build_grid(AStarGrid2D& grid, std::vector<int32_t>& labels, float step, float clearance) const {
    const Rect2 bounds = path_bounds();
    if (const PhysicsWorld2D* world = space())
        ArenaWalk::build_walk_grid(grid, *world, bounds.position, bounds.position + bounds.size, step, clearance,
                               WALK_BLOCKERS);
    label_regions(grid, labels);
}

void DepotPaths::rebuild_paths() {
    build_grid(paths, regions_, PATH_STEP, PATH_CLEARANCE);
    paths_dirty = false;
    // The squadmate's grid is not rebuilt here but at the next rear_waypoint that finds no
    // straight way, so its cost is put off until it is needed.
    ally_paths_dirty = true;
    ++path_rebuilds_;
}

void DepotPaths::rebuild_ally_paths() {
    build_grid(ally_paths, ally_regions_, ALLY_PATH_STEP, ALLY_PATH_CLEARANCE);
    ally_paths_dirty = false;
    ++ally_path_rebuilds_;
}

Vector2 DepotPaths::path_point(Vector2i cell) const {
    return Arena::to_world(path_bounds().position + Vector2{float(cell.x), float(cell.y)} * PATH_STEP);
}

// Closest free cell by world distance within the reach, or (-1, -1) if there is none, which
// callers detect by a negative x. Nothing checks that the way to that cell is clear.
Vector2i DepotPaths::nearest_path_cell(Vector2 point) {
    if (!finite(point)) return {-1, -1};
    const Vector2i centre = round_cell((Arena::to_layout(point) - path_bounds().position) / PATH_STEP);
    Vector2i best{-1, -1};
    float best_distance = std::numeric_limits<float>::infinity();
    for (int32_t y = centre.y - NEAREST_REACH; y <= centre.y + NEAREST_REACH; ++y) {
        for (int32_t x = centre.x - NEAREST_REACH; x <= centre.x + NEAREST_REACH; ++x) {
            if (!paths.is_in_bounds(x, y) || paths.is_point_solid({x, y})) continue;
            float d = path_point({x, y}).distance_squared_to(point);
            if (d < best_distance) {
                best_distance = d;
                best = {x, y};
            }
        }
    }
    return best;
}

// Counts from PATH_ORIGIN, not from path_bounds(), so it matches the squadmate's grid as long as
// the bounds begin at that origin, as base_path_bounds does. ally_point is the inverse and must
// use the same origin and step.
Vector2i DepotPaths::ally_cell(Vector2 world_point) {
    return round_cell((Arena::to_layout(world_point) - PATH_ORIGIN) / ALLY_PATH_STEP);
}

Vector2 DepotPaths::ally_point(Vector2i cell) {
    return Arena::to_world(PATH_ORIGIN + Vector2{float(cell.x), float(cell.y)} * ALLY_PATH_STEP);
}

// ---- Routes ----

bool DepotPaths::clear_walk_segment(Vector2 from, Vector2 to, float clearance) const {
    if (!finite(from) || !finite(to)) return false;
    if (from.distance_to(to) < MIN_SEGMENT) return true;
    const PhysicsWorld2D* world = space();
    // Without a physics world there is nothing to hit, so the segment counts as clear.
    return !world || ArenaWalk::walk_segment_clear(*world, from, to, clearance, WALK_BLOCKERS);
}

// Returns a unit vector, or zero for points that are not finite or nearly coincide. When the grid
// offers no usable step, it falls back to the straight direction, so the chaser keeps pressing
// towards its goal.
Vector2 DepotPaths::chase_direction(Vector2 from, Vector2 to) {
    if (!finite(from) || !finite(to)) return {};
    // Points this close have no direction worth following: stand rather than divide by nothing.
    if (from.distance_to(to) < MIN_SEGMENT) return {};
    const Vector2 direct = (to - from).normalized();
    if (clear_walk_segment(from, to, CHASE_CLEARANCE)) return direct;
    const Vector2i start = nearest_path_cell(from);
    const Vector2i goal = nearest_path_cell(to);
    if (start.x < 0 || goal.x < 0) return direct;
    const std::vector<Vector2i> cells = route(paths, regions_, start, goal);
    // The first cell is the start itself, so a step needs at least two; an empty route also ends
    // here.
    if (cells.size() < 2) return direct;
    // Measured from the real position, not from the start cell's point, so a walker that stands
    // off the grid is drawn back onto the route.
    const Vector2 step = path_point(cells[1]) - from;
    return step.length() < MIN_SEGMENT ? direct : step.normalized();
}

// Picks the available post with the lowest sum of the walk to it and its weighted distance to the
// target. The cheap tests come first and the route search last. Returns null if no post qualifies.
combat::SandbagCover* DepotPaths::find_cover(Vector2 from, Vector2 target) {
    if (!finite(from) || !finite(target)) return nullptr;
    const float target_depth = Arena::to_layout(target).dot(cover_forward);
    const PhysicsWorld2D* world = space();
    combat::SandbagCover* best = nullptr;
    float best_score = std::numeric_limits<float>::infinity();
    bool start_found = false;
    Vector2i start{-1, -1};
    for (combat::SandbagCover* post : cover_positions) {
        if (!post || !post->available()) continue;
        Node2D* marker = post->get_station();
        const Vector2 station = marker ? marker->get_global_position() : post->get_global_position();
        if (station.distance_to(from) > COVER_REACH) continue;
        // Depth is the layout position projected on cover_forward. A post is dropped once the
        // target is more than COVER_PASSED further along that direction than the post.
        if (target_depth - Arena::to_layout(post->get_global_position()).dot(cover_forward) > COVER_PASSED) continue;
        // The sight ray is cast only for stations near the target; one at COVER_SIGHT_RANGE or
        // beyond is accepted without a line of sight.
        if (world && station.distance_to(target) < COVER_SIGHT_RANGE) {
            PhysicsRayQueryParameters2D ray;
            ray.from = station;
            ray.to = target;
            ray.collision_mask = 1;
            if (world->intersect_ray(ray)) continue;
        }
        const float score = from.distance_to(station) + COVER_TARGET_WEIGHT * station.distance_to(target);
        // Written as a negation so that a NaN score is rejected too. On a tie the earlier post
        // stays.
        if (!(score < best_score)) continue;
        // Reachability is the dear test: only for a post that would win, and the start cell once.
        if (!start_found) {
            start = nearest_path_cell(from);
            start_found = true;
            // With no free cell near the fighter no post can be reached, so the remaining ones
            // need no test.
            if (start.x < 0) return nullptr;
        }
        const Vector2i goal = nearest_path_cell(station);
        if (goal.x < 0 || route(paths, regions_, start, goal).empty()) continue;
        best = post;
        best_score = score;
    }
    return best;
}

// Returns the point to walk to next: the target itself if the straight way is clear, otherwise a
// point along a grid route, or the current position, which means stay put. With rear set, the grid
// route may not run deeper (larger layout x) than the limit below; the straight way is taken
// before that limit applies.
Vector2 DepotPaths::rear_waypoint(Vector2 from, Vector2 to, Vector2 player, bool rear) {
    if (!finite(from) || !finite(to) || !finite(player)) return finite(from) ? from : Vector2{};
    if (clear_walk_segment(from, to, CHASE_CLEARANCE)) return to;
    if (ally_paths_dirty) rebuild_ally_paths();

    const float player_depth = Arena::to_layout(player).x;
    const float inf = std::numeric_limits<float>::infinity();
    // The squadmate's own depth is included so that one already ahead of the limit still finds a
    // start column. With the player at 300, a squadmate at 250 gets a limit of 288, and one at 320
    // gets 320.
    const float route_depth = rear ? std::max(Arena::to_layout(from).x, player_depth - ALLY_ROUTE_SLACK) : inf;
    const int64_t deepest = column_limit(route_depth);
    const int64_t deepest_goal = rear ? column_limit(player_depth - ALLY_GOAL_SLACK) : column_limit(inf);

    std::vector<Candidate> starts;
    const Vector2i from_cell = ally_cell(from);
    for (int32_t x = from_cell.x - ALLY_START_REACH; x <= from_cell.x + ALLY_START_REACH; ++x) {
        if (int64_t(x) > deepest) continue;
        for (int32_t y = from_cell.y - ALLY_START_REACH; y <= from_cell.y + ALLY_START_REACH; ++y) {
            if (!ally_paths.is_in_bounds(x, y) || ally_paths.is_point_solid({x, y})) continue;
            starts.push_back({{x, y}, ally_point({x, y}).distance_squared_to(from)});
        }
    }
    sort_candidates(starts);
    Vector2i start{-1, -1};
    // The nearest cell may lie behind a wall, so the first one with a clear straight way is taken.
    // Starting from a blocked cell would lead the route off from the wrong side.
    for (const Candidate& c : starts) {
        if (clear_walk_segment(from, ally_point(c.cell), ALLY_START_CLEARANCE)) {
            start = c.cell;
            break;
        }
    }
    if (start.x < 0) return from;

    std::vector<Candidate> goals;
    const Vector2i to_cell = ally_cell(to);
    for (int32_t x = to_cell.x - ALLY_GOAL_REACH; x <= to_cell.x + ALLY_GOAL_REACH; ++x) {
        if (int64_t(x) > deepest_goal) continue;
        for (int32_t y = to_cell.y - ALLY_GOAL_REACH; y <= to_cell.y + ALLY_GOAL_REACH; ++y) {
            if (!ally_paths.is_in_bounds(x, y) || ally_paths.is_point_solid({x, y})) continue;
            const Vector2 p = ally_point({x, y});
            goals.push_back({{x, y}, p.distance_squared_to(to) + ALLY_PLAYER_WEIGHT * p.distance_squared_to(player)});
        }
    }
    sort_candidates(goals);
    for (const Candidate& goal : goals) {
        const std::vector<Vector2i> cells = route(ally_paths, ally_regions_, start, goal.cell);
        if (cells.empty()) continue;
        bool too_deep = false;
        // The whole route is checked, because a shortest path between two allowed cells can still
        // bend past the limit. Such a goal is given up and the next best one tried.
        for (Vector2i c : cells) too_deep = too_deep || int64_t(c.x) > deepest;
        if (too_deep) continue;
        Vector2 waypoint = ally_point(start);
        // Looks ahead along the route to skip needless turns and stops at the first blocked cell:
        // if cells 1 to 3 are clear and 4 is not, the answer is 3, whatever 5 would give. If even
        // cell 1 is blocked, the start cell remains, which was found reachable above.
        for (size_t i = ALLY_FIRST_STEP; i <= ALLY_LAST_STEP && i < cells.size(); ++i) {
            const Vector2 next = ally_point(cells[i]);
            if (!clear_walk_segment(from, next, ALLY_STEP_CLEARANCE)) break;
            waypoint = next;
        }
        return waypoint;
    }
    return from;
}

// ---- Blockers ----

void DepotPaths::add_footprint(Node2D& owner, const std::vector<Vector2>& points, StaticBody2D* target,
                               Vector2 offset) {
    // A null target means the shared Blockers body. Outlines of fewer than three points enclose
    // nothing and are ignored.
    StaticBody2D* into = target ? target : body("Blockers");
    if (!into || points.size() < 3) return;
    std::vector<Vector2> local;
    local.reserve(points.size());
    // Goes through global space because owner and body may have different transforms; the offset
    // is in the owner's coordinates.
    for (Vector2 p : points) local.push_back(into->to_local(owner.to_global(p + offset)));
    into->make_child<CollisionPolygon2D>(std::move(local));
}

void DepotPaths::add_wall(Vector2 from, Vector2 to, StaticBody2D* into) {
    // Needed although add_footprint tests for null as well: there a null body falls back to
    // Blockers, so a missing WaveGate would turn into a permanent wall.
    if (!into) return;
    const std::vector<Vector2> corners = {Arena::to_world(from), Arena::to_world({to.x, from.y}), Arena::to_world(to),
                                          Arena::to_world({from.x, to.y})};
    add_footprint(*level_, corners, into);
}

// The two long walls overrun the play area by the thickness at both ends and so close the corners;
// the side walls only span the gap between them.
void DepotPaths::add_boundaries() {
    const Vector2 near = Arena::PLAY_AREA.position;
    const Vector2 far = near + Arena::PLAY_AREA.size;
    const float t = WALL_THICKNESS;
    StaticBody2D* blockers = body("Blockers");
    add_wall({near.x - t, near.y - t}, {far.x + t, near.y}, blockers);
    add_wall({near.x - t, far.y}, {far.x + t, far.y + t}, blockers);
    add_wall({near.x - t, near.y}, {near.x, far.y}, blockers);
    // The right-hand wall stands on its own body, so the level can open it for the waves.
    add_wall({far.x, near.y}, {far.x + t, far.y}, body("WaveGate"));
}

void DepotPaths::add_water_barriers() {
    auto* ground = level_->get_node_as<TileMapLayer>("CoastalDepot/Ground");
    StaticBody2D* blockers = body("Blockers");
    if (!ground || !blockers) return;
    const Rect2 inside = Arena::PLAY_AREA.grow(WATER_MARGIN);
    const std::vector<Vector2> diamond = {{0.0f, -HALF_TILE.y}, {HALF_TILE.x, 0.0f}, {0.0f, HALF_TILE.y},
                                          {-HALF_TILE.x, 0.0f}};
    for (Vector2i cell : ground->get_used_cells()) {
        const TileData* data = ground->get_cell_tile_data(cell);
        if (!data) continue;
        const Variant& walkable = data->get_custom_data("walkable_surface");
        // Only an explicit true leaves a tile open. A missing or non-boolean value counts as not
        // walkable and gets a barrier.
        if (walkable.is<bool>() && walkable.get<bool>()) continue;
        const Vector2 centre = ground->map_to_local(cell);
        const Vector2 layout = Arena::to_layout(level_->to_local(ground->to_global(centre)));
        // Tiles well outside the play area are skipped, which keeps shapes off the body where they
        // are not needed.
        if (!inside.has_point(layout)) continue;
        add_footprint(*ground, diamond, blockers, centre);
    }
}

void DepotPaths::add_prop_footprints() {
    auto* scenery = level_->get_node_as<Node2D>("CoastalDepot/Scenery");
    StaticBody2D* blockers = body("Blockers");
    if (!scenery || !blockers) return;
    for (Node* child : scenery->get_children()) {
        auto* prop = dynamic_cast<Node2D*>(child);
        if (!prop) continue;
        const std::string_view name = prop->get_name();
        for (const Footprint& f : FOOTPRINTS()) {
            // Prefix match, so numbered copies share an outline: a node named Palm3 takes the one
            // for Palm. Props that match no key get no footprint.
            if (name.substr(0, f.key.size()) != f.key) continue;
            add_footprint(*prop, f.points, blockers);
            break;
        }
    }
}

}  // namespace qrv::battle
