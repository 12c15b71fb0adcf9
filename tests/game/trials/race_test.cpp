// The death run headless: the course and its hooks, the shell fire, the racers and their finish,
// the trip and the bots, the race widgets and the record a client applies.
#include "game/trials/race.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "engine/physics/collision_shape2d.h"
#include "engine/physics/segment_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/label.h"
#include "game/battle/machine_gun.h"
#include "game/combat/battle_groups.h"
#include "game/combat/medkit.h"
#include "game/flanders/landscape.h"
#include "game/flanders/wading.h"
#include "game/shell/fresh_seed.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"
#include "game/trials/race_progress.h"
#include "game/trials/spectators.h"
#include "game/trials/trip_button.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using combat::Runner;
using flanders::Landscape;
using qrv::trials::FieldBattle;
using qrv::trials::Race;
using shell::Rules;
using trials_test::Trial;

// The seed the race's draws are fixed to, unless a test wants a fresh race.
constexpr uint64_t RACE_SEED = 5262;

// With fixed set, the prepare hook installs a FreshSeed service holding RACE_SEED in the game.
// Without it the hook stays empty and the race picks its own seed.
trials_test::TrialSetup race_seeded(bool fixed) {
    trials_test::TrialSetup setup;
    if (fixed)
        setup.prepare = [](Game& game) { game.set_service(std::make_unique<shell::FreshSeed>())->seed = RACE_SEED; };
    return setup;
}

// A solo death run past its countdown, with every racer standing where a test puts it: no bot
// steering and no nest firing. Its draws repeat from run to run unless it is made fresh.
struct DeathRun : Trial {
    // The extra 0.1 s carries the game just past the countdown, so a test starts with the race
    // already running.
    explicit DeathRun(bool fixed_seed = true) : Trial(race_seeded(fixed_seed)) {
        start(Rules::DEATH_RUN);
        seconds(Race::COUNTDOWN + 0.1);
    }
    // These helpers ask battle() anew on each call instead of keeping a pointer, so they still
    // reach the current race after a restart has replaced the battle.
    FieldBattle* b() const { return battle(); }
    Race& race() const { return *battle()->race(); }
    Runner* seat(int s) const { return battle()->squad()[size_t(s)]; }
    // Clearing the time and direction as well as the bot flag drops a command already given, which
    // could otherwise carry a racer off its spot. The shell fire is left running, so a test that
    // steps the game can still see warnings appear.
    void calm() const {
        for (Runner* r : battle()->squad()) {
            r->remote.bot = false;
            r->remote.time = 0.0f;
            r->remote.direction = {};
        }
        for (battle::Defense* crew : battle()->crew_list()) crew->set_physics_process(false);
    }
    // Takes course cells, u along the course and v across it, and projects them to the world
    // position a node needs.
    void put(int s, Vector2 cell) const { seat(s)->set_global_position(Race::project(cell)); }
    // Everyone parked at the start line, spread across.
    void park_all() const {
        // Seat 0 stands at v -3.5 and seat 7 at 3.5, one cell apart and all at the same u.
        for (int s = 0; s < Race::RACER_COUNT; ++s) put(s, {float(Race::START), float(s) - 3.5f});
    }
};

// ------------------------------------------------------------------------------------------------
// The course

TEST(RaceCourse, TheHooksOnBanksDecksRiversAndTheRoad) {
    // Sandbag spots on a river bank get neither bag nor spectator.
    int skipped = 0;
    // The side multiplies EDGE, so both edges of the course are walked with the same u steps.
    for (int side : {-1, 1})
        for (double u = Race::SANDBAG_FROM; u <= Race::SANDBAG_TO; u += Race::SANDBAG_STEP) {
            const Vector2 spot{float(u), float(Race::EDGE * side)};
            // The expected answer is worked out from the landscape itself, so the hook is checked
            // against the river's real bank and not against a list of spots.
            const bool bank = Landscape::bank_distance(spot, true, Race::FIRST_RIVER_SCALE) < Race::BANK_CLEARANCE;
            EXPECT_EQ(Race::sandbag_spot(u, side), !bank) << u << " " << side;
            // The bool adds 0 or 1, counting the spots that fall on a bank.
            skipped += bank;
        }
    // Without a skipped spot the loop above would never have tried the bank rule.
    EXPECT_GT(skipped, 0) << "the course crosses two rivers";

    for (int river = 0; river < 2; ++river) {
        SCOPED_TRACE(river);
        const Vector2 bridge = Landscape::crossing(river);
        // On a deck: no water, the road's pace.
        EXPECT_EQ(Race::depth_at(bridge), 0.0);
        // At least 1.0 rather than exactly 1.0, because the road may add its bonus on the deck.
        EXPECT_GE(Race::speed_at(bridge), 1.0);
        // Beside the bridge in mid-stream.
        const Vector2 wet{float(Landscape::river_center(4.0, river)), 4.0f};
        const double depth = Race::depth_at(wet);
        EXPECT_GT(depth, 0.9);
        const double pace = Race::speed_at(wet);
        // The rivers slow a racer by different rules. The first follows the wading curve for
        // shallows; the second falls in a straight line from 0.52 at no depth to 0.23 at depth 1,
        // so depth 0.9 gives 0.52 - 0.29 * 0.9 = 0.259.
        if (river == 0) {
            EXPECT_NEAR(pace, flanders::Wading::shallows_speed(depth), 1e-9);
            EXPECT_LT(pace, 0.8);
            EXPECT_GE(pace, 0.54);
        } else {
            EXPECT_NEAR(pace, 0.52 + (0.23 - 0.52) * depth, 1e-9);
            EXPECT_LT(pace, 0.52);
            // At full depth the pace is 0.23 itself, so the bound allows for rounding.
            EXPECT_GE(pace, 0.23 - 1e-9);
        }
        // The hook the fighter calls reads the same from a world point.
        EXPECT_FLOAT_EQ(Race::terrain_speed(Race::project(wet)), float(pace));
    }
    // The road bonus on the crown of the road, none off it.
    const double u = 60.0;
    // The road winds, so its centre is looked up for this u instead of being taken as v 0.
    const float crown = float(Landscape::trail_center(u, true));
    EXPECT_NEAR(Race::speed_at({float(u), crown}), Race::ROAD_SPEED, 1e-9);
    EXPECT_DOUBLE_EQ(Race::speed_at({float(u), crown + 3.0f}), 1.0);
    // The bonus has faded to nothing by 0.97 cells from the crown, well inside the three cells
    // tried above.
    EXPECT_DOUBLE_EQ(Race::road_weight({float(u), crown + 0.97f}), 0.0);
}

