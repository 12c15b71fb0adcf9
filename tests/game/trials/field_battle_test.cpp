// The trials controller headless: the scene's factory, the squad, the offense from the menu's start
// to its end, restart and leave, the HUD's lines and the whistle.
#include "game/trials/field_battle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/platform/fake_web_page_bridge.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/bots.h"
#include "game/combat/depot_camera.h"
#include "game/shell/fresh_seed.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"
#include "game/trials/trial_menu.h"
#include "game/trials/trial_mode.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using qrv::trials::FieldBattle;
using qrv::trials::Ground;
using shell::Rules;
using trials_test::Trial;

// Converts the world point back to layout coordinates before comparing, so tests state expected
// places in the same units the trials are laid out in. The tolerance applies to each axis
// separately, in layout units, and a failure prints the whole recovered point, not just the axis
// that missed.
void expect_at(Vector2 world, Vector2 layout, float tolerance = 0.01f) {
    const Vector2 got = Ground::unproject(world);
    EXPECT_NEAR(got.x, layout.x, tolerance) << "layout (" << got.x << ", " << got.y << ")";
    EXPECT_NEAR(got.y, layout.y, tolerance) << "layout (" << got.x << ", " << got.y << ")";
}

TEST(FieldBattleScene, EveryTrialOfTheTableIsPlayedHereAloneAndOnline) {
    // Reads the controller's own table, so a row added there is checked here without touching the
    // test. The second argument of plays is the online flag, and each row has to be accepted with
    // it off and on.
    for (const FieldBattle::Trial& row : FieldBattle::TRIALS) {
        SCOPED_TRACE(Rules::index(row.scenario));
        EXPECT_TRUE(FieldBattle::plays(row.scenario, false));
        EXPECT_TRUE(FieldBattle::plays(row.scenario, true));
    }

    Trial t;
    t.start(Rules::OFFENSE);
    FieldBattle* b = t.battle();
    ASSERT_NE(b, nullptr);
    // These are node paths from the battle's root. Renaming a node or moving it to another parent
    // breaks the lookup even if the node still exists.
    for (const char* child : {"Terrain", "GunEffects", "Camera2D", "DeathScreen/Shade/Center/Panel/Content/Title",
                              "DeathScreen/Shade/Center/Panel/Content/Restart",
                              "DeathScreen/Shade/Center/Panel/Content/Shortcut", "Emplacements", "MedkitDrops",
                              "MobileControls"})
        EXPECT_NE(b->get_node_or_null(child), nullptr) << child;
    EXPECT_FALSE(b->result()->is_visible());
    EXPECT_TRUE(b->started);
    EXPECT_TRUE(b->online_ready);
}

// Every trial played twice from the same seeds (the death run's fixed by the game), bots, crews and
// modes running: every fighter and trooper ends where and as it did the first time, and so do the
// trial's generator and clock.
TEST(FieldBattleScene, EveryTrialPlaysTheSameTwiceFromTheSameSeeds) {
    // Builds a whole new game for each call, so nothing carries over from one run to the next, and
    // returns the end state as text. Two runs are then compared as one string, and a mismatch
    // names the fighter and the number that drifted.
    auto play = [](Rules::Scenario scenario) {
        trials_test::TrialSetup setup;
        // The seed service is installed in prepare, which the setup carries into the trial, so
        // that the fixed seed is in place when the scenario starts and draws from it.
        setup.prepare = [](Game& game) { game.set_service(std::make_unique<shell::FreshSeed>())->seed = 77; };
        Trial t(std::move(setup));
        t.start(scenario);
        FieldBattle* b = t.battle();
        if (!b) return std::string("no trial");
        // The mass assault waits for a signal, so it is given here; the six seconds then cover the
        // attack and not just the waiting lines.
        if (scenario == Rules::MASS_ASSAULT) b->signal_assault();
        t.seconds(6.0);
        std::string record;
        char line[200];
        // Nine significant digits are enough to tell any two different floats apart, so even a
        // last-bit difference in a position or in health shows up in the text. The generator's
        // state also catches an extra random draw that has not yet moved anyone.
        std::snprintf(line, sizeof line, "clock %.9g draw %llu finished %d\n", b->clock,
                      static_cast<unsigned long long>(b->random.get_state()), int(b->battle_finished()));
        record = line;
        std::vector<combat::Runner*> units = b->squad();
        for (combat::Runner* r : b->troopers()) units.push_back(r);
        for (combat::Runner* r : units) {
            // The squad list may hold an empty seat, which has nothing to record.
            if (!r) continue;
            const Vector2 at = r->get_global_position();
            std::snprintf(line, sizeof line, "%s (%.9g, %.9g) %.9g\n", r->get_name().c_str(), double(at.x),
                          double(at.y), double(r->vitals.health()));
            record += line;
        }
        for (battle::Defense* crew : b->crew_list()) {
            std::snprintf(line, sizeof line, "%s %.9g\n", crew->get_name().c_str(), double(crew->vitals.health()));
            record += line;
        }
        return record;
    };
    // The wave defense has its own, longer round of this.
    for (Rules::Scenario scenario : {Rules::OFFENSE, Rules::MASS_ASSAULT, Rules::ARCADE, Rules::DEATH_RUN}) {
        SCOPED_TRACE(Rules::index(scenario));
        const std::string first = play(scenario);
        EXPECT_EQ(play(scenario), first);
    }
}

