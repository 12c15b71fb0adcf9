#include "game/battle/bots.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "game/battle/battlefield.h"
#include "game/battle/destructible_barracks.h"
#include "game/combat/battle_targets.h"
#include "game/combat/battle_world.h"
#include "game/shell/core/arena.h"

using namespace combat_test;
using qrv::battle::Battlefield;
using qrv::battle::Bot;
using qrv::battle::Bots;
using qrv::battle::destructible_barracks;
using qrv::shell::Arena;

namespace {

constexpr double STEP = 1.0 / 60.0;

// The layout rectangle whose projection covers a world rectangle.
Rect2 layout_cover(Rect2 world) {
    Rect2 box{Arena::to_layout(world.position), {}};
    for (Vector2 corner : {Vector2{world.end().x, world.position.y}, Vector2{world.position.x, world.end().y},
                           world.end()})
        box = box.expand(Arena::to_layout(corner));
    return box;
}

// The battle root the bots read: the combat test world's battle node, its seat fighters, barracks
// and troopers.
class Field : public Battlefield, public qrv::battle::BattleObjectives, public qrv::battle::Forces {
  public:
    BattleWorld& world;
    std::vector<Runner*> seats;
    std::vector<destructible_barracks*> buildings;
    std::vector<Node2D*> troopers;

    explicit Field(BattleWorld& w) : world(w) {}
    Node2D& battle_root() override { return *world.battle; }
    void set_opening_hold(bool) override {}
    GunEffects* gun_effects() override { return world.effects; }
    bool battle_finished() const override { return false; }
    Runner* local_fighter() override { return nullptr; }
    std::vector<Node2D*> fighters() override { return {seats.begin(), seats.end()}; }
    DepotCamera* camera() override { return nullptr; }
    qrv::battle::tank_boss* tank() override { return nullptr; }
    std::vector<destructible_barracks*> barracks() override { return buildings; }
    std::vector<Node2D*> forces() override { return troopers; }
};

// Ticks the bots from the battle's physics step, as an arena does.
class Driver : public Node {
  public:
    Bots* bots = nullptr;

  protected:
    void _physics_process(double delta) override { bots->tick(delta); }
};

struct BotField {
    BattleWorld w;
    Field field{w};
    Bots bots{field};

    BotField() {
        bots.bounds = layout_cover({0, 0, 1280, 720});
        w.battle->make_child<Driver>()->bots = &bots;
    }

    Runner* fighter(Vector2 at, int team, int loadout = 5, bool seat = true) {
        Runner* r = w.runner(at, loadout);
        r->set_collision_layer(Runner::TEAM_BODY_LAYERS[size_t(team)]);
        r->configure_team(team);
        r->remote.controlled = true;
        r->remote.bot = true;
        if (seat) field.seats.push_back(r);
        return r;
    }

    destructible_barracks* building(Vector2 at, int team) {
        auto made = destructible_barracks::make(destructible_barracks::MaterialStyle::WOOD);
        made->set_position(at);
        destructible_barracks* b = w.battle->add_child(std::move(made));
        b->team = team;
        field.buildings.push_back(b);
        return b;
    }

    // Seconds of battle until `done` holds (or the limit passes); the time taken.
    template <class F>
    double run_until(double limit, F done) {
        double t = 0.0;
        while (t < limit && !done()) {
            w.frames(1);
            t += STEP;
        }
        return t;
    }
};

}  // namespace

TEST(BotsRoutes, WalkAroundAWallAndStopAtTheGoal) {
    BotField f;
    f.w.wall({600, 360}, {40, 420});  // from y 150 to 570
    Runner* r = f.fighter({400, 360}, 0);
    Vector2 goal{800, 360};
    Bot& bot = f.bots.add_fighter(*r, goal);
    f.w.frames(1);
    ASSERT_GT(bot.waypoints.size(), 2u) << "a straight line is blocked, so the route uses the grid";
    EXPECT_EQ(bot.waypoints.back(), goal);
    for (Vector2 p : bot.waypoints) EXPECT_FALSE(p.x > 575 && p.x < 625 && p.y > 140 && p.y < 580) << p.x << "," << p.y;
    double t = f.run_until(12.0, [&] { return r->get_position().distance_to(goal) <= bot.goal_tolerance; });
    EXPECT_LT(t, 12.0);
    // There it stands: a zero move, while the input stays fresh.
    f.w.frames(3);
    EXPECT_EQ(r->remote.direction, Vector2{});
    EXPECT_FLOAT_EQ(r->remote.time, Bots::INPUT_TIME - float(STEP));
    EXPECT_LE(r->get_position().distance_to(goal), bot.goal_tolerance + 1.0f);
}