// Checks what the race builds when it loads: nests, wire, medkits, crowd and racers. The fixture
// has already run the countdown, so these are the values the race is really run with.
TEST(RaceCourse, TheBuiltCourse) {
    DeathRun t;
    Race& race = t.race();
    FieldBattle* b = t.b();
    EXPECT_EQ(race.machine_guns.size(), Race::GUN_SITES.size());
    for (battle::MachineGun* gun : race.guns()) {
        ASSERT_NE(gun, nullptr);
        EXPECT_TRUE(gun->fixed_sector);
        EXPECT_EQ(gun->target_group, Race::TARGETS);
        EXPECT_EQ(gun->burst_size, 24);
        // The nests sweep a sector 18 percent wider than the standard machine gun's half angle.
        EXPECT_NEAR(gun->half_angle, battle::MachineGun::HALF_ANGLE * 1.18f, 1e-6f);
    }
    EXPECT_EQ(race.wire_centers.size(), 10u);
    EXPECT_EQ(b->medkit_drops()->get_child_count(), Race::SUPPLY_POINTS.size());
    // The race's own list of pickups must stay in step with the medkit nodes counted above.
    EXPECT_EQ(race.pickup_positions.size(), Race::SUPPLY_POINTS.size());
    auto* crowd = b->get_node_as<trials::Spectators>("Spectators");
    ASSERT_NE(crowd, nullptr);
    EXPECT_GT(crowd->size(), 30u);
    // Sandbags give no cover to anyone.
    for (Node* cover : b->get_tree()->get_nodes_in_group("rifle_cover")) EXPECT_FALSE(b->is_ancestor_of(cover));
    // Every racer joins the groups, runs at its pace and carries its number.
    for (int s = 0; s < Race::RACER_COUNT; ++s) {
        Runner* r = t.seat(s);
        EXPECT_TRUE(r->is_in_group(combat::groups::DEATH_RUN_RACERS));
        EXPECT_TRUE(r->is_in_group(Race::TARGETS));
        EXPECT_FALSE(r->gate.weapons_enabled);
        // Seat 0, the player, is fastest; odd seats run at 162 and the remaining even seats at
        // 157. Seat 3 therefore gets 162 and seat 4 gets 157.
        EXPECT_FLOAT_EQ(r->movement.run_speed, s == 0 ? 168.0f : s % 2 ? 162.0f : 157.0f);
        auto* number = r->get_node_as<Label>("RacerNumber");
        ASSERT_NE(number, nullptr);
        // Numbers shown to the player count from 1 while seats count from 0, so seat 4 wears 5.
        EXPECT_EQ(number->get_text(), std::to_string(s + 1));
    }
    // The distance must be exactly zero: the spawn point has to come from the same projection as
    // the cell.
    EXPECT_EQ(race.spawn(0, 8)->distance_to(Race::project({-16.0f, -5.25f})), 0.0f);
    EXPECT_EQ(*race.camera_bounds(), Rect2(-1280, -960, 7472, 4596));
}

// ------------------------------------------------------------------------------------------------
// Shell fire