TEST(FieldBattleSquad, SeatsCompanionsAndTheirGoals) {
    for (int companions : {1, 2}) {
        SCOPED_TRACE(companions);
        Trial t;
        t.start(Rules::OFFENSE, companions);
        FieldBattle* b = t.battle();
        ASSERT_NE(b, nullptr);
        std::vector<combat::Runner*> seats = b->squad();
        // The list counts the player as well: two companions give three seats, with the player in
        // seat 0 and companions from seat 1 on.
        ASSERT_EQ(int(seats.size()), companions + 1);
        EXPECT_EQ(seats[0]->get_name(), "Runner");
        EXPECT_EQ(seats[0], b->player());
        EXPECT_FALSE(seats[0]->remote.controlled);
        for (int seat = 1; seat <= companions; ++seat) {
            EXPECT_EQ(seats[size_t(seat)]->get_name(), "Squad" + std::to_string(seat));
            EXPECT_TRUE(seats[size_t(seat)]->remote.bot);
            EXPECT_EQ(seats[size_t(seat)]->get_parent(), b);
        }
        EXPECT_EQ(int(b->companion_records().size()), companions);
        // Seats stand 54 apart across the offense's start line.
        EXPECT_EQ(b->spawn_point(0, 3), Ground::project({-528, -54}));
        // The row is centred on the middle of the line: with three seats, seat 0 is at -54, seat 1
        // at 0 and seat 2 at +54.
        EXPECT_EQ(b->spawn_point(2, 3), Ground::project({-528, 54}));
        EXPECT_EQ(seats[0]->team, FieldBattle::BLUE);
        EXPECT_EQ(seats[0]->get_collision_layer(), 1024u);
        EXPECT_EQ(seats[0]->get_collision_mask(), 1u | 32u);

        // The player walks forward: the first companion keeps 52 back and 49 to one side, the second
        // 49 to the other.
        combat::Runner* me = b->player();
        // Calling update_companions directly, with no step in between, sets the goals from exactly
        // this position. From (-300, 20), 52 back gives depth -352, and 49 to either side gives
        // -29 and 69. The companions themselves have not moved yet.
        me->set_global_position(Ground::project({-300, 20}));
        b->update_companions();
        std::vector<battle::Bot*> records = b->companion_records();
        expect_at(records[0]->goal, {-352, -29});
        if (companions == 2) expect_at(records[1]->goal, {-352, 69});

        // With every human down the companions stop where they stand, and stay on the field.
        Trial::kill(me);
        b->update_companions();
        for (size_t k = 0; k < records.size(); ++k) {
            combat::Runner* mate = records[k]->driven();
            ASSERT_NE(mate, nullptr);
            EXPECT_EQ(records[k]->goal, mate->get_global_position());
            EXPECT_FALSE(mate->vitals.downed());
        }
    }
}

