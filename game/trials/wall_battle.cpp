/*
 * Runs a battle between two mirrored armies across a ford, each with a barracks behind it. `build`
 * lays the field and, where the battle is simulated, recruits the first soldiers; `tick` then
 * steers each one by writing its runner's `remote` inputs. A recruit waits hidden, walks past the
 * door line to its post and, once ordered, fires and advances along `routes`. Soldiers and
 * barracks are held by object id and looked up again on use, while the two bucket grids hold raw
 * pointers and have to be rebuilt when a soldier disappears.
 */
#include "game/trials/wall_battle.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/physics/area2d.h"
#include "engine/physics/physics_queries.h"
#include "engine/physics/physics_world2d.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/destructible_barracks.h"
#include "game/combat/battle_targets.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/foliage.h"
#include "game/flanders/river.h"
#include "game/flanders/wading.h"
#include "game/trials/field_battle.h"
#include "game/trials/ground.h"

namespace qrv::trials {

using battle::destructible_barracks;
using combat::BattleTargets;
using combat::Runner;

namespace {

// Eases from 0 at `from` to 1 at `to` and stays flat outside; a quarter of the way gives about
// 0.16. The two bounds must differ.
double smooth_step(double from, double to, double x) {
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The strip of ground cells kept clear along the ford, and the meadow sown around it (Flanders
// cells: across = 40 u, depth = -40 v).
constexpr Rect2 FORD_CLEARING{-35.0f, -1.75f, 70.0f, 3.5f};
constexpr Rect2 MEADOW{-25.0f, -25.0f, 50.0f, 50.0f};

}  // namespace

// The fixed seed gives the aim delays the same random sequence in each battle. The field battle is
// held by reference and must outlive this object.
WallBattle::WallBattle(FieldBattle& battle_) : battle(battle_), random(SEED) {}

WallBattle::~WallBattle() = default;

// In layout coordinates x is depth, with the ford's middle at 0, team 0 on the negative side and
// team 1 on the positive; y runs along the front.
Vector2 WallBattle::layout(Vector2 world) {
    return Ground::unproject(world);
}

// Runs from 1 at the middle of the ford, out to WATER_FULL, down to 0 from WATER_DRY on. A point
// that is not finite counts as dry.
double WallBattle::water_depth(Vector2 world) {
    if (!world.is_finite()) return 0.0;
    return 1.0 - smooth_step(WATER_FULL, WATER_DRY, std::fabs(double(layout(world).x)));
}

double WallBattle::water_speed(Vector2 world) {
    const double d = water_depth(world);
    return 1.0 + (double(WATER_SLOWEST) - 1.0) * d;
}

// Null for a team outside 0 and 1 or when no barracks is found under the stored id, so callers
// have to test the result.
destructible_barracks* WallBattle::base(int team) const {
    if (team < 0 || team > 1) return nullptr;
    return ObjectDB::get_as<destructible_barracks>(bases[size_t(team)]);
}

// Null for a runner that this mode did not recruit. The pointer leads into `troops`, so it must
// not be kept across a `recruit` or a `tick`, which add and erase records.
const WallBattle::Soldier* WallBattle::record_of(const combat::Runner& fighter) const {
    for (const Soldier& s : troops)
        if (s.fighter == fighter.get_instance_id()) return &s;
    return nullptr;
}

std::string WallBattle::objective() const {
    return FieldBattle::MASS_ASSAULT_TEXT;
}

std::array<bool, 2> WallBattle::bases_destroyed() const {
    std::array<bool, 2> out{false, false};
    // A barracks that cannot be found counts as standing, so its absence does not close
    // recruiting.
    for (int team = 0; team < 2; ++team)
        if (destructible_barracks* b = base(team)) out[size_t(team)] = b->destroyed;
    return out;
}

Variant WallBattle::snapshot() const {
    return Variant(int64_t(attack_orders));
}

void WallBattle::apply_snapshot(const Variant& state) {
    const int64_t* orders = state.get_if<int64_t>();
    // Only a higher count is news, so a repeated snapshot does not blow the whistle again, and a
    // jump from 1 to 3 blows it once. The upper limit keeps the cast to int in range.
    if (!orders || *orders <= attack_orders || *orders > int64_t(1) << 30) return;
    attack_orders = int(*orders);
    battle.play_whistle();
}

// ------------------------------------------------------------------------------------------------
// Building

void WallBattle::build() {
    auto plants = std::make_unique<flanders::Foliage>();
    plants->set_name("Foliage");
    plants->clearings = {FORD_CLEARING};
    flanders::Foliage* meadow = battle.add_child(std::move(plants));
    meadow->populate_open_meadow(MEADOW);

    // The ford: a straight ribbon across the whole field, its cells the layout in TILE units.
    flanders::River::populate(
        battle, [](double) { return 0.0; }, [](double) { return double(FORD_HALF); },
        [](Vector2 cell) { return Ground::project(cell * TILE); });
    auto wading = std::make_unique<flanders::Wading>();
    wading->set_name("Wading");
    // The same function drives the slowdown set in `recruit`, so the water shown and the water
    // felt agree.
    wading->measure_depth = &WallBattle::water_depth;
    wading->keep_downed_submerged = true;
    battle.add_child(std::move(wading));

    SceneTree* tree = battle.get_tree();
    Game* game = tree ? tree->game() : nullptr;
    Ground* ground = battle.ground();
    // Without simulation the ground and the barracks are still laid, but no army is recruited and
    // no demolition effect is connected.
    const bool sim = battle.simulates_battle();
    for (int team = 0; team < 2; ++team) {
        const float side = team == 0 ? -1.0f : 1.0f;
        if (game && game->registry().has_scene(destructible_barracks::FIELD_SCENE)) {
            std::unique_ptr<Node> made = game->registry().instantiate(destructible_barracks::FIELD_SCENE, *game);
            if (auto* barracks = dynamic_cast<destructible_barracks*>(made.get())) {
                barracks->set_position(Ground::project({side * BASE_DEPTH, BASE_ACROSS}));
                if (team == 0) barracks->set_scale({-1.0f, 1.0f});
                barracks->team = team;
                // Ownership passes to the battle here. `barracks` still points at the same node
                // afterwards, and only its id is stored.
                battle.add_child(std::move(made));
                barracks->hide_spawn_marker();
                bases[size_t(team)] = barracks->get_instance_id();
                if (sim)
                    barracks->demolished.connect(&battle, [this](Vector2 centre) {
                        if (combat::GunEffects* fx = battle.effects()) fx->explode_structure(centre);
                    });
            }
        }
        if (!ground) continue;
        for (float across : SANDBAG_ACROSS) (void)ground->sandbags({side * FRONT, across}, true);
        for (float across : FORD_WIRE_ACROSS) (void)ground->wire(side * FORD_WIRE_DEPTH, across, false, true);
        (void)ground->wire(side * WIDE_WIRE_DEPTH, WIDE_WIRE_ACROSS, true, true);
        for (float across : INNER_WIRE_ACROSS) (void)ground->wire(side * INNER_WIRE_DEPTH, across, false, true);
    }
    if (sim) (void)recruit(STARTING_ARMY, true);
}

// ------------------------------------------------------------------------------------------------
// Recruiting

int WallBattle::army_size(int team) const {
    int n = 0;
    // Recruits still waiting out of sight are counted, while the downed are not, although their
    // records remain until their runners are freed.
    for (const Soldier& s : troops) {
        if (s.team != team) continue;
        auto* f = ObjectDB::get_as<Runner>(s.fighter);
        if (f && !f->is_queued_for_deletion() && !f->vitals.downed()) ++n;
    }
    return n;
}

int WallBattle::room() const {
    const std::array<bool, 2> fallen = bases_destroyed();
    if (fallen[0] || fallen[1]) return 0;
    // Both teams grow by the same amount, so the larger army sets the limit: with 40 against 35
    // there is room for MAX_ARMY - 40 each. The loss of either barracks ends recruiting for both.
    return std::max(0, MAX_ARMY - std::max(army_size(0), army_size(1)));
}

int WallBattle::recruit(int amount, bool deployed) {
    // The amount is per team, so a result of 5 means up to ten new runners. A request beyond the
    // room left is cut down, not refused.
    amount = std::min(amount, room());
    if (amount <= 0) return 0;
    std::array<Node2D*, 2> doors{};
    for (int team = 0; team < 2; ++team)
        if (destructible_barracks* b = base(team)) doors[size_t(team)] = b->get_node_as<Node2D>("Doorway");
    for (int i = 0; i < amount; ++i) {
        // Slots follow the number ever recruited, not the number alive, so reinforcements take new
        // places instead of those of the fallen.
        const int slot = army_count + i;
        const int column = slot % COLUMNS, rank = slot / COLUMNS;
        // Consecutive columns spread over the whole line rather than filling it from one end.
        const int s = (8 * column + 13) % COLUMNS;
        const float across = float(s - 13) * COLUMN_STEP;
        // The first rank stands at REAR_FIRST and later ones crowd ever closer towards REAR_FIRST
        // + REAR_SPAN, so the depth stays bounded however many ranks there are.
        const float rear = REAR_FIRST + REAR_SPAN * (1.0f - std::exp(-REAR_RATE * float(rank)));
        // Undeployed recruits leave one RELEASE_STEP apart, behind those still queued from earlier
        // calls; from an empty queue the delays are 0, 1 and 2 steps. The two teams share each
        // delay.
        const double delay = release_queue;
        if (!deployed) release_queue += RELEASE_STEP;
        for (int team = 0; team < 2; ++team) {
            const float side = team == 0 ? -1.0f : 1.0f;
            Soldier record;
            record.team = team;
            record.post = {side * (FRONT + rear), across};
            // Seven lanes, 5 apart, spread the recruits around 13: from -2 to 28.
            record.door = {side * DOOR_DEPTH, 13.0f + 5.0f * float((column % 7) - 3)};
            Vector2 start = Ground::project(record.post);
            if (!deployed) {
                Node2D* door = doors[size_t(team)];
                const Vector2 from = door ? door->get_global_position() : Ground::project(record.door);
                // Recruits start 8 to 17 units from the door towards the ford and up to 12 to
                // either side, so a batch does not stand on one point.
                start = from + Ground::project({-side * (8.0f + 3.0f * float(i % 4)), 3.0f * float((i % 9) - 4)});
            }
            Runner* f = battle.add_force(team, start);
            if (!f) continue;
            // Weapons stay off until `tick` finds the soldier both ordered to attack and past the
            // door.
            f->gate.weapons_enabled = false;
            f->hooks.terrain_speed = [](Vector2 at) { return float(water_speed(at)); };
            f->set_collision_mask(TROOP_MASK);
            f->movement.run_speed = RUN_SPEED + float(i % 9);
            record.fighter = f->get_instance_id();
            record.aim_left = random.randf_range(0.0f, float(FIRST_AIM));
            // A deployed soldier already stands on its post, so both stages of `deploy` are marked
            // done.
            record.ready = record.at_door = deployed;
            record.wait_left = delay;
            if (!deployed && delay > 0.0) {
                // Out of sight, out of reach: no body, no hit area, no target until it shows.
                f->hide();
                // `show` undoes this when the wait runs out; whatever is switched off here must be
                // restored there.
                f->set_collision_layer(0);
                if (f->team_target) f->team_target->set_collision_layer(0);
            }
            troops.push_back(record);
        }
    }
    army_count += amount;
    return amount;
}

void WallBattle::show(Runner& f) {
    // The team picks from tables with one entry per side, hence the clamp.
    const size_t side = size_t(std::clamp(f.team, 0, 1));
    f.set_collision_layer(Runner::TEAM_BODY_LAYERS[side]);
    if (f.team_target) f.team_target->set_collision_layer(Runner::TEAM_HIT_LAYERS[side]);
    f.show();
}

// ------------------------------------------------------------------------------------------------
// The attack order

bool WallBattle::start_attack() {
    bool any = false;
    for (Soldier& s : troops) {
        auto* f = ObjectDB::get_as<Runner>(s.fighter);
        // An order also reaches recruits still waiting or walking, and they join in once past the
        // door. Those recruited later need a new order. Soldiers already committed are skipped, so
        // a second order with nobody new returns false and leaves the snapshot count alone.
        if (!f || f->is_queued_for_deletion() || f->vitals.downed() || s.committed) continue;
        s.committed = true;
        any = true;
    }
    if (any) ++attack_orders;
    return any;
}

// ------------------------------------------------------------------------------------------------
// The step

void WallBattle::tick(double delta, bool attacking) {
    // The queue drains at the same pace as the soldiers' own waits, so it always tells how long a
    // new recruit has to stand behind the earlier ones.
    release_queue = std::max(0.0, release_queue - delta);
    // Each record's fighter, looked up once; soldiers freed since the buckets were made must leave
    // them before anyone looks.
    std::vector<Runner*> fighters(troops.size(), nullptr);
    bool vanished = false;
    for (size_t i = 0; i < troops.size(); ++i) {
        auto* f = ObjectDB::get_as<Runner>(troops[i].fighter);
        if (!f || f->is_queued_for_deletion()) {
            vanished = true;
            continue;
        }
        fighters[i] = f;
    }
    if (!routes.has_fields())
        if (PhysicsWorld2D* space = PhysicsWorld2D::of(battle)) {
            // Before the attack the ground is sampled a few rows per step to spread the cost. The
            // attack needs the fields at once, so it asks for all the rows in one step and then
            // builds the fields from the positions of the barracks.
            routes.sample_rows(*space, attacking ? Routes::ROWS : GRID_ROWS_PER_STEP);
            if (attacking) {
                std::array<std::optional<Vector2>, 2> at;
                for (int team = 0; team < 2; ++team)
                    if (destructible_barracks* b = base(team)) at[size_t(team)] = layout(b->get_global_position());
                routes.build_fields(at);
            }
        }
    if (attacking) {
        grid_left -= delta;
        // A vanished soldier forces a rebuild ahead of time, because the buckets may still hold
        // its pointer and the loop below reads them.
        if (grid_left <= 0.0 || vanished) {
            rebuild_targets();
            grid_left = SCAN_INTERVAL;
        }
    }
    // Going backwards, an erase shifts only records already handled, so the remaining indices
    // still match `fighters`.
    for (size_t i = troops.size(); i-- > 0;) {
        Soldier& s = troops[i];
        Runner* f = fighters[i];
        if (!f) {
            troops.erase(troops.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (f->vitals.downed()) continue;
        if (s.wait_left > 0.0) {
            s.wait_left -= delta;
            // On the step the wait ends the soldier appears and gets its first input straight
            // away.
            if (s.wait_left > 0.0) continue;
            show(*f);
        }
        f->remote.time = INPUT_HOLD;
        // A committed soldier short of the door line falls through to `deploy`. On the step after
        // it passes the line it attacks, without going to its post first.
        if (s.committed && s.at_door) {
            f->gate.weapons_enabled = true;
            fire(s, *f, delta);
            // Soldiers stand still to shoot at the barracks but keep moving while they shoot at
            // men. `fire` goes first because it picks the target that this test and `advance` rely
            // on.
            if (firing_at_base(s)) {
                f->remote.direction = {};
            } else {
                advance(s, *f);
            }
        } else if (!s.ready) {
            deploy(s, *f);
        } else {
            f->remote.direction = {};
        }
    }
}

void WallBattle::deploy(Soldier& s, Runner& f) {
    const Vector2 at = f.get_global_position();
    // The door stage ends on depth alone, wherever along the front the soldier is, so a crowd need
    // not squeeze through one point. It is never undone.
    if (!s.at_door && std::fabs(layout(at).x) <= std::fabs(s.door.x) + DOOR_MARGIN) s.at_door = true;
    const Vector2 goal = Ground::project(s.at_door ? s.post : s.door);
    if (s.at_door && at.distance_to(goal) <= POST_REACHED) {
        s.ready = true;
        f.remote.direction = {};
        return;
    }
    // Full speed beyond DEPLOY_EASE, then in proportion to what is left: half the distance gives
    // half the speed.
    f.remote.direction = ((goal - at) / DEPLOY_EASE).limit_length(1.0f);
}

void WallBattle::advance(Soldier& s, Runner& f) {
    const Vector2 at = f.get_global_position();
    const Vector2 goal = routes.next_point(layout(at), s.team, at);
    Vector2 offset = goal - at;
    if (auto* foe = ObjectDB::get_as<Runner>(s.target); foe && !foe->vitals.downed()) {
        const Vector2 to = foe->get_global_position() - at;
        const float distance = to.length();
        // Only a foe in the direction of travel slows the soldier, down to a halt at CLOSE_STOP;
        // one behind it has no effect.
        if (distance < CLOSE_FROM && offset.dot(to) > 0.0f)
            offset *= float(smooth_step(CLOSE_STOP, CLOSE_FROM, distance));
    }
    f.remote.direction = (offset / ADVANCE_EASE).limit_length(1.0f) * follow_speed(f, offset);
}

float WallBattle::follow_speed(const Runner& f, Vector2 offset) const {
    // So short an offset gives no reliable heading, and the caller's easing has already made the
    // movement small.
    if (offset.length() < 1.0f) return 1.0f;
    const Vector2 heading = offset.normalized();
    const Vector2 at = f.get_global_position();
    const Buckets& own = formation_grid_[size_t(std::clamp(f.team, 0, 1))];
    const int64_t cx = int64_t(std::floor(at.x / SPACING_GRID)), cy = int64_t(std::floor(at.y / SPACING_GRID));
    float nearest = FOLLOW_DISTANCE;
    // Nine cells reach at least one SPACING_GRID in each direction, so FOLLOW_DISTANCE must not be
    // larger than that or comrades ahead could be missed.
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
            auto found = own.find(((cx + dx) << 32) ^ ((cy + dy) & 0xffffffff));
            if (found == own.end()) continue;
            for (const Runner* other : found->second) {
                if (other == &f || other->vitals.downed()) continue;
                const Vector2 to = other->get_global_position() - at;
                const float along = to.dot(heading);
                // Counts only comrades ahead and within AHEAD_WIDTH of the line of travel, so
                // neighbours marching abreast do not slow each other.
                if (along <= 0.0f || std::fabs(to.cross(heading)) >= AHEAD_WIDTH) continue;
                nearest = std::min(nearest, along);
            }
        }
    const double t = smooth_step(5.0, FOLLOW_DISTANCE, nearest);
    // A comrade 5 or less ahead leaves 0.28 of the speed, one halfway between 5 and
    // FOLLOW_DISTANCE leaves 0.64, and a clear path leaves it all.
    return float(0.28 + (1.0 - 0.28) * t);
}

int64_t WallBattle::key(Vector2 at, float cell) {
    const int64_t cx = int64_t(std::floor(at.x / cell)), cy = int64_t(std::floor(at.y / cell));
    // The mask keeps a negative y from spilling its sign bits into the half that holds x.
    // `follow_speed` and `target_for` pack their neighbour keys by the same formula, so all three
    // must change together.
    return (cx << 32) ^ (cy & 0xffffffff);
}

void WallBattle::rebuild_targets() {
    for (int team = 0; team < 2; ++team) {
        enemy_grid_[size_t(team)].clear();
        formation_grid_[size_t(team)].clear();
    }
    auto add = [&](Runner* f) {
        // Testing visibility keeps recruits who are still waiting from being targeted or followed.
        if (!f || f->is_queued_for_deletion() || f->vitals.downed() || !f->is_visible() || f->team < 0 || f->team > 1)
            return;
        const Vector2 at = f->get_global_position();
        // Filed under the runner's own team; `target_for` looks in the other team's grid and
        // `follow_speed` in its own. The squad is filed along with the troopers.
        enemy_grid_[size_t(f->team)][key(at, GRID)].push_back(f);
        formation_grid_[size_t(f->team)][key(at, SPACING_GRID)].push_back(f);
    };
    for (Runner* f : battle.troopers()) add(f);
    for (Runner* f : battle.squad()) add(f);
}

// ------------------------------------------------------------------------------------------------
// Targets and fire

bool WallBattle::firing_at_base(const Soldier& s) const {
    destructible_barracks* enemy = base(1 - s.team);
    return enemy && s.target == enemy->get_instance_id() && !enemy->destroyed;
}

bool WallBattle::can_see(const Runner& f, Node2D& target) const {
    const PhysicsWorld2D* space = PhysicsWorld2D::of(const_cast<Runner&>(f));
    // Without a physics world there is nothing to block the view, so everything counts as seen.
    if (!space) return true;
    PhysicsRayQueryParameters2D ray;
    ray.from = f.get_global_position();
    ray.to = BattleTargets::ground_point(target);
    ray.collision_mask = BattleTargets::WALL_LAYER;
    ray.hit_from_inside = true;
    std::optional<PhysicsRayResult2D> hit = space->intersect_ray(ray);
    // A ray that stops at the target itself also counts as a clear view, which matters when the
    // target lies on the wall layer.
    return !hit || hit->collider_id == target.get_instance_id();
}

Node2D* WallBattle::target_for(const Runner& f) const {
    const int enemy = 1 - std::clamp(f.team, 0, 1);
    const Buckets& cells = enemy_grid_[size_t(enemy)];
    const Vector2 at = f.get_global_position();
    const int64_t cx = int64_t(std::floor(at.x / GRID)), cy = int64_t(std::floor(at.y / GRID));
    float best = REACH * REACH;
    Runner* winner = nullptr;
    // Two cells each way cover 2 × GRID, so REACH must stay within that.
    for (int64_t dy = -2; dy <= 2; ++dy)
        for (int64_t dx = -2; dx <= 2; ++dx) {
            auto found = cells.find(((cx + dx) << 32) ^ ((cy + dy) & 0xffffffff));
            if (found == cells.end()) continue;
            for (Runner* other : found->second) {
                if (other->vitals.downed() || other->team != enemy) continue;
                const float d = at.distance_squared_to(other->get_global_position());
                // The distance test goes first, so a ray is cast only for a foe nearer than the
                // best so far. Since `best` starts at REACH squared, it also enforces the range.
                if (!(d < best) || !can_see(f, *other)) continue;
                best = d;
                winner = other;
            }
        }
    return winner;
}

void WallBattle::fire(Soldier& s, Runner& f, double delta) {
    s.aim_left -= delta;
    if (s.aim_left <= 0.0) {
        s.aim_left = AIM_PERIOD + double(random.randf_range(0.0f, float(AIM_JITTER)));
        Node2D* chosen = target_for(f);
        // Men come first: the barracks is considered only when no visible foe is in reach.
        if (!chosen) {
            destructible_barracks* enemy = base(1 - s.team);
            if (enemy && !enemy->destroyed &&
                f.get_global_position().distance_to(BattleTargets::ground_point(*enemy)) <= REACH && can_see(f, *enemy))
                chosen = enemy;
        }
        s.target = chosen ? chosen->get_instance_id() : ObjectId();
    }
    Node2D* target = ObjectDB::get_as<Node2D>(s.target);
    // The target is checked on every step, although a new one is chosen only when the aim timer
    // runs out. If it falls in between, the soldier stops firing at once and waits for the next
    // choice.
    bool live = false;
    if (auto* b = dynamic_cast<destructible_barracks*>(target)) live = !b->destroyed;
    else if (auto* foe = dynamic_cast<Runner*>(target)) live = !foe->vitals.downed() && !foe->is_queued_for_deletion();
    f.remote.fire = live;
    if (live) f.remote.aim = BattleTargets::aim_point(*target);
}

}  // namespace qrv::trials