TEST(RaceShellFire, WhereAndWhenStrikesAreTelegraphed) {
    DeathRun t;
    t.calm();
    Race& race = t.race();
    FieldBattle* b = t.b();
    t.park_all();

    // Nobody beyond the first river: no warning, however long.
    b->clock = 30.0;
    // Calling shell_fire directly passes ten seconds of fire, 600 calls of 1/60 s, without
    // stepping the game. The racers stay where they were put and the battle clock stays at 30.
    for (int i = 0; i < 600; ++i) race.shell_fire(1.0 / 60.0);
    EXPECT_TRUE(race.warnings.empty());
    // Every racer stops 0.05 cells short of the far bank's edge at v 0, to probe the boundary from
    // its near side.
    for (int s = 0; s < Race::RACER_COUNT; ++s) t.put(s, {float(Race::first_river_far_bank(0.0)) - 0.05f, 0.0f});
    for (int i = 0; i < 60; ++i) race.shell_fire(1.0 / 60.0);
    EXPECT_TRUE(race.warnings.empty()) << "on the far bank is not beyond it";

    struct Case {
        const char* what;
        double clock;
        size_t cap;
    };
    // The battle clock decides how many warnings may stand at once: one at 5 s and three at 20 s.
    for (const Case& c : {Case{"before cross fire", 5.0, 1u}, Case{"under cross fire", 20.0, 3u}}) {
        SCOPED_TRACE(c.what);
        race.warnings.clear();
        // Clearing the wait left over from earlier fire lets each case start scheduling at once.
        race.next_strike = 0.0;
        b->clock = c.clock;
        // Seats stand 11 cells apart, from u 40 to u 117, so there are targets far enough from
        // each other for several spaced warnings to fit.
        for (int s = 0; s < Race::RACER_COUNT; ++s) t.put(s, {40.0f + 11.0f * float(s), 0.0f});
        size_t most = 0;
        for (int i = 0; i < 1200; ++i) {
            race.shell_fire(1.0 / 60.0);
            most = std::max(most, race.warnings.size());
            // The cap is checked after each call, since a brief excess would not show at the end
            // of the run.
            ASSERT_LE(race.warnings.size(), c.cap);
            for (size_t a = 0; a < race.warnings.size(); ++a) {
                const Vector3 w = race.warnings[a];
                // A warning keeps its cell in x and y. The whole blast has to lie beyond the first
                // river, so the bank is taken at the warning's own v and the radius added to it.
                EXPECT_GT(double(w.x), Race::first_river_far_bank(w.y) + Race::BLAST_RADIUS);
                EXPECT_LE(double(w.x), Race::FINISH - 1.0);
                // Starting at a + 1 compares each pair once and never a warning with itself.
                for (size_t k = a + 1; k < race.warnings.size(); ++k)
                    EXPECT_GE(Vector2(w.x, w.y).distance_to({race.warnings[k].x, race.warnings[k].y}),
                              float(Race::WARNING_SPACING) - 1e-4f);
            }
        }
        // Reaching the cap matters as much as not passing it: a race that gave no warnings would
        // satisfy the checks inside the loop.
        EXPECT_EQ(most, c.cap);
    }

    // Near the finish the aim stops short of the line.
    race.warnings.clear();
    // With every racer half a cell before the finish, a strike aimed ahead of them would land past
    // the limit, so the aim has to be pulled back to one cell short of the line.
    for (int s = 0; s < Race::RACER_COUNT; ++s) t.put(s, {float(Race::FINISH) - 0.5f, 0.0f});
    for (int i = 0; i < 40; ++i) {
        // The list is emptied before each draw so that neither the cap nor the spacing can refuse
        // the strike, and so that entry 0 is the one just drawn.
        race.warnings.clear();
        ASSERT_TRUE(race.schedule_strike());
        EXPECT_LE(double(race.warnings[0].x), Race::FINISH - 1.0 + 1e-5);
    }
}

// The two ranges do not overlap: a standing racer is led by 0.05 to 2.0 cells and a running one by
// 2.2 to 6.1. A draw from the wrong range therefore fails its bounds.
TEST(RaceShellFire, AStandingRacerDrawsCloseAndARunningOneFarAhead) {
    DeathRun t;
    t.calm();
    Race& race = t.race();
    t.park_all();
    const Vector2 at{60.0f, 0.0f};
    t.put(0, at);
    // Draws one strike against seat 0 and returns how far ahead of it the strike lies along u. The
    // racer's cell is read from its present position, so the lead is right even after it has
    // moved.
    auto ahead = [&] {
        race.warnings.clear();
        race.strike_seat = 0;
        EXPECT_TRUE(race.schedule_strike());
        // EXPECT_TRUE does not stop the test, so an empty list has to be handled here. The 0.0
        // returned lies below both ranges and fails the caller's check.
        return race.warnings.empty() ? 0.0 : double(race.warnings[0].x) - double(Race::cell_at(t.seat(0)->get_global_position()).x);
    };
    // The aim is drawn at random, so the bounds are tried over thirty draws.
    for (int i = 0; i < 30; ++i) {
        const double a = ahead();
        EXPECT_GE(a, 0.05 - 1e-4);
        EXPECT_LE(a, 2.0 + 1e-4);
        // The strike may also stray sideways, up to 2.2 cells either way from the racer's v.
        EXPECT_LE(std::abs(race.warnings[0].y - at.y), 2.2f + 1e-4f);
    }
    // Running along the course at full speed.
    Runner* r = t.seat(0);
    // Seat 0 is the player's own racer; under remote control it follows the direction and time set
    // in the loop.
    r->remote.controlled = true;
    for (int i = 0; i < 30; ++i) {
        // Going back to the same cell before each run keeps the ground under the racer alike for
        // all thirty draws.
        t.put(0, at);
        // A direction along the course has to be projected to the world like a position, then
        // normalized so that its length does not alter the speed.
        r->remote.direction = Landscape::project_movement({1.0f, 0.0f}).normalized();
        r->remote.time = 1.0f;
        // The real velocity exists only after a physics step has moved the racer, and the aim
        // depends on that velocity.
        t.steps(1);
        // If the racer were slower than this, the strike would use the standing range and the
        // bounds below would say nothing.
        ASSERT_GT(r->get_real_velocity().length(), Race::RUNNING_SPEED);
        const double a = ahead();
        EXPECT_GE(a, 2.2 - 1e-3);
        EXPECT_LE(a, 6.1 + 1e-3);
    }
}