TEST(FieldBattleSquad, MusterLinesTroopersInRowsOfTwentyFour) {
    Trial t;
    t.start(Rules::OFFENSE);
    FieldBattle* b = t.battle();
    ASSERT_NE(b, nullptr);
    // The offense's own row: 18 Germans at depth 271, 42 apart, centred across.
    std::vector<combat::Runner*> germans = b->troopers();
    // A row is centred across the field, so 18 troopers 42 apart reach 8.5 × 42 = 357 to each
    // side. Names are numbered from 1 in the order the troopers were added.
    ASSERT_EQ(germans.size(), 18u);
    EXPECT_EQ(germans.front()->get_name(), "Troop1");
    EXPECT_EQ(germans.back()->get_name(), "Troop18");
    expect_at(germans.front()->get_global_position(), {271, -357});
    expect_at(germans.back()->get_global_position(), {271, 357});
    // The Germans are on a different collision layer bit from the player's squad, which is on
    // 1024.
    EXPECT_EQ(germans.front()->get_collision_layer(), 2048u);
    EXPECT_FLOAT_EQ(germans.front()->vitals.max_health(), 38.0f);

    // One trooper picked out of a mustered group: index counts within that group, and both points
    // are in layout coordinates. The goal differs from the standing place for rear rows, which are
    // sent forward to the depth asked for.
    struct Case {
        int team;
        int amount;
        float depth;
        int index;
        Vector2 stands, goal;
    };
    // A full row of 24 reaches 11.5 × 42 = 483 to each side; the 6 left over from 30 are centred
    // on their own and reach 2.5 × 42 = 105. The second row stands 22 behind the first, and behind
    // depends on the team: -400 becomes -422 for blue, 300 becomes 322 for red.
    const std::vector<Case> cases = {
        {FieldBattle::BLUE, 30, -400.0f, 0, {-400, -483}, {-400, -483}},
        {FieldBattle::BLUE, 30, -400.0f, 23, {-400, 483}, {-400, 483}},
        // The second row holds the 6 left over, further from the front.
        {FieldBattle::BLUE, 30, -400.0f, 24, {-422, -105}, {-400, -105}},
        {FieldBattle::BLUE, 30, -400.0f, 29, {-422, 105}, {-400, 105}},
        {FieldBattle::RED, 25, 300.0f, 24, {322, 0}, {300, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.team) + " #" + std::to_string(c.index));
        // Muster appends to both the trooper list and the bot records. Their lengths are noted
        // separately, so that an index within the new group finds the right entry in each,
        // whatever either list held before.
        const size_t before = b->troopers().size();
        const size_t records_before = b->bots->bots.size();
        b->muster(c.team, c.amount, c.depth);
        std::vector<combat::Runner*> all = b->troopers();
        ASSERT_EQ(all.size(), before + size_t(c.amount));
        combat::Runner* one = all[before + size_t(c.index)];
        expect_at(one->get_global_position(), c.stands);
        EXPECT_EQ(one->team, c.team);
        expect_at(b->bots->bots[records_before + size_t(c.index)]->goal, c.goal);
        // Takes the group off the field again so the cases don't pile up. The loop walks the
        // copied list, which stays unchanged while the controller's own list shrinks.
        for (size_t i = before; i < all.size(); ++i) b->remove_force(*all[i]);
    }
}

TEST(FieldBattleOffense, TheLayoutStandsAsTheTrialNeeds) {
    Trial t;
    t.start(Rules::OFFENSE);
    FieldBattle* b = t.battle();
    ASSERT_NE(b, nullptr);
    std::vector<battle::Defense*> crews = b->crew_list();
    ASSERT_EQ(crews.size(), 4u);
    // The order of this list matters to other tests, which pick crews by index: machine guns
    // first, then mortars.
    EXPECT_EQ(crews[0]->weapon, battle::Defense::Weapon::MG08);
    EXPECT_EQ(crews[1]->weapon, battle::Defense::Weapon::MG08);
    EXPECT_EQ(crews[2]->weapon, battle::Defense::Weapon::MORTAR);
    EXPECT_EQ(crews[3]->weapon, battle::Defense::Weapon::MORTAR);
    EXPECT_EQ(crews[0]->team, FieldBattle::RED);
    expect_at(crews[3]->get_global_position(), {406, 305});
    EXPECT_EQ(crews[0]->get_parent(), b->emplacements());
    EXPECT_EQ(b->ground()->art->trenches.size(), 2u);
    int wire = 0, bags = 0;
    // Wire and sandbags are direct children of the battle, while the crews hang under the
    // emplacements node, so this loop does not meet the crews.
    for (Node* child : b->get_children()) {
        if (dynamic_cast<battle::barbed_wire*>(child)) ++wire;
        if (child->get_class() == "SandbagCover") ++bags;
    }
    EXPECT_EQ(wire, 3);
    EXPECT_EQ(bags, 4);
}