TEST(BotsRoutes, TightGoalIsWalkedOntoAndOpenLineGoesStraight) {
    BotField f;
    Runner* r = f.fighter({400, 400}, 0);
    Vector2 slot{520, 430};
    Bot& bot = f.bots.add_fighter(*r, slot);
    bot.goal_tolerance = 2.5f;
    f.w.frames(1);
    ASSERT_EQ(bot.waypoints.size(), 1u);  // clear line: the goal alone
    f.run_until(5.0, [&] { return r->remote.direction == Vector2{}; });
    EXPECT_LE(r->get_position().distance_to(slot), 2.5f);
}

TEST(BotsRoutes, StuckBotPlansAgainAndRebuiltGridSeesNewWalls) {
    BotField f;
    Runner* r = f.fighter({400, 400}, 0);
    Bot& bot = f.bots.add_fighter(*r, {800, 400});
    f.w.frames(1);
    ASSERT_EQ(bot.waypoints.size(), 1u);
    // A wall appears in the way; the fighter presses into it and moves less than 11 px between two
    // checks, so the bot plans again on the grid, once the grid knows the wall.
    f.w.wall({470, 400}, {30, 300});
    f.bots.invalidate_paths();
    f.run_until(1.2, [] { return false; });
    EXPECT_GT(bot.waypoints.size(), 2u);
    Vector2i blocked = f.bots.nearest_cell({470, 400});
    EXPECT_NE(blocked, Bots::NO_CELL);
    EXPECT_GT(f.bots.cell_world(blocked).distance_to({470, 400}), 14.0f) << "the cell under the wall is solid";
    double t = f.run_until(10.0, [&] { return r->get_position().distance_to(bot.goal) <= bot.goal_tolerance; });
    EXPECT_LT(t, 10.0);
}

TEST(BotsRoutes, BotThatBarelyMovesBetweenTwoChecksPlansAgain) {
    BotField f;
    Runner* r = f.fighter({400, 400}, 0);
    Bot& bot = f.bots.add_fighter(*r, {700, 400});
    f.w.frames(1);
    // A route of its own that it cannot follow: the fighter is held in place.
    r->set_physics_process(false);
    const std::vector<Vector2> held = {{400, 200}, {400, 100}};
    bot.waypoints = held;
    bot.waypoint = 0;
    bot.route_clock = 0.0f;
    bot.last_check = {std::numeric_limits<float>::infinity(), 0.0f};
    f.w.frames(2);  // the first check: nothing to compare with yet
    EXPECT_EQ(bot.waypoints, held);
    f.run_until(Bots::ROUTE_CHECK + 0.05, [] { return false; });  // the second: stuck
    EXPECT_EQ(bot.waypoints, std::vector<Vector2>{bot.goal});
}

TEST(BotsRoutes, WalledInGoalLeavesTheBotStanding) {
    BotField f;
    // A closed box around the goal: no cell inside, no path.
    f.w.wall({800, 300}, {200, 20});
    f.w.wall({800, 500}, {200, 20});
    f.w.wall({700, 400}, {20, 220});
    f.w.wall({900, 400}, {20, 220});
    Runner* r = f.fighter({400, 400}, 0);
    Bot& bot = f.bots.add_fighter(*r, {800, 400});
    f.w.frames(40);
    EXPECT_TRUE(bot.waypoints.empty());
    EXPECT_EQ(r->remote.direction, Vector2{});
    EXPECT_EQ(r->get_position(), Vector2(400, 400));
}