TEST(RaceShellFire, AStrikeHurtsOnlyRunningRacersStrictlyInsideItsRadius) {
    DeathRun t;
    t.calm();
    Race& race = t.race();
    t.park_all();
    const Vector2 centre{70.0f, 0.0f};
    // Seat 1 stands at the centre, seat 2 at the radius, and seats 3 and 4 half a cell to either
    // side. Seats 3 and 4 are equally close, so what separates them is that seat 4 has finished.
    t.put(1, centre);
    t.put(2, centre + Vector2{float(Race::BLAST_RADIUS), 0.0f});
    t.put(3, centre + Vector2{0.0f, 0.5f});
    t.put(4, centre + Vector2{0.0f, -0.5f});
    // The finish is staged by hand with both marks, the race's flag and the invulnerability,
    // because seat 4 never crosses the line here.
    race.finished[4] = 1;
    t.seat(4)->vitals.invulnerable = true;
    // Exactly at the radius, as the racer's cell reads back.
    const double edge = Race::cell_at(t.seat(2)->get_global_position()).distance_to(centre);
    ASSERT_GE(edge, Race::BLAST_RADIUS - 1e-6);
    race.strike(centre);
    EXPECT_FLOAT_EQ(t.seat(1)->vitals.health(), 100.0f - Race::STRIKE_DAMAGE);
    // Seat 3 loses as much as seat 1 at the centre: the damage does not fall off with distance
    // inside the radius.
    EXPECT_FLOAT_EQ(t.seat(3)->vitals.health(), 100.0f - Race::STRIKE_DAMAGE);
    EXPECT_FLOAT_EQ(t.seat(2)->vitals.health(), 100.0f) << "at exactly the blast radius";
    EXPECT_FLOAT_EQ(t.seat(4)->vitals.health(), 100.0f) << "a finished racer";
    EXPECT_FLOAT_EQ(t.seat(0)->vitals.health(), 100.0f);
}

// ------------------------------------------------------------------------------------------------
// Racers