// The offense with its crews standing still and the bots off, so a test puts each fighter itself.
struct Offense : Trial {
    // Set once, in the constructor. After a restart or a return to a menu it points at a freed
    // battle, so a test that goes on from there must ask battle() again.
    FieldBattle* b = nullptr;
    // The battle has to exist before still() can quiet its fighters, so the start comes first. Two
    // companions by default give a squad of three.
    explicit Offense(int companions = 2) {
        start(Rules::OFFENSE, companions);
        b = battle();
        still();
    }
    void crews_down() {
        for (battle::Defense* crew : b->crew_list()) kill(crew);
    }
    // Puts the player straight at a layout point without walking, so no step passes and no other
    // check runs on the way.
    void stand(Vector2 layout) { b->player()->set_global_position(Ground::project(layout)); }
    std::string result_line() const { return b->result_title()->get_text(); }
};

TEST(FieldBattleOffense, TheExitZoneEndsTheTrialOnlyOnceNoCrewStands) {
    struct Case {
        Vector2 offset;
        bool inside;
    };
    // The offsets bracket the zone's edges: 39 is in and 41 out along the depth, 124 in and 126
    // out across. The pair (39, 124) being inside shows that the zone is a rectangle, since a
    // circle or ellipse through the same edges would leave that corner out. The exact edge is not
    // pinned down.
    const std::vector<Case> cases = {
        {{0, 0}, true},        {{39, 0}, true},     {{-39, 0}, true},  {{41, 0}, false},  {{-41, 0}, false},
        {{0, 124}, true},      {{0, -124}, true},   {{0, 126}, false}, {{39, 124}, true}, {{41, 124}, false},
    };
    for (const Case& c : cases) {
        for (bool crews_standing : {true, false}) {
            SCOPED_TRACE("offset (" + std::to_string(c.offset.x) + ", " + std::to_string(c.offset.y) + ")" +
                         (crews_standing ? " with a crew" : " no crew"));
            Offense o;
            if (crews_standing) {
                // Leaves just crew 0 standing, the hardest case for the rule: a single crew must
                // be enough to keep the exit closed.
                for (size_t i = 1; i < 4; ++i) Trial::kill(o.b->crew_list()[i]);
            } else {
                o.crews_down();
            }
            o.stand(FieldBattle::ASSAULT_EXIT + c.offset);
            // The check is called directly rather than through a step, so the player is judged at
            // the exact offset. A position one unit from the edge leaves no room for movement.
            o.b->check_result();
            const bool won = c.inside && !crews_standing;
            EXPECT_EQ(o.b->battle_finished(), won);
            if (won) {
                EXPECT_EQ(o.result_line(), "Оборонительный рубеж прорван");
            }
        }
    }
}

TEST(FieldBattleOffense, EndsThroughItsOwnStepsAndKeepsTheFirstLine) {
    // Won with all 18 German troopers still standing: they need not die.
    {
        Offense o;
        o.crews_down();
        o.stand(FieldBattle::ASSAULT_EXIT);
        // Here nothing calls check_result by hand: half a second of ordinary steps must find the
        // win, which proves that the trial runs the check itself.
        o.seconds(0.5);
        ASSERT_TRUE(o.b->battle_finished());
        EXPECT_EQ(o.result_line(), "Оборонительный рубеж прорван");
        EXPECT_EQ(o.b->alive_count(FieldBattle::RED), 18);
        EXPECT_TRUE(o.b->result()->is_visible());
        EXPECT_TRUE(o.b->restart()->has_focus());
        // The field froze: troopers, companions and crews stop.
        for (combat::Runner* trooper : o.b->troopers()) EXPECT_FALSE(trooper->is_physics_processing());
        for (combat::Runner* seat : o.b->squad()) EXPECT_FALSE(seat->is_physics_processing());
        // A later end does not replace the line.
        o.b->finish("Штурм сорван");
        EXPECT_EQ(o.result_line(), "Оборонительный рубеж прорван");
    }
    // Lost when every human falls, with both companions alive; the companions stay.
    {
        Offense o;
        Trial::kill(o.b->player());
        o.seconds(0.5);
        ASSERT_TRUE(o.b->battle_finished());
        EXPECT_EQ(o.result_line(), "Штурм сорван");
        // Companions don't count as humans: the loss comes while seat 1 is alive, and the end of
        // the trial must neither kill nor delete it.
        EXPECT_FALSE(o.b->squad()[1]->vitals.downed());
        EXPECT_FALSE(o.b->squad()[1]->is_queued_for_deletion());
        // The fallen player is not brought back.
        o.seconds(6.0);
        EXPECT_TRUE(o.b->player()->vitals.downed());
    }
}

