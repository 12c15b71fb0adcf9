#pragma once
// Steers and fires for the fighters no human plays: PvP bot seats and barracks reinforcements,
// trials companions and troopers. Each driven fighter has a `Bot` record; the controller plans
// routes on a walk grid over the battlefield, picks targets, fires in bursts, lets medics throw
// medkits at hurt teammates and leads reinforcements to besiege an enemy barracks. It touches a
// fighter only through its remote-input channel, so the fighter moves and shoots by its own rules
// exactly as for a network peer. Only the peer that simulates makes one; its owner calls `tick`
// from its physics step.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/astar_grid2d.h"
#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "game/battle/bot.h"
#include "game/shell/core/arena.h"

namespace qrv {
class CollisionObject2D;
class Node2D;
class PhysicsWorld2D;
}  // namespace qrv

namespace qrv::combat {
class Runner;
}

namespace qrv::battle {

class Battlefield;
class destructible_barracks;

class Bots {
  public:
    // Walk-grid cell size and the grid's inset from the play area, in layout units.
    static constexpr float STEP = 27.0f;
    static constexpr Vector2 INSET{18.0f, 18.0f};
    static constexpr Vector2 ORIGIN = shell::Arena::PLAY_AREA.position + INSET;
    // Solid scenery, bounds and river banks, barbed wire.
    static constexpr uint32_t WALK_MASK = 1 | 32 | 64;
    // World pixels.
    static constexpr float FIRE_RANGE = 370.0f;
    static constexpr float SIEGE_RANGE = 540.0f;

    // Route following.
    static constexpr float FOOT_RADIUS = 14.0f;
    static constexpr float ROUTE_CHECK = 0.52f;
    static constexpr float STUCK_DISTANCE = 11.0f;
    static constexpr int LOOK_AHEAD = 4;
    static constexpr float ROUTE_CLEARANCE = 10.0f;
    static constexpr float CELL_CLEARANCE = 9.0f;
    static constexpr float APPROACH_CLEARANCE = 7.0f;
    static constexpr float APPROACH_TOLERANCE = 10.0f;  // tighter goals are walked onto exactly
    static constexpr float APPROACH_DISTANCE = 36.0f;
    static constexpr float SLOW_DISTANCE = 16.0f;
    static constexpr float WAYPOINT_REACHED = 10.0f;
    static constexpr int CELL_SEARCH = 3;  // the nearest-cell search looks 3 cells each way
    // Input written each tick stays valid this long, so a bot that stops ticking stops its fighter.
    static constexpr float INPUT_TIME = 0.25f;

    // Targets and bursts.
    static constexpr float AIM_CHECK = 0.18f;
    static constexpr float RETARGET_DELAY = 0.16f;
    static constexpr float RIFLE_BURST = 0.3f;
    static constexpr float BURST = 0.54f;
    static constexpr float BURST_PAUSE = 0.55f;

    // Medics: hurt at or below this share of full health, within this layout reach (the underhand
    // throw of 64 plus 0.75 of the medkit's heal radius of 48).
    static constexpr double HURT_SHARE = 0.65;
    static constexpr float HEAL_REACH = 100.0f;

    // Sieges: the stand-off in front of the barracks (layout units) and the cross offsets tried.
    static constexpr float SIEGE_STANDOFF = 370.0f;
    static constexpr std::array<float, 5> SIEGE_OFFSETS = {0.0f, -95.0f, 95.0f, -178.0f, 178.0f};

    static constexpr Vector2i NO_CELL{-1, -1};

    explicit Bots(Battlefield& arena);
    ~Bots();
    Bots(const Bots&) = delete;
    Bots& operator=(const Bots&) = delete;

    Battlefield& arena;
    // The layout rectangle the walk grid covers; an owner may replace it before the first tick.
    Rect2 bounds{ORIGIN, shell::Arena::PLAY_AREA.size - INSET * 2.0f};
    AStarGrid2D grid;
    std::vector<std::unique_ptr<Bot>> bots;
    bool dirty = true;

    // A record driving `fighter` toward `goal` (world point); it lives until remove_fighter.
    Bot& add_fighter(combat::Runner& fighter, Vector2 goal);
    // A besieging reinforcement: it attacks `objective` (or the nearest enemy barracks once that
    // one falls) and waits at `fallback` when none is left.
    Bot& add_reinforcement(combat::Runner& fighter, Vector2 fallback, destructible_barracks* objective);
    // Drops the newest record of this fighter; nothing when it has none.
    void remove_fighter(ObjectId fighter);
    void remove_fighter(const combat::Runner& fighter);
    // The grid is rebuilt before the next tick (a prop broke, wire changed, a crew fell).
    void invalidate_paths() { dirty = true; }
    void tick(double dt);
    void reset_route(Bot& bot);

    // --- routing pieces, also used by owners that place bots ---
    // The world point of a grid cell.
    Vector2 cell_world(Vector2i cell) const;
    // The nearest free cell a fighter at `point` can walk straight to, or NO_CELL.
    Vector2i nearest_cell(Vector2 point) const;
    // Plans `bot`'s route from `from`; an empty route when none is found.
    void plan_route(Bot& bot, Vector2 from);
    bool segment_clear(Vector2 from, Vector2 to, float clearance) const;
    // Where a structure is attacked from: the centre of its footprint in world space.
    Vector2 anchor_of(Node2D& structure) const;
    // Whether solid scenery leaves a line from `from` to the structure's anchor (the structure's own
    // walls may be the first thing the line meets).
    bool sees(Vector2 from, Node2D& structure, const CollisionObject2D* exclude = nullptr) const;

  private:
    PhysicsWorld2D* space() const;
    void rebuild_grid();
    Vector2 steer(Bot& bot, combat::Runner& fighter, float dt);
    void fire_control(Bot& bot, combat::Runner& fighter, float dt);
    void plan_siege(Bot& bot, combat::Runner& fighter);
    void heal(combat::Runner& medic);
};

}  // namespace qrv::battle