TEST(RaceRacers, FinishesAndTheRaceEnds) {
    // Each case places the racers and steps the race by hand; the shared checks after the table
    // compare the winner and the result line. An empty result also means the battle must not be
    // finished.
    struct Case {
        const char* what;
        std::function<void(DeathRun&)> play;
        std::string result;  // empty: still running
        int winner;
    };
    const float finish = float(Race::FINISH);
    const std::vector<Case> cases = {
        {"two cross in one step: the farther wins",
         [&](DeathRun& t) {
             // Both racers are past the line before the race looks, so one step has to settle the
             // order between them: 1.0 past beats 0.5 past.
             t.put(2, {finish + 0.5f, 1.0f});
             t.put(5, {finish + 1.0f, -1.0f});
             t.race().race_step(1.0 / 60.0);
         },
         "", 5},
        {"two cross at equal u: the lower seat wins",
         [&](DeathRun& t) {
             // The higher seat is placed first, so the order of placing cannot be what decides the
             // tie.
             t.put(6, {finish + 0.5f, 1.0f});
             t.put(3, {finish + 0.5f, -1.0f});
             t.race().race_step(1.0 / 60.0);
         },
         "", 3},
        {"a late finisher is finished but does not win; the finish closes 10 s on",
         [&](DeathRun& t) {
             // The win at 40 s leaves the finish open until 50 s, so at 45 s there are 5 s left.
             t.b()->clock = 40.0;
             t.put(1, {finish + 0.1f, 0.0f});
             t.race().race_step(1.0 / 60.0);
             t.b()->clock = 45.0;
             // Seat 2 goes farther past the line than the winner did, which must not matter once a
             // winner is known.
             t.put(2, {finish + 2.0f, 0.0f});
             t.race().race_step(1.0 / 60.0);
             EXPECT_TRUE(t.race().finished[2]);
             EXPECT_FALSE(t.b()->battle_finished());
             EXPECT_NEAR(t.race().finish_time_left(), 5.0, 1e-9);
             t.b()->clock = 50.0;
             t.race().race_step(1.0 / 60.0);
         },
         "Бот 2 победил · 40.0 с", 1},
        {"the last runner through ends it at once",
         [&](DeathRun& t) {
             // The result line shows one decimal, and 61.25 comes out as 61.2.
             t.b()->clock = 61.25;
             // Seat 7 is farthest, 0.7 past the finish, and wins. Seat 0 stands on the line itself
             // and has to count as through, or the race would stay open.
             for (int s = 0; s < Race::RACER_COUNT; ++s) t.put(s, {finish + 0.1f * float(s), 0.0f});
             t.race().race_step(1.0 / 60.0);
         },
         "Бот 8 победил · 61.2 с", 7},
        {"the time limit without a winner",
         [&](DeathRun& t) {
             // The clock is set to the limit itself, which must already end the race.
             t.b()->clock = Race::ROUND_LIMIT;
             t.race().race_step(1.0 / 60.0);
         },
         Race::TIME_UP_TEXT, -1},
        {"everyone fallen",
         [&](DeathRun& t) {
             for (Runner* r : t.b()->squad()) Trial::kill(r);
             t.race().race_step(1.0 / 60.0);
         },
         Race::NOBODY_TEXT, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new race, because the winner, the finished flags and the end of the
        // battle would carry over.
        DeathRun t;
        t.calm();
        t.park_all();
        c.play(t);
        EXPECT_EQ(t.race().winner, c.winner);
        EXPECT_EQ(t.b()->battle_finished(), !c.result.empty());
        if (!c.result.empty()) { EXPECT_EQ(t.b()->result_title()->get_text(), c.result); }
        // The winner is taken out of the action: it cannot be hurt, the nests no longer target it,
        // and its physics stops. The strip must show it as finished too.
        if (c.winner >= 0) {
            Runner* w = t.seat(c.winner);
            EXPECT_TRUE(w->vitals.invulnerable);
            EXPECT_FALSE(w->is_in_group(Race::TARGETS));
            EXPECT_FALSE(w->is_physics_processing());
            EXPECT_TRUE(t.b()->hud()->race_progress->finished[size_t(c.winner)]);
        }
    }
}

TEST(RaceRacers, AFallKeepsItsProgressAndShowsACross) {
    DeathRun t;
    t.calm();
    t.park_all();
    t.put(4, {40.0f, 0.0f});
    Trial::kill(t.seat(4));
    // The expected progress is read from where the racer fell, through the same conversion the
    // race uses.
    const float at_fall = float(Race::progress_at(Race::cell_at(t.seat(4)->get_global_position()).x));
    // Thirty steps give the race many chances to overwrite the fallen racer's progress, and let
    // the strip receive the new state.
    t.steps(30);
    EXPECT_EQ(t.race().active[4], 0);
    EXPECT_FLOAT_EQ(t.race().progress[4], at_fall);
    trials::RaceProgress* strip = t.b()->hud()->race_progress;
    EXPECT_EQ(strip->active[4], 0) << "drawn as a cross";
    EXPECT_FLOAT_EQ(strip->positions[4], at_fall);
    // Seat 4 fell at u 40, ahead of all the others. They are level at the start line, so the lead
    // goes to the lowest seat.
    EXPECT_EQ(strip->leader(), 0) << "a fallen racer leads nobody";
}

TEST(RaceRacers, Trips) {
    DeathRun t;
    t.calm();
    t.park_all();
    Race& race = t.race();
    const Vector2 centre{50.0f, 0.0f};
    // The facing and the sign of the art's horizontal scale are set together, so that the racer's
    // state and its picture point the same way.
    auto face = [&](int s, float side) {
        t.seat(s)->movement.facing = side;
        t.seat(s)->art->set_scale({side * Runner::ART_SCALE, Runner::ART_SCALE});
    };
    // Puts everyone back out of reach and clears cooldowns, stumbles and finishes, since each of
    // these can stop a trip and would leak into the next check.
    auto reset = [&] {
        t.park_all();
        race.trips.fill(0.0f);
        for (Runner* r : t.b()->squad()) r->movement.stumble_left = 0.0f;
        race.finished.fill(0);
    };
    // Nobody in reach: nothing, no cooldown.
    t.put(0, centre);
    race.trip(0);
    EXPECT_EQ(race.trips[0], 0.0f);

    // Standing, it trips the way its art faces; the one behind it is out of reach of the cone.
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        reset();
        t.put(0, centre);
        face(0, side);
        // The offsets are added after projecting, so they are world units and not cells: 30 to the
        // side the racer faces, and 30 behind it for seat 2.
        t.seat(1)->set_global_position(Race::project(centre) + Vector2{30.0f * side, 0.0f});
        t.seat(2)->set_global_position(Race::project(centre) - Vector2{30.0f * side, 0.0f});
        race.trip(0);
        EXPECT_FLOAT_EQ(race.trips[0], float(Race::TRIP_COOLDOWN));
        EXPECT_FLOAT_EQ(t.seat(1)->movement.stumble_left, Race::TRIP_DURATION);
        EXPECT_EQ(t.seat(2)->movement.stumble_left, 0.0f);
        // Cooling down: no second trip.
        t.seat(1)->movement.stumble_left = 0.0f;
        // The victim's stumble has just been cleared, so the cooldown is the one thing left that
        // can stop this trip.
        race.trip(0);
        EXPECT_EQ(t.seat(1)->movement.stumble_left, 0.0f);
    }
    // A stumbling or finished racer can neither trip nor be tripped.
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    const std::vector<Case> cases = {
        {"the attacker stumbles", [&] { t.seat(0)->movement.stumble_left = 1.0f; }},
        {"the attacker has finished", [&] { race.finished[0] = 1; }},
        {"the victim stumbles", [&] { t.seat(1)->movement.stumble_left = 0.5f; }},
        {"the victim has finished", [&] { race.finished[1] = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        t.put(0, centre);
        face(0, 1.0f);
        t.seat(1)->set_global_position(Race::project(centre) + Vector2{30.0f, 0.0f});
        c.set();
        // Read after the case is set, because the victim may already be stumbling. Its 0.5 s must
        // be neither renewed nor lengthened.
        const float before = t.seat(1)->movement.stumble_left;
        race.trip(0);
        // A refused trip costs nothing: the attacker's cooldown does not start.
        EXPECT_EQ(race.trips[0], 0.0f);
        EXPECT_EQ(t.seat(1)->movement.stumble_left, before);
    }
    // The E key trips for the player; a tripped racer stands still for its stumble.
    reset();
    t.put(0, centre);
    face(0, 1.0f);
    t.seat(1)->set_global_position(Race::project(centre) + Vector2{30.0f, 0.0f});
    t.key(Key::E);
    // Pressing the key also runs one step, so 1/60 s of the stumble has already passed.
    EXPECT_FLOAT_EQ(t.seat(1)->movement.stumble_left, Race::TRIP_DURATION - 1.0f / 60.0f);
    EXPECT_GT(race.trips[0], 9.9f);
}

TEST(RaceRacers, ABotBlockedEverywhereSideStepsTowardTheCentre) {
    DeathRun t;
    t.calm();
    t.park_all();
    Race& race = t.race();
    // One cell on each side of the centre line, so that the side step has to change direction with
    // the sign of v.
    for (float v : {3.0f, -4.0f}) {
        SCOPED_TRACE(v);
        const Vector2 cell{70.0f, v};
        t.put(5, cell);
        const Vector2 at = t.seat(5)->get_global_position();
        // A box of solid scenery around it, close enough that no step is clear.
        auto* box = t.b()->add_child(std::make_unique<StaticBody2D>());
        box->set_collision_layer(1);
        // The corners form a square 28 world units wide around the racer. The four segments join
        // each corner to the next, and the modulo closes the last back to the first.
        const std::array<Vector2, 4> corners = {at + Vector2{-14, -14}, at + Vector2{14, -14}, at + Vector2{14, 14},
                                                at + Vector2{-14, 14}};
        for (size_t i = 0; i < 4; ++i) {
            auto segment = std::make_shared<SegmentShape2D>();
            segment->set_a(corners[i]);
            segment->set_b(corners[(i + 1) % 4]);
            box->add_child(std::make_unique<CollisionShape2D>())->set_shape(std::move(segment));
        }
        // The new shapes need a step in the physics world before the bot's probes can meet them.
        t.steps(1);
        race.steer_bot(5);
        // With no step clear, the bot aims 0.65 cells ahead and 1.65 toward the centre: from v 3
        // to 1.35, and from v -4 to -2.35.
        const Vector2 target{cell.x + 0.65f, v < 0 ? v + 1.65f : v - 1.65f};
        const Vector2 wanted = (Race::project(target) - at).normalized();
        EXPECT_NEAR(t.seat(5)->remote.direction.x, wanted.x, 1e-3f);
        EXPECT_NEAR(t.seat(5)->remote.direction.y, wanted.y, 1e-3f);
        box->queue_free();
        // A queued node goes when the game steps, so this step removes the box before the next
        // racer position is tried.
        t.steps(1);
    }
    // In the open it heads on down the course.
    t.put(5, {70.0f, 0.0f});
    race.steer_bot(5);
    // Looks 40 world units along the chosen direction and asks that this point lie farther down
    // the course than the racer's u of 70.
    EXPECT_GT(Landscape::cell_at(t.seat(5)->get_global_position() + t.seat(5)->remote.direction * 40.0f).x, 70.3f);
}

// Every race draws afresh, its restart too; a game holding a fixed seed plays its race again alike.
TEST(RaceRacers, ARestartDrawsAFreshRaceUnlessTheSeedIsFixed) {
    // What a race draws by chance, gathered so that the first race and its restart can be
    // compared.
    struct Drawn {
        std::array<int32_t, Race::RACER_COUNT> loadouts{};
        std::array<float, Race::RACER_COUNT> lanes{}, branches{};
        Vector3 strike;
    };
    // Copies the draws made at the start, then waits for the first strike. The racers are placed
    // alike in both races, so a difference in the strike comes from the draw and not from the
    // targets.
    auto draw = [](DeathRun& t) {
        Drawn d{t.race().loadouts, t.race().lane_bias, t.race().random_branches, {}};
        t.calm();
        t.park_all();
        // Seat 0 is placed beyond the first river while the rest stay at the start, because shell
        // fire needs a racer out there.
        t.put(0, {60.0f, 0.0f});
        // Waits at most 12 s at 60 steps a second and stops at the first warning. If none comes,
        // the strike keeps x 0, which the callers' checks reject.
        for (int i = 0; i < 60 * 12 && t.race().warnings.empty(); ++i) t.steps(1);
        if (!t.race().warnings.empty()) d.strike = t.race().warnings[0];
        return d;
    };
    for (bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "a fixed seed" : "fresh");
        DeathRun t(fixed);
        const Drawn first = draw(t);
        EXPECT_NE(first.strike.x, 0.0f);
        // The race is ended first and R then restarts it. The steps and the countdown that follow
        // bring the new race to the same point at which the first was drawn.
        t.b()->finish("x");
        t.key(Key::R);
        t.steps(3);
        t.seconds(Race::COUNTDOWN + 0.1);
        ASSERT_NE(t.battle()->race(), nullptr);
        const Drawn again = draw(t);
        EXPECT_NE(again.strike.x, 0.0f);
        if (fixed) {
            EXPECT_EQ(again.loadouts, first.loadouts);
            EXPECT_EQ(again.lanes, first.lanes);
            EXPECT_EQ(again.branches, first.branches);
            EXPECT_EQ(again.strike.x, first.strike.x);
            EXPECT_EQ(again.strike.y, first.strike.y);
        } else {
            // Loadouts are left out of the fresh comparison, since they come from a small set of
            // whole numbers and can repeat by chance.
            EXPECT_NE(again.lanes, first.lanes);
            EXPECT_NE(again.branches, first.branches);
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Widgets

TEST(RaceWidgets, TheStrip) {
    trials::RaceProgress strip;
    strip.set_size({600.0f, 41.0f});
    std::vector<Color> palette;
    for (const char* c : Race::PALETTE) palette.push_back(Color::html(c));
    // Eight colours make eight seats, and 2 is the local racer's seat.
    strip.configure(palette, 2);
    const std::vector<float> seven(7, 0.5f);
    const std::vector<uint8_t> ones(8, 1), zeros(8, 0);
    strip.present(seven, ones, zeros);
    EXPECT_EQ(strip.positions, std::vector<float>(8, 0.0f)) << "seven values for eight colours change nothing";
    // Seats 1 and 2 share the best progress of 0.4, which tests both the tie for the lead and the
    // drawing order.
    const std::vector<float> equal = {0.1f, 0.4f, 0.4f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f};
    strip.present(equal, ones, zeros);
    EXPECT_EQ(strip.leader(), 1) << "on equal progress the lower seat leads";
    // The track leaves 22 at each end of the 600 wide strip, so 556 remain and 0.4 of the way lies
    // at 244.4.
    EXPECT_FLOAT_EQ(strip.marker_at(1).x, 22.0f + 556.0f * 0.4f);
    const std::vector<int> order = strip.marker_order();
    // Markers are drawn in this order, so the last one covers those it overlaps, here seat 1 at
    // the same progress.
    EXPECT_EQ(order.back(), 2) << "the local racer is drawn on top";
    EXPECT_EQ(order.size(), 8u);
    strip.present(equal, zeros, zeros);
    EXPECT_EQ(strip.leader(), -1) << "no leader when all fell";
}

TEST(RaceWidgets, TheTripButton) {
    trials::TripButton button;
    button.set_size(trials::TripButton::LOGICAL);
    struct Case {
        double left;
        int shown;
        bool disabled;
    };
    // Seconds are rounded up, so 9.2 shows 10 and 0.1 still shows 1. Zero appears only when the
    // cooldown is really over and the button works again.
    for (const Case& c : {Case{9.2, 10, true}, Case{0.1, 1, true}, Case{0.0, 0, false}}) {
        SCOPED_TRACE(c.left);
        button.update_state(c.left, true);
        EXPECT_EQ(button.shown_seconds(), c.shown);
        EXPECT_EQ(button.is_disabled(), c.disabled);
    }
    // The second argument can disable the button by itself, with no cooldown left.
    button.update_state(0.0, false);
    EXPECT_TRUE(button.is_disabled());
    button.update_state(5.0, true);
    // Half of the ten second cooldown remains, so the fill is 0.5.
    EXPECT_FLOAT_EQ(button.fill(), 0.5f);
    // Twice the size: the same picture, twice as large and centred the same way.
    button.update_state(0.0, true);
    const Rect2 normal = button.get_draw_bounds();
    button.set_size(trials::TripButton::LOGICAL * 2.0f);
    // The bounds come from what was drawn, so the button has to be redrawn at its new size before
    // they are read again.
    button.queue_redraw();
    const Rect2 twice = button.get_draw_bounds();
    EXPECT_FLOAT_EQ(button.magnification(), 2.0f);
    EXPECT_NEAR(twice.size.x, normal.size.x * 2.0f, 0.5f);
    // Bounds are measured from the button's own corner, so the centre's coordinates double along
    // with the size.
    EXPECT_NEAR(twice.get_center().x, normal.get_center().x * 2.0f, 0.5f);
    EXPECT_NEAR(twice.get_center().y, normal.get_center().y * 2.0f, 0.5f);
}

// The HUD keeps its own displayed time and counts it down by the frame, so uneven values from the
// race do not make the number jitter. The calls build on one another and their order matters.
TEST(RaceWidgets, TheHudShowsTheTripCooldownSmoothly) {
    DeathRun t;
    trials::Hud* hud = t.b()->hud();
    ASSERT_NE(hud->trip_button, nullptr);
    hud->update_trip(10.0, true, 0.016);
    EXPECT_DOUBLE_EQ(hud->displayed_trip_time, 10.0) << "a jump shows at once";
    hud->update_trip(9.9, true, 0.016);
    // The race already says 9.9, but the display takes off just the frame's 0.016 and shows 9.984.
    EXPECT_NEAR(hud->displayed_trip_time, 10.0 - 0.016, 1e-9) << "it counts down by the frame";
    hud->update_trip(10.1, true, 0.016);
    // The display stood at 9.984, and counting on would leave it below the new value, so it rises
    // to 10.1.
    EXPECT_NEAR(hud->displayed_trip_time, 10.1, 1e-9) << "a small correction up is not a jump, never below the value";
    hud->update_trip(0.0, true, 0.016);
    EXPECT_NEAR(hud->displayed_trip_time, 10.1 - 0.016, 1e-9);
    // The button follows the displayed time: about 10.08 s are still shown, so it stays disabled
    // although the race reports 0.
    EXPECT_TRUE(hud->trip_button->is_disabled());
}

TEST(RaceWidgets, TheCrowdIdlesAFrameApartAndSkipsAStall) {
    DeathRun t;
    auto* crowd = t.b()->get_node_as<trials::Spectators>("Spectators");
    ASSERT_NE(crowd, nullptr);
    ASSERT_GT(crowd->size(), 4u);
    // With its own processing off, the crowd advances only through the step calls below.
    crowd->set_process(false);
    // Each spectator is one picture ahead of its neighbour, wrapping after four. Five are checked
    // so that the wrap is covered: spectator 4 shows the same picture as spectator 0.
    auto shows = [&](int idle) {
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(crowd->spectator(i)->get_texture(), crowd->idle_picture((idle + int(i)) % 4)) << i;
    };
    const int before = crowd->idle_frame();
    crowd->step(0.31);
    EXPECT_EQ(crowd->idle_frame(), (before + 1) % 4);
    shows(crowd->idle_frame());
    // Ten seconds lost at once: the crowd stands on the frame the clock says, not 33 frames behind.
    const int now = crowd->idle_frame();
    // The time left on the present frame has to be read before the stall, as the expected count
    // starts from it.
    const double timer = crowd->frame_timer();
    crowd->step(10.0);
    // The first change comes when the timer runs out and the others every 0.3 s after it. With
    // 0.29 s left, floor(9.71 / 0.3) + 1 gives 33 changes, which moves the picture on by one.
    const int passed = int(std::floor((10.0 - timer) / 0.3)) + 1;
    EXPECT_EQ(crowd->idle_frame(), (now + passed) % 4);
    EXPECT_GT(crowd->frame_timer(), 0.0);
    const int settled = crowd->idle_frame();
    // A crowd that still had frames to catch up would change picture on this tiny step.
    crowd->step(0.01);
    EXPECT_EQ(crowd->idle_frame(), settled);
    shows(settled);
}

// ------------------------------------------------------------------------------------------------
// The record

Array record_of(const Race& race) {
    return race.snapshot().get<Array>();
}

TEST(RaceRecord, AClientAppliesWhatPassesItsChecks) {
    DeathRun t;
    t.calm();
    Race& race = t.race();
    const Array good = record_of(race);
    ASSERT_EQ(good.size(), Race::RECORD_SIZE);
    // Each case edits a record taken from a running race, so everything it does not touch stays
    // valid and the outcome comes from the edit.
    struct Case {
        const char* what;
        std::function<void(Array&)> edit;
        std::function<void(DeathRun&)> check;
    };
    // Taken from this race but compared with another one in the cases. Both are built on the same
    // fixed seed, so they start with equal loadouts.
    const auto loadouts = race.loadouts;
    const std::vector<Case> cases = {
        {"a record of ten entries is ignored whole",
         [](Array& r) {
             // A valid countdown, so that a client wrongly applying part of the short record would
             // show 1.5 instead of 0.
             r[0] = Variant(1.5);
             Array shorter;
             for (size_t i = 0; i + 1 < r.size(); ++i) shorter.push_back(r[i]);
             r = shorter;
         },
         [](DeathRun& t) { EXPECT_EQ(t.race().countdown, 0.0); }},
        {"a countdown given as an integer is ignored whole",
         [](Array& r) {
             // The type is wrong though the number is in range. The clock of 77 is the telltale:
             // it must not arrive either.
             r[0] = Variant(int64_t(2));
             r[2] = Variant(77.0);
         },
         [](DeathRun& t) { EXPECT_NE(t.b()->clock, 77.0); }},
        {"a loadout outside the set keeps the loadouts; the rest applies",
         [](Array& r) {
             // One entry, the 3, is outside the set, and that is enough to refuse the whole list.
             // The countdown of 1.5 shows that the remaining entries still apply.
             r[3] = Variant(PackedInt32Array{0, 1, 2, 3, 0, 1, 2, 0});
             r[0] = Variant(1.5);
         },
         [&](DeathRun& t) {
             EXPECT_EQ(t.race().loadouts, loadouts);
             EXPECT_EQ(t.race().countdown, 1.5);
         }},
        {"values out of range are clamped",
         [](Array& r) {
             r[0] = Variant(9.0);
             r[2] = Variant(500.0);
             // Progress is held between 0 and 1: 1.7 becomes 1, -1 becomes 0 and 0.5 passes
             // unchanged.
             r[4] = Variant(PackedFloat32Array{1.7f, -1.0f, NAN, 0.5f, 0, 0, 0, 0});
             r[7] = Variant(int64_t(3));
             r[8] = Variant(900.0);
             r[9] = Variant(PackedFloat32Array{55.0f, -3.0f, 0, 0, 0, 0, 0, 0});
             // A stumble of 9 s is cut to 2 s when it reaches the racer.
             r[10] = Variant(PackedFloat32Array{9.0f, 0, 0, 0, 0, 0, 0, 0});
             Array shells;
             // The warning with NaN is dropped, and the five good ones after it are cut to three,
             // so the list begins at u 40.
             shells.push_back(Variant(Vector3(NAN, 0.0f, 1.0f)));
             for (int i = 0; i < 5; ++i) shells.push_back(Variant(Vector3(float(40 + i), 0.0f, 1.0f)));
             r[1] = Variant(shells);
         },
         [](DeathRun& t) {
             Race& race = t.race();
             EXPECT_EQ(race.countdown, 3.0);
             EXPECT_EQ(t.b()->clock, 135.0);
             EXPECT_EQ(race.progress[0], 1.0f);
             EXPECT_EQ(race.progress[1], 0.0f);
             EXPECT_EQ(race.progress[3], 0.5f);
             EXPECT_EQ(race.winner, 3);
             EXPECT_EQ(race.winner_time, 135.0);
             EXPECT_EQ(race.trips[0], 10.0f);
             EXPECT_EQ(race.trips[1], 0.0f);
             EXPECT_EQ(t.seat(0)->movement.stumble_left, 2.0f);
             ASSERT_EQ(race.warnings.size(), 3u);
             EXPECT_EQ(race.warnings[0].x, 40.0f);
             EXPECT_EQ(t.b()->hud()->race_progress->positions[0], 1.0f);
         }},
        {"a winner past the seats leaves the winner as it was",
         [](Array& r) { r[7] = Variant(int64_t(8)); }, [](DeathRun& t) { EXPECT_EQ(t.race().winner, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each record goes to a race of its own, so values applied by one case cannot satisfy or
        // spoil the next.
        DeathRun fresh;
        fresh.calm();
        Array edited = record_of(fresh.race());
        c.edit(edited);
        fresh.race().apply_snapshot(Variant(edited));
        c.check(fresh);
    }
    // A good record round-trips: another racer's loadout arrives and is worn.
    Array changed = good;
    // All eight racers get loadout 2, which is within the set, so this time the list is accepted.
    PackedInt32Array kits(8, 2);
    changed[3] = Variant(kits);
    race.apply_snapshot(Variant(changed));
    EXPECT_EQ(race.loadouts[5], 2);
    // Changing the kit must not switch the weapons back on, since racers run this race unarmed.
    EXPECT_FALSE(t.seat(5)->gate.weapons_enabled);
    EXPECT_NE(t.seat(5)->rig_art, nullptr);
}

}  // namespace