TEST(FieldBattleOffense, FallenTroopersGoAfterThreeSecondsAndNothingHoldsThem) {
    Trial t;
    t.start(Rules::OFFENSE);
    FieldBattle* b = t.battle();
    ASSERT_NE(b, nullptr);
    // The crews are stopped so they cannot end the trial by killing the player, but the bots keep
    // running, because the test needs them to tick over the dead trooper's record.
    for (battle::Defense* crew : b->crew_list()) crew->set_physics_process(false);
    combat::Runner* fallen = b->troopers()[4];
    // Once the node is freed, the pointer must not be touched. The id stays usable: looking it up
    // gives null when the object is gone.
    const ObjectId id = fallen->get_instance_id();
    // The camera is pointed at the trooper on purpose, so that one more holder has to let go.
    // After removal it must report no runner rather than a stale one.
    b->camera()->set_runner(fallen);
    Trial::kill(fallen);
    // The loss is counted at the moment of death, not three seconds later when the body is
    // removed.
    EXPECT_EQ(b->casualties[FieldBattle::RED], 1);
    // The two waits bracket the delay: the body is still there after 2.5 seconds and gone after
    // 3.5.
    t.seconds(2.5);
    EXPECT_NE(ObjectDB::get_as<Node>(id), nullptr) << "it lies on the ground a while";
    t.seconds(1.0);
    EXPECT_EQ(ObjectDB::get_as<Node>(id), nullptr);
    EXPECT_EQ(b->troopers().size(), 17u);
    EXPECT_EQ(b->camera()->get_runner(), nullptr);
    for (auto& bot : b->bots->bots) EXPECT_NE(bot->fighter, id);
    // The bots go on ticking past the freed trooper.
    t.seconds(0.5);
    EXPECT_FALSE(b->battle_finished());
}

TEST(FieldBattleOffense, RestartRepeatsTheDrawsAndEscapeGoesBack) {
    Offense o;
    // A copy, not a reference, because the ground it comes from is freed with the old battle
    // before the comparison.
    const auto diamonds = o.b->ground()->art->diamonds;
    // Taken straight after the start, to be matched with the first draw from the restarted battle.
    // Another draw placed above this line would advance this generator alone and make the two
    // values differ.
    const uint32_t first_draw = o.b->random.randi();
    const ObjectId old = o.b->get_instance_id();
    // R does nothing before the end.
    o.key(Key::R);
    o.steps(2);
    EXPECT_EQ(o.battle(), o.b);
    Trial::kill(o.b->player());
    o.seconds(0.5);
    ASSERT_TRUE(o.b->battle_finished());
    // The same key that was ignored a moment ago now restarts, because the battle has finished.
    // The old battle is replaced by a new object, which the lookup by the old id confirms, and the
    // epoch goes up to 1.
    o.key(Key::R);
    o.steps(3);
    FieldBattle* again = o.battle();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ObjectDB::get_as<Node>(old), nullptr);
    EXPECT_FALSE(again->battle_finished());
    EXPECT_EQ(o.coop->epoch, 1);
    EXPECT_EQ(again->random.randi(), first_draw);
    ASSERT_EQ(again->ground()->art->diamonds.size(), diamonds.size());
    for (size_t i = 0; i < diamonds.size(); ++i) EXPECT_EQ(again->ground()->art->diamonds[i].points, diamonds[i].points);
    EXPECT_EQ(again->troopers().size(), 18u);

    // Escape returns to the screen that started the trial.
    Trial from_menu;
    // The last argument names the screen to go back to. The other trial was started without one,
    // so its Escape leads to the main menu, as checked further down.
    from_menu.start(Rules::OFFENSE, 2, 0, shell::scene_ids::TRIAL_MENU);
    ASSERT_NE(from_menu.battle(), nullptr);
    from_menu.key(Key::ESCAPE);
    from_menu.steps(2);
    EXPECT_NE(dynamic_cast<trials::TrialMenu*>(from_menu.game.tree().get_current_scene()), nullptr);
    // And from the main menu's start, to the main menu.
    o.key(Key::ESCAPE);
    o.steps(2);
    // The main menu is a placeholder scene in this setup, so its type alone proves little and the
    // scene id is what identifies it.
    auto* menu = dynamic_cast<shell::PlaceholderScene*>(o.game.tree().get_current_scene());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->get_scene_id(), "coop/menu");
}