TEST(BotsFire, PicksTheOpponentAndFiresInBursts) {
    struct Case {
        int loadout;
        float burst;
    };
    for (Case c : {Case{5, Bots::RIFLE_BURST}, Case{0, Bots::BURST}}) {
        BotField f;
        Runner* shooter = f.fighter({400, 400}, 0, c.loadout);
        Runner* foe = f.fighter({400 + Bots::FIRE_RANGE + 100, 420}, 1);  // out of reach at first
        foe->vitals.invulnerable = true;
        f.fighter({420, 380}, 0);  // a teammate nearer than the foe is no target
        Bot& bot = f.bots.add_fighter(*shooter, shooter->get_position());  // at its goal: stands
        f.w.frames(20);
        ASSERT_FALSE(bot.target);
        foe->set_position({650, 420});
        int shots = 0;
        shooter->weapon_fired.connect([&] { ++shots; });
        // The trigger from the step the foe is chosen, over 2 s, one sample per step.
        f.run_until(1.0, [&] { return bool(bot.target); });
        ASSERT_EQ(bot.target, foe->get_instance_id());
        std::vector<bool> trigger{shooter->remote.fire};
        for (int i = 0; i < 120; ++i) {
            f.w.frames(1);
            trigger.push_back(shooter->remote.fire);
            EXPECT_EQ(shooter->remote.direction, Vector2{});
        }
        EXPECT_EQ(shooter->remote.aim, qrv::combat::BattleTargets::aim_point(*foe));
        // Runs of the trigger: off for 0.16 s, the burst, the pause, the next burst.
        std::vector<int> runs{1};
        for (size_t i = 1; i < trigger.size(); ++i) {
            if (trigger[i] == trigger[i - 1]) ++runs.back();
            else runs.push_back(1);
        }
        ASSERT_GE(runs.size(), 4u) << c.loadout;
        EXPECT_FALSE(trigger[0]);
        EXPECT_NEAR(runs[0] * STEP, Bots::RETARGET_DELAY, 1.5 * STEP);
        EXPECT_NEAR(runs[1] * STEP, c.burst, 1.5 * STEP) << c.loadout;
        EXPECT_NEAR(runs[2] * STEP, Bots::BURST_PAUSE, 1.5 * STEP) << c.loadout;
        EXPECT_GT(shots, 0) << "the fighter fired through its remote input";
    }
}

TEST(BotsFire, NoTargetOutOfReachBehindWallsOrDown) {
    BotField f;
    Runner* shooter = f.fighter({300, 400}, 0);
    Runner* far = f.fighter({300 + Bots::FIRE_RANGE + 20, 400}, 1);
    Runner* hidden = f.fighter({300, 600}, 1);
    f.w.wall({300, 500}, {200, 20});
    Bot& bot = f.bots.add_fighter(*shooter, shooter->get_position());
    f.w.frames(30);
    EXPECT_FALSE(bot.target);
    EXPECT_FALSE(shooter->remote.fire);
    // A reinforcement reaches farther (SIEGE_RANGE) and takes the far one.
    Runner* trooper = f.fighter({300, 380}, 0, 5, false);
    Bot& siege = f.bots.add_reinforcement(*trooper, trooper->get_position(), nullptr);
    f.w.frames(30);
    EXPECT_EQ(siege.target, far->get_instance_id());
    // A target that goes down stops the trigger at once.
    siege.aim_clock = 10.0f;  // no new choice meanwhile
    far->receive_hit(1000.0f, false);
    f.w.frames(1);
    EXPECT_FALSE(trooper->remote.fire);
    EXPECT_FALSE(siege.firing);
    (void)hidden;
}

TEST(BotsFire, DownedBotStopsAndForgetsThenPlansAgainAfterRespawn) {
    BotField f;
    Runner* r = f.fighter({300, 400}, 0);
    Runner* foe = f.fighter({500, 400}, 1);
    foe->vitals.invulnerable = true;
    f.w.wall({700, 400}, {20, 300});
    Bot& bot = f.bots.add_fighter(*r, {900, 400});
    f.run_until(1.0, [&] { return r->remote.fire; });
    ASSERT_TRUE(r->remote.fire);
    ASSERT_FALSE(bot.waypoints.empty());
    r->receive_hit(1000.0f, false);
    f.w.frames(1);
    EXPECT_TRUE(r->vitals.downed());
    EXPECT_FALSE(r->remote.fire);
    EXPECT_FALSE(bot.firing);
    EXPECT_FALSE(bot.target);
    EXPECT_TRUE(bot.waypoints.empty());
    r->respawn();
    f.w.frames(1);
    EXPECT_FALSE(bot.waypoints.empty());
    EXPECT_GT(r->remote.direction.length(), 0.5f);
}