TEST(FieldBattleSquad, ALandedMedkitHealsItsSideWithinReach) {
    Offense o;
    std::vector<combat::Runner*> seats = o.b->squad();
    // The German is put 10 from the landing point, well within reach, so that being on the other
    // side is the sole reason he is not healed. The third seat is the opposite case: right side,
    // but 60 away.
    combat::Runner* german = o.b->troopers()[0];
    seats[0]->set_global_position(Ground::project({0, 0}));
    seats[1]->set_global_position(Ground::project({0, 47}));  // inside 48 in layout
    seats[2]->set_global_position(Ground::project({0, -60}));
    german->set_global_position(Ground::project({10, 0}));
    // Everyone starts wounded at 10, so healing shows as a rise and no healing as exactly 10.
    for (combat::Runner* r : {seats[0], seats[1], seats[2], german}) r->vitals.set_health(10.0f);
    o.b->on_medkit_landed(Ground::project({0, 0}), FieldBattle::BLUE);
    EXPECT_GT(seats[0]->vitals.health(), 10.0f);
    EXPECT_GT(seats[1]->vitals.health(), 10.0f);
    EXPECT_FLOAT_EQ(seats[2]->vitals.health(), 10.0f);
    EXPECT_FLOAT_EQ(german->vitals.health(), 10.0f);
}

// A mode that reports what a test sets, to drive the controller's checks of the other trials.
struct ReportingMode : trials::TrialMode {
    // Index 0 is the player's own barracks and index 1 the enemy's, as the expected lines in the
    // table below show: {false, true} is a win and {true, false} a loss.
    std::array<bool, 2> fallen{};
    void build() override {}
    void tick(double, bool) override {}
    std::string objective() const override { return {}; }
    std::array<bool, 2> bases_destroyed() const override { return fallen; }
    // The added prefix shows whether the controller passed its cause through the mode. It appears
    // in the wave defense's line and is absent from the mass assault's, which the controller words
    // itself.
    std::string result_text(std::string_view cause) const override { return "Волн отбито: 4 · " + std::string(cause); }
};

TEST(FieldBattleResults, TheMassAssaultAndTheDefenseEndOnTheirOwnChecks) {
    struct Case {
        Rules::Scenario scenario;
        std::array<bool, 2> fallen;
        bool humans_down;
        std::string line;  // empty: the trial goes on
    };
    const std::vector<Case> cases = {
        {Rules::MASS_ASSAULT, {true, true}, false, "Ничья · обе казармы уничтожены · потери 3 / 5"},
        {Rules::MASS_ASSAULT, {false, true}, false, "Казарма противника уничтожена · потери 3 / 5"},
        {Rules::MASS_ASSAULT, {true, false}, false, "Ваша казарма уничтожена · потери 3 / 5"},
        // The armies fight on when the squad falls.
        {Rules::MASS_ASSAULT, {false, false}, true, ""},
        {Rules::DEFENSE, {false, false}, true, "Волн отбито: 4 · Отряд выбыл"},
        {Rules::DEFENSE, {false, false}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.empty() ? "goes on" : c.line);
        Offense o;
        // The battle is already running as an offense; only the scenario and the mode are swapped.
        // This is enough because check_result picks its rules by scenario and asks the mode for
        // the rest, so no armies or waves need to be set up.
        o.b->scenario = c.scenario;
        auto mode = std::make_unique<ReportingMode>();
        mode->fallen = c.fallen;
        o.b->mode = std::move(mode);
        // Two different numbers, so that a swapped order would show: the line prints the player's
        // side first, 3 / 5.
        o.b->casualties = {3, 5};
        if (c.humans_down) Trial::kill(o.b->player());
        o.b->check_result();
        EXPECT_EQ(o.b->battle_finished(), !c.line.empty());
        if (!c.line.empty()) {
            EXPECT_EQ(o.result_line(), c.line);
        }
    }
}

TEST(FieldBattleHud, PanelLinesAndTheLeaveButton) {
    Offense o;
    trials::Hud* hud = o.b->hud();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->get_layer(), 9);
    EXPECT_EQ(hud->panel->get_position(), Vector2(16, 14));
    EXPECT_EQ(hud->title->get_text(), "Наступление");
    EXPECT_EQ(hud->objective->get_text(), "Продвигайтесь вправо-вверх и подавите расчёты");
    EXPECT_EQ(hud->metrics->get_text(), "Огневые точки 4/4");
    Trial::kill(o.b->crew_list()[0]);
    // The panel is not rewritten at the moment a crew dies; a short wait gives it time to refresh
    // before the text is read.
    o.seconds(0.3);
    EXPECT_EQ(hud->metrics->get_text(), "Огневые точки 3/4");
    o.crews_down();
    o.seconds(0.3);
    EXPECT_EQ(hud->objective->get_text(), "Займите отметку за рубежом");
    EXPECT_EQ(hud->metrics->get_text(), "Огневые точки 0/4");
    ASSERT_NE(hud->leave, nullptr);
    EXPECT_EQ(hud->leave->get_text(), "К испытаниям");
    // Fires the button's own signal, so the test covers the connection behind it without needing a
    // pointer or a layout position. The battle is gone afterwards, and the fixture's stored
    // pointer with it.
    hud->leave->pressed.emit();
    o.steps(2);
    EXPECT_EQ(o.battle(), nullptr) << "the leave button goes back as Escape does";

    // No leave button where the device has its own way out.
    struct Device {
        const char* name;
        // A function rather than a ready device, so that each trial gets a freshly built one to
        // own.
        std::function<shell::PlatformButtons::Device()> make;
    };
    for (const Device& d : {Device{"touch", [] {
                                       shell::PlatformButtons::Device dev;
                                       dev.os = OsKind::ANDROID;
                                       return dev;
                                   }},
                            Device{"browser", [] {
                                       shell::PlatformButtons::Device dev;
                                       dev.os = OsKind::LINUX;
                                       // The system here is an ordinary desktop one; the web
                                       // bridge alone is what makes this device a browser.
                                       dev.web = std::make_shared<FakeWebPageBridge>();
                                       return dev;
                                   }}}) {
        SCOPED_TRACE(d.name);
        trials_test::TrialSetup setup;
        // Capturing the row by reference is fine because the trial is built and used within the
        // same pass of the loop. The device is installed before the start, since the HUD decides
        // on the button while it is being built.
        setup.prepare = [&d](Game& game) {
            game.set_service(std::make_unique<shell::PlatformButtons::Device>(d.make()));
        };
        Trial t(std::move(setup));
        t.start(Rules::OFFENSE);
        ASSERT_NE(t.battle(), nullptr);
        EXPECT_EQ(t.battle()->hud()->leave, nullptr);
        EXPECT_EQ(t.battle()->hud()->title->get_text(), "Наступление");
    }
}

TEST(FieldBattleWhistle, AWhistleThatCannotPlayIsFreedAtOnce) {
    trials_test::TrialSetup silent;
    silent.audio = false;
    Trial t(std::move(silent));
    t.start(Rules::OFFENSE);
    FieldBattle* b = t.battle();
    ASSERT_NE(b, nullptr);
    b->play_whistle();
    // The accessor is empty straight after the call, while the node itself is looked for one step
    // later, which leaves room for a deletion queued until the end of the step.
    EXPECT_EQ(b->whistle(), nullptr);
    t.steps(1);
    EXPECT_EQ(b->get_node_or_null("Whistle"), nullptr);
    // The camera follows the player from the whistle on.
    EXPECT_EQ(b->camera()->get_runner(), b->player());

    // With audio it plays, and goes when it ends.
    Trial heard;
    heard.start(Rules::OFFENSE);
    FieldBattle* hb = heard.battle();
    hb->play_whistle();
    ASSERT_NE(hb->whistle(), nullptr);
    // Longer than the sound, so the player has finished and removed itself. The controller must
    // then report no whistle rather than keep a pointer to the freed node.
    heard.seconds(2.0);
    EXPECT_EQ(hb->whistle(), nullptr);
    // The whistle asked for outside the mass assault changes nothing.
    hb->request_whistle();
    EXPECT_EQ(hb->whistle(), nullptr);
}

}  // namespace