TEST(BotsMedic, ThrowsAtTheNearestHurtTeammateOrItself) {
    struct Case {
        const char* what;
        float own_health;     // the medic's
        float mate_health;    // a teammate at `mate_offset` (layout)
        Vector2 mate_offset;
        float foe_health;     // a hurt foe beside the medic
        int expect;           // 0 none, 1 at the teammate, 2 at the medic's feet
    };
    const Case cases[] = {
        {"hurt teammate in reach", 100, 60, {60, 0}, 100, 1},
        {"teammate at exactly 65 percent counts", 100, 65, {60, 0}, 100, 1},
        {"teammate above 65 percent", 100, 66, {60, 0}, 100, 0},
        {"hurt teammate beyond 100 layout units", 100, 30, {101, 0}, 100, 0},
        {"hurt foe is never healed", 100, 100, {60, 0}, 20, 0},
        {"hurt medic alone heals itself", 50, 100, {60, 0}, 100, 2},
        {"the nearer of two: the medic", 50, 30, {60, 0}, 100, 2},
    };
    for (const Case& c : cases) {
        BotField f;
        Vector2 at{400, 400};
        Runner* medic = f.fighter(at, 0, 2);
        ASSERT_TRUE(medic->throws.medic);
        medic->vitals.set_health(c.own_health);
        Vector2 mate_at = Arena::to_world(Arena::to_layout(at) + c.mate_offset);
        Runner* mate = f.fighter(mate_at, 0);
        mate->vitals.set_health(c.mate_health);
        Runner* foe = f.fighter(at + Vector2{0, 30}, 1);
        foe->vitals.set_health(c.foe_health);
        foe->vitals.invulnerable = true;
        f.bots.add_fighter(*medic, at);
        f.w.frames(2);
        if (c.expect == 0) {
            EXPECT_FALSE(medic->is_throwing()) << c.what;
            continue;
        }
        ASSERT_TRUE(medic->is_throwing()) << c.what;
        EXPECT_NEAR(medic->throws.grenade_cooldown, Runner::MEDKIT_COOLDOWN, 0.05f) << c.what;
        EXPECT_EQ(medic->throws.throw_target, c.expect == 1 ? mate_at : at) << c.what;
    }
}

TEST(BotsMedic, HealsTroopersOfTheForces) {
    BotField f;
    Runner* medic = f.fighter({400, 400}, 1, 2);
    Runner* trooper = f.fighter({430, 400}, 1, 5, false);
    trooper->vitals.set_health(20);
    f.field.troopers.push_back(trooper);
    f.bots.add_fighter(*medic, medic->get_position());
    f.w.frames(2);
    ASSERT_TRUE(medic->is_throwing());
    EXPECT_EQ(medic->throws.throw_target, trooper->get_position());
}

TEST(BotsSiege, BesiegesTheNearestStandingBarracksThenFallsBack) {
    BotField f;
    // The British trooper on the left, two German barracks to its right, its own one behind it.
    Runner* trooper = f.fighter({150, 420}, 0, 5, false);
    destructible_barracks* own = f.building({100, 250}, 0);
    destructible_barracks* near = f.building({760, 300}, 1);
    destructible_barracks* far = f.building({1000, 600}, 1);
    Vector2 fallback{200, 500};
    Bot& bot = f.bots.add_reinforcement(*trooper, fallback, nullptr);
    f.w.frames(1);
    ASSERT_TRUE(bot.siege_ready);
    ASSERT_EQ(bot.objective, near->get_instance_id());
    // The siege post stands 370 layout units in front (British side) of the anchor, in sight.
    Vector2 anchor = f.bots.anchor_of(*near);
    Vector2 post = Arena::to_layout(bot.goal) - Arena::to_layout(anchor);
    EXPECT_NEAR(post.x, -Bots::SIEGE_STANDOFF, Bots::STEP);
    EXPECT_TRUE(f.bots.sees(bot.goal, *near));
    // It walks up and, with no opponent about, shoots the building once within 540 px and in sight.
    double t = f.run_until(10.0, [&] { return bot.target == near->get_instance_id() && trooper->remote.fire; });
    EXPECT_LT(t, 10.0);
    EXPECT_LE(trooper->get_position().distance_to(anchor), Bots::SIEGE_RANGE);
    // Destroyed: it turns to the next one; with none left it walks back to its fallback point.
    near->receive_damage(100);
    f.w.frames(1);
    EXPECT_EQ(bot.objective, far->get_instance_id());
    far->receive_damage(100);
    f.w.frames(1);
    EXPECT_FALSE(bot.objective);
    EXPECT_EQ(bot.goal, fallback);
    t = f.run_until(10.0, [&] { return trooper->get_position().distance_to(fallback) <= bot.goal_tolerance; });
    EXPECT_LT(t, 10.0);
    (void)own;
}

TEST(BotsSiege, ObjectiveOnlyWithinReachAndInSight) {
    BotField f;
    destructible_barracks* target = f.building({900, 400}, 1);
    Vector2 anchor = f.bots.anchor_of(*target);
    // Three standing bots with the building as objective: in reach, out of reach, behind a wall.
    Runner* in_reach = f.fighter(anchor - Vector2{Bots::SIEGE_RANGE - 40, 0}, 0);
    Runner* beyond = f.fighter(anchor - Vector2{Bots::SIEGE_RANGE + 40, -120}, 0);
    Runner* hidden = f.fighter(anchor + Vector2{-300, 250}, 0);
    f.w.wall(anchor + Vector2{-250, 170}, {120, 20});
    std::vector<Bot*> bots;
    for (Runner* r : {in_reach, beyond, hidden}) {
        Bot& bot = f.bots.add_fighter(*r, r->get_position());
        bot.objective = target->get_instance_id();
        bots.push_back(&bot);
    }
    f.w.frames(2);
    EXPECT_EQ(bots[0]->target, target->get_instance_id());
    EXPECT_FALSE(bots[1]->target);
    EXPECT_FALSE(bots[2]->target);
}

TEST(BotsHandles, FreedTargetsObjectivesAndFightersAreSafe) {
    BotField f;
    Runner* trooper = f.fighter({300, 400}, 0, 5, false);
    Runner* foe = f.fighter({500, 400}, 1);
    foe->vitals.invulnerable = true;
    destructible_barracks* first = f.building({800, 300}, 1);
    destructible_barracks* second = f.building({1000, 600}, 1);
    Bot& bot = f.bots.add_reinforcement(*trooper, {200, 400}, first);
    f.run_until(1.0, [&] { return trooper->remote.fire; });
    ASSERT_EQ(bot.target, foe->get_instance_id());
    // The target is freed: the bot stops firing and takes no stale aim.
    f.field.seats.clear();
    foe->queue_free();
    f.w.frames(2);
    EXPECT_FALSE(trooper->remote.fire);
    // The objective is freed: the siege turns to the other barracks.
    f.field.buildings = {second};
    first->queue_free();
    f.w.frames(2);
    EXPECT_EQ(bot.objective, second->get_instance_id());
    // The driven fighter is freed: its record stays harmless until removed.
    Runner* other = f.fighter({300, 500}, 0);
    f.bots.add_fighter(*other, {400, 500});
    trooper->queue_free();
    f.w.frames(3);
    EXPECT_EQ(f.bots.bots.size(), 2u);
    EXPECT_GT(other->remote.time, 0.0f);
}

TEST(BotsRecords, RemoveTakesTheNewestRecordOfThatFighterOnly) {
    BotField f;
    Runner* a = f.fighter({300, 400}, 0);
    Runner* b = f.fighter({300, 500}, 0);
    Runner* stranger = f.fighter({300, 600}, 0);
    Bot* first = &f.bots.add_fighter(*a, {1, 1});
    f.bots.add_fighter(*b, {2, 2});
    f.bots.add_fighter(*a, {3, 3});
    f.bots.remove_fighter(*stranger);
    EXPECT_EQ(f.bots.bots.size(), 3u);
    f.bots.remove_fighter(*a);
    ASSERT_EQ(f.bots.bots.size(), 2u);
    EXPECT_EQ(f.bots.bots[0].get(), first);
    EXPECT_EQ(f.bots.bots[1]->goal, Vector2(2, 2));
    Bot& reinforcement = f.bots.add_reinforcement(*b, {5, 6}, nullptr);
    EXPECT_TRUE(reinforcement.siege);
    EXPECT_EQ(reinforcement.fallback_goal, Vector2(5, 6));
    EXPECT_EQ(reinforcement.goal, Vector2(5, 6));
}
