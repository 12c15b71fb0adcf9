// The wave defense headless: its ground between the rivers, the wave clock, the purchases and the
// posts of the defenders, the shop's cards, and the placing of structures from the HUD, the mouse
// and a touch.
#include "game/trials/wave_defense.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/physics/collision_shape2d.h"
#include "engine/physics/concave_polygon_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/mesh_instance2d.h"
#include "engine/render/viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/label.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/bot.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/explosive_barrel.h"
#include "game/battle/machine_gun.h"
#include "game/combat/gun_effects.h"
#include "game/flanders/foliage.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/trials/defense_landscape.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"
#include "trials_fixture.h"

namespace {

using namespace qrv;
using qrv::trials::DefenseLandscape;
using qrv::trials::FieldBattle;
using qrv::trials::Ground;
using qrv::trials::Hud;
using qrv::trials::WaveDefense;
using shell::Rules;
using trials_test::Trial;
using Order = WaveDefense::Order;
using Purchase = WaveDefense::Purchase;

// A solo defense whose clock the test drives: no bots, the controller's step off.
struct Defense : Trial {
    // Both stay null when the round fails to start, so a test asserts d before it uses either one.
    FieldBattle* b = nullptr;
    WaveDefense* d = nullptr;
    // With drive_clock false the battle's own step keeps running the wave clock, for tests that go
    // through steps(), key presses or real fights. With it true only tick() moves the clock, so a
    // test can count coins and timers to the exact step.
    explicit Defense(bool drive_clock = true) {
        start(Rules::DEFENSE, 0);
        b = battle();
        d = b ? b->defense() : nullptr;
        if (!d) return;
        if (drive_clock) {
            still();
            b->set_physics_process(false);
        }
    }
    // Steps are whole, so a time that is no multiple of the step runs over: 0.02 s at 1/60 takes
    // two steps. The 1e-9 absorbs the error of adding t up, so that 29.9 s at 0.1 is 299 steps and
    // not 300. Only the defense is advanced; no fighter moves and no physics runs.
    void tick(double seconds, double step = 1.0 / 60.0) {
        for (double t = 0.0; t < seconds - 1e-9; t += step) d->tick(step, true);
    }
    int attackers() const { return b->alive_count(FieldBattle::RED); }
    void kill_attackers() const {
        for (combat::Runner* r : b->troopers())
            if (r->team == FieldBattle::RED) kill(r);
    }
    // The wave `n` from its start until its squads are all out.
    void run_wave(int n) {
        // start_wave() adds one to the wave itself, hence the number before the wanted one.
        d->wave = n - 1;
        d->start_wave();
        // The bound of 6000 steps is 100 s of wave time, so a wave whose squads never finish
        // coming fails the test's counts instead of hanging it.
        for (int i = 0; i < 6000 && d->spawning; ++i) d->tick(1.0 / 60.0, true);
    }
};

// ------------------------------------------------------------------------------------------------
// The ground

TEST(DefenseLandscape, BanksAndRoadAtSampleDepths) {
    // Depth along the field, the side (-1 left, 1 right) and the expected position of the bank
    // across the field, all in cells.
    struct Case {
        double d;
        int side;
        double bank_v;
    };
    // The right river's middle line at depth 0 less the distance from it to its bank: 17.65 +
    // 0.554 - 2.99 = 15.214. The left bank in the table is -15.35 + 1.36 = -13.99.
    const double right0 = 17.65 + 0.86 * std::sin(0.7) - (2.65 + 0.34);
    for (const Case& c : {Case{0.0, -1, -15.35 + 1.36}, Case{0.0, 1, right0}}) {
        const Vector2 bank = DefenseLandscape::bank(c.d, c.side);
        EXPECT_NEAR(bank.x, c.d, 1e-5);
        EXPECT_NEAR(bank.y, c.bank_v, 1e-4) << "side " << c.side;
    }
    // The literal guards the formula above: a wrong term copied into both the test and the
    // landscape would still miss 15.21.
    EXPECT_NEAR(DefenseLandscape::bank(0.0, 1).y, 15.21, 0.01);
    // 0.54 * sin(2.75) is 0.206, which the rounded 0.21 of the next check allows for.
    EXPECT_NEAR(DefenseLandscape::road_center(0.0), 0.54 * std::sin(2.75), 1e-9);
    EXPECT_NEAR(DefenseLandscape::road_center(0.0), 0.21, 0.01);
    // A cell is a layout point over 40, projected as the trials ground does.
    EXPECT_EQ(DefenseLandscape::project({2.0f, -1.0f}), Ground::project({80.0f, -40.0f}));
}

TEST(DefenseLandscape, TheBanksCloseTheFieldAndStopAWalker) {
    // The battle keeps its own step here, because the second half of the test needs a runner that
    // really moves and collides.
    Defense t(false);
    ASSERT_NE(t.d, nullptr);
    auto* banks = t.b->ground()->get_node_as<StaticBody2D>(DefenseLandscape::BANKS);
    ASSERT_NE(banks, nullptr);
    // On layer 1 with an empty mask the banks are there to be run into and look for no contacts
    // themselves.
    EXPECT_EQ(banks->get_collision_layer(), 1u);
    EXPECT_EQ(banks->get_collision_mask(), 0u);
    auto* shape = banks->get_child_count() ? dynamic_cast<CollisionShape2D*>(banks->get_child(0)) : nullptr;
    ASSERT_NE(shape, nullptr);
    auto segments = std::dynamic_pointer_cast<ConcavePolygonShape2D>(shape->get_shape());
    ASSERT_NE(segments, nullptr);
    // The shape lists two end points for each segment: 260 points are 130 segments, 64 along each
    // bank and 2 that close the field.
    EXPECT_EQ(segments->get_segments().size(), size_t(2 * (2 * 64 + 2)));

    // A soldier running up the road past the field's end stops at the closing segment.
    t.still();
    combat::Runner* me = t.b->player();
    // The depth is counted in cells and the checks below are in layout units, so it is scaled by
    // the size of a cell.
    const float end = float(DefenseLandscape::DEPTH) * DefenseLandscape::TILE;
    me->set_global_position(Ground::project({end - 60.0f, 0.0f}));
    me->remote.controlled = true;
    // The runner is steered in projected space, so the layout's depth axis goes through the same
    // projection as the positions.
    const Vector2 ahead = Ground::project({1.0f, 0.0f}).normalized();
    for (int i = 0; i < 180; ++i) {
        // The remote input is written again before each step, so the run does not depend on how
        // long one order lasts.
        me->remote.direction = ahead;
        me->remote.time = 0.25f;
        t.steps(1);
    }
    // Back in layout units the two limits are plain depths. From a start 60 short of the end,
    // passing end - 40 takes at least 20 units of running, which tells a runner stopped by the
    // bank from one that never moved.
    const Vector2 at = Ground::unproject(me->get_global_position());
    EXPECT_GT(at.x, end - 40.0f) << "it ran";
    EXPECT_LT(at.x, end) << "and stopped at the bank's end";
}

TEST(DefenseLandscape, TwoPeersBuildTheSameRiversFieldsAndPlants) {
    // Gathers every position the ground might have drawn by chance, rivers first and then the
    // plants in child order, so that a difference in order counts as a difference too.
    auto world = [](Defense& t) {
        std::vector<Vector2> points;
        // A river that is missing is skipped without a word here; the two checks by name at the
        // end of the test catch that.
        for (const char* river : {"LeftRiver", "RightRiver"})
            if (auto* water = t.b->ground()->get_node_as<MeshInstance2D>(river)) points.push_back(water->get_position());
        flanders::Foliage* plants = t.b->defense_plants();
        EXPECT_NE(plants, nullptr);
        if (plants)
            for (Node* child : plants->get_children())
                if (auto* n = dynamic_cast<Node2D*>(child)) points.push_back(n->get_position());
        return points;
    };
    Defense one(false), two(false);
    ASSERT_TRUE(one.d && two.d);
    two.coop->epoch = 7;  // the round's number draws nothing of the ground
    const std::vector<Vector2> a = world(one), b = world(two);
    // Two empty lists would also be equal, so the comparison below needs proof that something was
    // planted.
    EXPECT_GT(a.size(), 10u);
    // Positions are compared exactly, with no tolerance: the same draws must give the same floats.
    EXPECT_EQ(a, b);
    EXPECT_NE(one.b->ground()->get_node_or_null("LeftRiver"), nullptr);
    EXPECT_NE(one.b->ground()->get_node_or_null("RightRiver"), nullptr);
}

// ------------------------------------------------------------------------------------------------
// The wave clock

TEST(WaveDefenseClock, ThePurseAndTheFirstWave) {
    Defense t;
    ASSERT_NE(t.d, nullptr);
    EXPECT_EQ(t.d->coins, 105);
    EXPECT_EQ(t.d->wave, 0);
    // 299 steps leave 0.1 s of the 30 s preparation. The text rounds the time up to 1 s, while the
    // income counts whole seconds only: 105 + 29 = 134.
    t.tick(29.9, 0.1);
    EXPECT_EQ(t.d->wave, 0);
    EXPECT_EQ(*t.d->metrics(), "Подготовка · 1 с  ·  134 монет\nКазарма 1000/1000  ·  Бойцы 0/10");
    // One more step brings both the thirtieth coin, 105 + 30 = 135, and the start of the wave.
    t.tick(0.1, 0.1);
    EXPECT_EQ(t.d->wave, 1) << "the wave starts when the preparation runs out";
    EXPECT_EQ(t.d->coins, 135);
    EXPECT_TRUE(t.d->wave_active);
    EXPECT_EQ(*t.d->metrics(), "Волна 1  ·  135 монет\nКазарма 1000/1000  ·  Бойцы 0/10");
}

TEST(WaveDefenseClock, SquadsBarragesAndDamageByWave) {
    struct Case {
        int wave;
        int squads;
        int shells;
        int damage;
    };
    // The rows follow a pattern: squads are the wave plus one, shells begin at wave 5 with the
    // wave less four, and damage is 4 plus twice the wave until it stays at 18. Wave 7 gives 8
    // squads, 3 shells and 18 damage, and wave 8 keeps the 18.
    for (const Case& c : {Case{1, 2, 0, 6}, Case{4, 5, 0, 12}, Case{5, 6, 1, 14}, Case{7, 8, 3, 18}, Case{8, 9, 4, 18}}) {
        SCOPED_TRACE(c.wave);
        Defense t;
        ASSERT_NE(t.d, nullptr);
        combat::GunEffects* fx = t.b->effects();
        // The rounds are counted as a difference from here, so the check does not depend on what
        // the list held before the wave.
        const size_t mortars = fx->get_mortar_rounds().size();
        t.d->wave = c.wave - 1;
        t.d->start_wave();
        EXPECT_EQ(t.d->shells_left, c.shells);
        // The barrage has its own timer of 2.8 s, whatever the number of shells; without shells it
        // stays at zero and holds nothing back.
        EXPECT_DOUBLE_EQ(t.d->bombardment_left, c.shells ? 2.8 : 0.0);
        // The barrage: one shell a step at first, then one every 0.38 s; no squad meanwhile.
        t.tick(0.38 * c.shells + 0.02);
        // For wave 8 the time run is 4 * 0.38 + 0.02 = 1.54 s. The fourth shell is due at about
        // 1.14 s, so all four are out while the 2.8 s of the barrage still run.
        EXPECT_EQ(fx->get_mortar_rounds().size() - mortars, size_t(c.shells));
        // This holds for wave 1 too, which has no barrage and has run just two steps: the first
        // squad does not come at the very start of a wave.
        EXPECT_EQ(t.attackers(), 0);
        for (int i = 0; i < 6000 && t.d->spawning; ++i) t.d->tick(1.0 / 60.0, true);
        // A squad is four men, so wave 8 brings 36. That is well below the attacker cap, so no
        // squad has to wait.
        EXPECT_EQ(t.attackers(), 4 * c.squads);
        // The list needs no check for the team, as no defender was bought in this round.
        for (combat::Runner* r : t.b->troopers()) {
            EXPECT_EQ(r->reinforcement_damage, c.damage);
            EXPECT_FLOAT_EQ(r->movement.run_speed, 128.0f);
            const Vector2 at = Ground::unproject(r->get_global_position());
            // The clock alone was advanced and nobody has moved, so these are still the places
            // where the attackers came in, within 12 units of depth 673.
            EXPECT_NEAR(at.x, 673.0f, 12.1f) << "they come in from the far end";
        }
    }
}

TEST(WaveDefenseClock, SquadsWaitWhileTheAttackerCapStandsAndABeatenWavePays) {
    Defense t;
    ASSERT_NE(t.d, nullptr);
    // The cap is filled by hand with attackers that belong to no squad; they count against it all
    // the same.
    for (int i = 0; i < WaveDefense::ATTACKER_CAP; ++i) t.b->add_force(FieldBattle::RED, Ground::project({600, 0}));
    t.d->start_wave();
    t.tick(4.0);
    EXPECT_EQ(t.attackers(), WaveDefense::ATTACKER_CAP) << "no squad while 108 attackers stand";
    EXPECT_TRUE(t.d->spawning);
    // One man down is enough to open the gate, since the waiting squad asks only whether the count
    // is below the cap.
    Trial::kill(t.b->troopers().front());
    t.tick(0.05);
    // 108 - 1 + 4 = 111. The cap is checked before a squad and not for each man, so the count may
    // pass it by up to three.
    EXPECT_EQ(t.attackers(), WaveDefense::ATTACKER_CAP - 1 + 4) << "one down: the next squad comes at once";

    // Wave 1 has two squads and the second is still to come. The field is cleared so that it is
    // not held back, and cleared again once it is out: a wave is beaten only when nothing is left
    // to spawn and no attacker stands.
    t.kill_attackers();
    for (int i = 0; i < 6000 && t.d->spawning; ++i) t.d->tick(1.0 / 60.0, true);
    t.kill_attackers();
    EXPECT_EQ(t.attackers(), 0);
    // Read after all the spawning, so that only the step that ends the wave lies between the two
    // readings of the purse.
    const int coins = t.d->coins;
    t.tick(1.0 / 60.0);
    EXPECT_FALSE(t.d->wave_active);
    EXPECT_EQ(t.d->coins, coins + 65);
    // The break is set in the same step that pays the 65 coins and is not yet counted down, so it
    // reads exactly 10.
    EXPECT_DOUBLE_EQ(t.d->phase_left, 10.0);
    EXPECT_EQ(*t.d->metrics(), "Передышка · 10 с  ·  " + std::to_string(coins + 65) +
                                   " монет\nКазарма 1000/1000  ·  Бойцы 0/10");
    // Twenty steps of half a second use up the break, and the next wave starts by itself.
    t.tick(10.0, 0.5);
    EXPECT_EQ(t.d->wave, 2);
}

// A round played twice from the same seed, bots and crews running: every fighter, crew and the purse
// end alike. The nests' guns draw their spread from the battle's own seeds.
TEST(WaveDefenseClock, TheSameRoundPlaysTheSameTwice) {
    struct Played {
        // Final state of the round as text; comparing two strings shows the first differing line
        // when the test fails.
        std::string record;
        std::string aimed;  // where every round of the nests was aimed, in firing order
        int rounds = 0;
    };
    auto play = [] {
        // Declared before the round, so it is destroyed after it: the guns' signal handlers hold a
        // reference to it.
        Played p;
        // Nothing is switched off: the bots, the crews, the physics and the wave clock all have to
        // take part in the comparison.
        Defense t(false);
        if (!t.d) return p;
        t.b->player()->set_global_position(Ground::project({-460.0f, 0.0f}));
        // Plenty for three nests and four soldiers. The purse is part of the record, so its income
        // is compared as well.
        t.d->coins = 10000;
        for (Vector2 at : {Vector2{100.0f, -172.0f}, Vector2{100.0f, 0.0f}, Vector2{100.0f, 172.0f}})
            EXPECT_EQ(t.d->purchase(0, Order::MG, at), Purchase::BOUGHT);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t.d->purchase(0, Order::SOLDIER), Purchase::BOUGHT);
        combat::GunEffects* fx = t.b->effects();
        for (battle::Defense* crew : t.b->crew_list())
            if (crew->machine_gun)
                crew->machine_gun->fired.connect([&p, fx] {
                    // Counted before the check below, so a shot that leaves no round in the list
                    // still shows up in the number.
                    ++p.rounds;
                    if (fx->get_rounds().empty()) return;
                    // The newest round is at the back, and its end point carries the spread the
                    // gun has just drawn.
                    const Vector2 end = fx->get_rounds().back()->ground_end;
                    char round[64];
                    // Nine significant digits tell any two floats apart, so equal text means equal
                    // values and not merely close ones.
                    std::snprintf(round, sizeof round, "(%.9g, %.9g) ", double(end.x), double(end.y));
                    p.aimed += round;
                });
        // start_wave() makes this wave 4: five squads and no barrage, so the nests have targets
        // early in the nine seconds.
        t.d->wave = 3;
        t.d->start_wave();
        t.seconds(9.0);
        char line[160];
        // The generator's state catches an extra or missing draw even when it has not yet changed
        // anything on the field.
        std::snprintf(line, sizeof line, "coins %d rng %llu\n", t.d->coins,
                      static_cast<unsigned long long>(t.d->rng.get_state()));
        p.record = line;
        for (combat::Runner* r : t.b->troopers()) {
            const Vector2 at = r->get_global_position();
            std::snprintf(line, sizeof line, "%s %d (%.9g, %.9g) %.9g\n", r->get_name().c_str(), r->team,
                          double(at.x), double(at.y), double(r->vitals.health()));
            p.record += line;
        }
        // The crews are recorded apart from the troopers, with the aim and the spread of their
        // guns; a crew without a machine gun writes zeros there.
        for (battle::Defense* crew : t.b->crew_list()) {
            const battle::MachineGun* gun = crew->machine_gun;
            std::snprintf(line, sizeof line, "%s %.9g %.9g %.9g\n", crew->get_name().c_str(),
                          double(crew->vitals.health()), gun ? double(gun->aim_angle) : 0.0,
                          gun ? double(gun->spread_side) : 0.0);
            p.record += line;
        }
        return p;
    };
    const Played first = play(), second = play();
    ASSERT_FALSE(first.record.empty());
    // Without a single shot the two lists of aim points would be empty and equal, and the test
    // would prove nothing about the spread.
    EXPECT_GT(first.rounds, 0) << "the nests fired";
    EXPECT_EQ(first.rounds, second.rounds);
    EXPECT_EQ(first.aimed, second.aimed);
    EXPECT_EQ(first.record, second.record);
}

TEST(WaveDefenseClock, TheBarracksFallingEndsTheRoundWithItsLine) {
    Defense t(false);
    ASSERT_NE(t.d, nullptr);
    battle::destructible_barracks* base = t.d->barracks();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->max_health, 1000);
    EXPECT_EQ(base->team, 0);
    // 125.4 s is shown as 2:05: two full minutes and five seconds, the fraction dropped. The two
    // steps below add too little to reach the next second.
    t.b->clock = 125.4;
    // Set directly and without start_wave(), so the result names wave 3 and not 4.
    t.d->wave = 3;
    // The damage equals the full health, so one hit brings the barracks down.
    base->receive_damage(1000);
    t.steps(2);
    ASSERT_TRUE(t.b->battle_finished());
    EXPECT_EQ(t.b->result_title()->get_text(), "Казарма уничтожена · волна 3 · 2:05");
    // The wave and the time are added to whatever cause is given, here the line for a lost squad.
    EXPECT_EQ(t.d->result_text("Отряд выбыл"), "Отряд выбыл · волна 3 · 2:05");
}

// ------------------------------------------------------------------------------------------------
// Purchases

TEST(WaveDefensePurchase, EveryFailingCheckChargesNothing) {
    // prepare brings about the one condition that must fail, then order and point are tried and
    // why is the expected answer. A point that is not finite gives NOT_NOW and not OUTSIDE, so it
    // is turned down before the build area is looked at.
    struct Case {
        const char* what;
        std::function<void(Defense&)> prepare;
        Order order;
        Vector2 point;
        Purchase why;
    };
    // A free place inside the build area. The rows that use it fail through what prepare does, not
    // through the place itself.
    const Vector2 spot{-100.0f, 200.0f};
    const std::vector<Case> cases = {
        {"a second rifle", [](Defense& t) { (void)t.d->purchase(0, Order::RIFLE_UP); }, Order::RIFLE_UP, {},
         Purchase::OWNED},
        {"a machine gun on a pistol", [](Defense&) {}, Order::MG_UP, {}, Purchase::RIFLE_FIRST},
        {"a second machine gun",
         [](Defense& t) {
             (void)t.d->purchase(0, Order::RIFLE_UP);
             (void)t.d->purchase(0, Order::MG_UP);
         },
         Order::MG_UP, {}, Purchase::OWNED},
        {"a second grenade", [](Defense& t) { (void)t.d->purchase(0, Order::GRENADE); }, Order::GRENADE, {},
         Purchase::OWNED},
        {"an eleventh defender",
         [](Defense& t) {
             // The limit is on defenders of every kind together: ten soldiers also shut out a
             // sniper.
             for (int i = 0; i < 10; ++i) EXPECT_EQ(t.d->purchase(0, Order::SOLDIER), Purchase::BOUGHT);
         },
         Order::SNIPER, {}, Purchase::TROOP_LIMIT},
        {"bags beside live bags", [&](Defense& t) { (void)t.d->purchase(0, Order::BAGS, spot); }, Order::BAGS,
         spot + Vector2{40.0f, 0.0f}, Purchase::TOO_CLOSE},
        {"a barrel over a fighter",
         [&](Defense& t) { t.b->player()->set_global_position(Ground::project(spot + Vector2{26.0f, 0.0f})); },
         Order::BARREL, spot, Purchase::OCCUPIED},
        {"wire past the build area", [](Defense&) {}, Order::WIRE, {100.0f, 360.0f}, Purchase::OUTSIDE},
        {"a mortar short of coins", [](Defense& t) { t.d->coins = 84; }, Order::MORTAR, spot, Purchase::COINS},
        {"an order from a fallen seat", [](Defense& t) { Trial::kill(t.b->player()); }, Order::SOLDIER, {},
         Purchase::NOT_A_PLAYER},
        {"a point that is not finite", [](Defense&) {}, Order::BAGS, {NAN, 0.0f}, Purchase::NOT_NOW},
        {"after the end", [](Defense& t) { t.b->finish("x"); }, Order::SOLDIER, {}, Purchase::NOT_NOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Defense t;
        ASSERT_NE(t.d, nullptr);
        // Set before prepare, so that coins are short only where a row lowers them; 84 is one coin
        // too few for the mortar.
        t.d->coins = 1000;
        // Out of the way of the tested places, so that only the barrel's row, which moves the
        // player to 26 units from the spot, finds a fighter there.
        t.b->player()->set_global_position(Ground::project({-450.0f, 0.0f}));
        c.prepare(t);
        // Read after prepare, which may buy something itself: the first rifle leaves 974 coins,
        // and the refused second one must leave them at 974.
        const int coins = t.d->coins;
        const size_t structures = t.d->structures.size(), defenders = t.d->defenders.size();
        const int kit = t.d->kits[0];
        EXPECT_EQ(t.d->purchase(0, c.order, c.point), c.why);
        EXPECT_EQ(t.d->coins, coins);
        EXPECT_EQ(t.d->structures.size(), structures);
        EXPECT_EQ(t.d->defenders.size(), defenders);
        EXPECT_EQ(t.d->kits[0], kit);
    }
    // The table uses seat 0 throughout. A solo round has no seat 3, and the answer is the same as
    // for a fallen player.
    Defense t;
    EXPECT_EQ(t.d->purchase(3, Order::SOLDIER), Purchase::NOT_A_PLAYER) << "no such seat";
}

TEST(WaveDefensePurchase, EachOrderCarriedOutAndCharged) {
    Defense t;
    ASSERT_NE(t.d, nullptr);
    t.d->coins = 1000;
    combat::Runner* me = t.b->player();
    EXPECT_EQ(me->weapon.campaign_weapon, "webley");
    EXPECT_FALSE(me->throws.medic) << "a pistol kit throws no medkits";
    EXPECT_FALSE(me->throws.grenade_unlocked);
    // The order matters: the machine gun is sold only to a player who already has the rifle.
    EXPECT_EQ(t.d->purchase(0, Order::RIFLE_UP), Purchase::BOUGHT);
    EXPECT_EQ(me->weapon.campaign_weapon, "enfield");
    EXPECT_EQ(t.d->purchase(0, Order::MG_UP), Purchase::BOUGHT);
    EXPECT_EQ(me->weapon.campaign_weapon, "lewis");
    EXPECT_EQ(t.d->purchase(0, Order::GRENADE), Purchase::BOUGHT);
    EXPECT_TRUE(me->throws.grenade_unlocked);
    // 26 for the rifle, 50 for the machine gun and 24 for the grenade leave 900.
    EXPECT_EQ(t.d->coins, 1000 - 26 - 50 - 24);

    struct Recruit {
        Order order;
        const char* weapon;
        bool throws;
    };
    // Of the four recruits only the medic comes with throws unlocked, though he carries the same
    // pistol as a new player.
    for (const Recruit& r : {Recruit{Order::SOLDIER, "enfield", false}, Recruit{Order::MEDIC, "webley", true},
                             Recruit{Order::SNIPER, "enfield_scoped", false}, Recruit{Order::GUNNER, "lewis", false}}) {
        const int coins = t.d->coins;
        ASSERT_EQ(t.d->purchase(0, r.order), Purchase::BOUGHT);
        EXPECT_EQ(t.d->coins, coins - WaveDefense::cost(r.order));
        combat::Runner* recruit = ObjectDB::get_as<combat::Runner>(t.d->defenders.back().fighter);
        ASSERT_NE(recruit, nullptr);
        EXPECT_EQ(recruit->team, 0);
        EXPECT_EQ(recruit->weapon.campaign_weapon, r.weapon);
        EXPECT_EQ(recruit->throws.grenade_unlocked, r.throws);
    }
    EXPECT_EQ(t.d->live_defender_count(), 4);

    struct Build {
        Order order;
        Vector2 at;
        const char* kind;
    };
    // The places lie far enough apart that none refuses the next. The class name shows which
    // object an order builds: the nest and the mortar are both crews, and the two widths of wire
    // share one class.
    for (const Build& s : {Build{Order::MG, {-300, -300}, "Defense"}, Build{Order::MORTAR, {-300, 300}, "Defense"},
                           Build{Order::BAGS, {-100, -300}, "SandbagCover"}, Build{Order::WIRE, {0, -150}, "barbed_wire"},
                           Build{Order::WIDE_WIRE, {0, 150}, "barbed_wire"},
                           Build{Order::BARREL, {100, -400}, "explosive_barrel"}}) {
        const int coins = t.d->coins;
        ASSERT_EQ(t.d->purchase(0, s.order, s.at), Purchase::BOUGHT) << WaveDefense::title(s.order);
        EXPECT_EQ(t.d->coins, coins - WaveDefense::cost(s.order));
        // The reference is into the vector and is used only until the next purchase, which may
        // move its elements.
        const WaveDefense::Structure& made = t.d->structures.back();
        auto* node = ObjectDB::get_as<Node2D>(made.node);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->get_class(), s.kind);
        EXPECT_EQ(made.point, s.at);
        // Wire stands centred on its footprint, as every other structure does.
        const Vector2 at = Ground::unproject(node->get_global_position());
        // Half a unit is allowed for the way through the projection and back.
        EXPECT_NEAR(at.x, s.at.x, 0.5f);
        EXPECT_NEAR(at.y, s.at.y, 0.5f);
    }
    // The nest and the mortar are the two crews; the four other structures have none.
    EXPECT_EQ(t.b->crew_list().size(), 2u);
    EXPECT_EQ(t.b->crew_list()[0]->team, 0);
}

TEST(WaveDefensePurchase, ADestroyedStructureFreesItsPlaceButStillCounts) {
    Defense t;
    ASSERT_NE(t.d, nullptr);
    t.d->coins = 10000;
    t.b->player()->set_global_position(Ground::project({-450.0f, 0.0f}));
    const Vector2 spot{-300.0f, -380.0f};
    ASSERT_EQ(t.d->purchase(0, Order::BARREL, spot), Purchase::BOUGHT);
    // build_check() gives the verdict without buying, so the barrel itself stays the only
    // structure here.
    EXPECT_EQ(t.d->build_check(Order::BARREL, spot), Purchase::TOO_CLOSE);
    auto* barrel = ObjectDB::get_as<battle::explosive_barrel>(t.d->structures[0].node);
    ASSERT_NE(barrel, nullptr);
    barrel->detonate();
    // The record is kept after the barrel is gone and is merely no longer live. That frees the
    // ground but leaves the count of structures as it was.
    EXPECT_FALSE(t.d->live(t.d->structures[0]));
    EXPECT_EQ(t.d->purchase(0, Order::BARREL, spot), Purchase::BOUGHT) << "the place is free again";
    // Up to 40 in all, the destroyed one included.
    for (int i = 2; i < WaveDefense::MAX_STRUCTURES; ++i)
        ASSERT_EQ(t.d->purchase(0, Order::BARREL, {-360.0f + 60.0f * float(i % 8), -300.0f + 80.0f * float(i / 8)}),
                  Purchase::BOUGHT)
            << i;
    // Two barrels were bought above, so the loop starts at 2 and adds 38. Its grid has eight
    // columns 60 apart and rows 80 apart; the first new barrel, at (-240, -300), is 100 units from
    // the spot.
    EXPECT_EQ(t.d->structures.size(), 40u);
    const int coins = t.d->coins;
    EXPECT_EQ(t.d->purchase(0, Order::BAGS, {100.0f, 380.0f}), Purchase::STRUCTURE_LIMIT);
    EXPECT_EQ(t.d->coins, coins);
    EXPECT_EQ(t.d->purchase(0, Order::SOLDIER), Purchase::BOUGHT) << "the limit is only for structures";
}

TEST(WaveDefensePosts, FewerBagsThanDefenders) {
    Defense t(false);
    ASSERT_NE(t.d, nullptr);
    // Only the battle's step is stopped, and still() is not called: the bots' goals are what this
    // test reads.
    t.b->set_physics_process(false);
    t.d->coins = 1000;
    const std::vector<Vector2> bags = {{-200, -200}, {-200, 0}, {-200, 200}};
    for (Vector2 at : bags) ASSERT_EQ(t.d->purchase(0, Order::BAGS, at), Purchase::BOUGHT);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(t.d->purchase(0, Order::SOLDIER), Purchase::BOUGHT);
    std::vector<Vector2> covers;
    // Built by the same sum and projection as the posts are expected to use, because the goals are
    // compared for exact equality.
    for (Vector2 at : bags) covers.push_back(Ground::project(at + WaveDefense::COVER_POST));
    // Finds the bot that drives a defender by comparing fighter ids, since the two lists need not
    // be in the same order.
    auto goal_of = [&](size_t i) -> battle::Bot* {
        for (auto& bot : t.b->bots->bots)
            if (bot->fighter == t.d->defenders[i].fighter) return bot.get();
        return nullptr;
    };
    std::vector<Vector2> taken;
    for (size_t i = 0; i < 3; ++i) {
        battle::Bot* bot = goal_of(i);
        ASSERT_NE(bot, nullptr);
        EXPECT_NE(std::find(covers.begin(), covers.end(), bot->goal), covers.end()) << "defender " << i << " at a bag";
        EXPECT_FLOAT_EQ(bot->goal_tolerance, 2.5f);
        taken.push_back(bot->goal);
    }
    // Equal goals have an equal x, so sorting by it brings a bag taken twice together for
    // adjacent_find.
    std::sort(taken.begin(), taken.end(), [](Vector2 a, Vector2 b) { return a.x < b.x; });
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end()) << "each bag once";
    // No crew stands: the other two take their places in the line before the barracks.
    for (size_t i = 3; i < 5; ++i) {
        battle::Bot* bot = goal_of(i);
        ASSERT_NE(bot, nullptr);
        // The place follows from the defender's index: number 3 stands (3 - 2) * 61 = 61 units to
        // one side of the middle and number 4 stands 122.
        const Vector2 line = WaveDefense::BASE + Vector2{174.0f, (float(i % 5) - 2.0f) * 61.0f};
        EXPECT_EQ(bot->goal, Ground::project(line)) << "defender " << i;
        // A place in the line is held loosely, within 12 units, while a post behind bags needs 2.5
        // for the cover to be of use.
        EXPECT_FLOAT_EQ(bot->goal_tolerance, 12.0f);
    }
    // A machine-gun nest gives two crew posts beside it.
    ASSERT_EQ(t.d->purchase(0, Order::MG, {-300, -380}), Purchase::BOUGHT);
    // No step has run since the purchase, so buying the nest has itself given out the posts anew.
    // The two from the line move up to the gun.
    for (size_t i = 3; i < 5; ++i) {
        battle::Bot* bot = goal_of(i);
        const Vector2 a = Ground::project(Vector2{-300, -380} + WaveDefense::GUN_POSTS[0]);
        const Vector2 b = Ground::project(Vector2{-300, -380} + WaveDefense::GUN_POSTS[1]);
        EXPECT_TRUE(bot->goal == a || bot->goal == b) << "defender " << i;
    }
    EXPECT_NE(goal_of(3)->goal, goal_of(4)->goal);
}

// ------------------------------------------------------------------------------------------------
// The shop

TEST(WaveDefenseShop, EachCardsReasonInItsOrder) {
    // In the rows kit 2 still lacks the rifle, kit 5 has it, and kit 0 has the machine gun, which
    // counts as owning the rifle too.
    struct Case {
        int order;
        int coins, kit;
        bool grenade;
        int soldiers, structures;
        std::string reason;
    };
    // Where two reasons apply, the rows fix which is shown. The limit of defenders and the missing
    // rifle come before the price, but the price comes before the limit of structures: order 4
    // with 10 coins and 40 structures is short of 55. Exactly enough coins is enough, as 26 for
    // order 10.
    const std::vector<Case> cases = {
        {0, 500, 2, false, 10, 0, "Лимит бойцов"},
        {3, 10, 2, false, 10, 0, "Лимит бойцов"},
        {3, 30, 2, false, 9, 0, "Не хватает 12"},
        {10, 500, 5, false, 0, 0, "Уже куплено"},
        {11, 500, 2, false, 0, 0, "Сначала винтовка"},
        {11, 10, 2, false, 0, 0, "Сначала винтовка"},
        {11, 500, 0, false, 0, 0, "Уже куплено"},
        {10, 500, 0, false, 0, 0, "Уже куплено"},
        {12, 500, 2, true, 0, 0, "Уже куплено"},
        {12, 23, 2, false, 0, 0, "Не хватает 1"},
        {6, 500, 2, false, 10, 40, "Лимит построек"},
        {4, 10, 2, false, 0, 40, "Не хватает 55"},
        {9, 16, 2, false, 10, 39, ""},
        {10, 26, 2, false, 0, 0, ""},
    };
    Defense t;
    ASSERT_NE(t.d, nullptr);
    Hud* h = t.b->hud();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(WaveDefense::TITLES[size_t(c.order)]) + " " + c.reason);
        EXPECT_EQ(Hud::shop_reason(c.order, c.coins, c.kit, c.grenade, c.soldiers, c.structures), c.reason);
        // The same values go through the cards, so the text and the disabled state are tied to the
        // reason checked just above.
        h->update_shop(c.coins, c.kit, c.grenade, c.soldiers, c.structures, true);
        Button* card = h->shop_buttons[size_t(c.order)];
        EXPECT_EQ(card->get_text(), std::string(WaveDefense::TITLES[size_t(c.order)]) + "\n" +
                                        std::to_string(WaveDefense::COSTS[size_t(c.order)]) + " монет" +
                                        (c.reason.empty() ? "" : " · " + c.reason));
        EXPECT_EQ(card->is_disabled(), !c.reason.empty());
    }
    // The last argument says whether the player can buy at all. When false it disables the toggle
    // and the cards, even one with no reason of its own, while the balance is still updated.
    h->update_shop(500, 2, false, 0, 0, false);
    EXPECT_TRUE(h->shop_toggle->is_disabled());
    EXPECT_TRUE(h->shop_buttons[0]->is_disabled()) << "nothing is bought while the player is down";
    EXPECT_EQ(h->shop_balance->get_text(), "Казна · 500 монет");
}

TEST(WaveDefenseShop, TabsShowTheirCardsAndTheLimitShowsOnEveryStructure) {
    Defense t(false);
    ASSERT_NE(t.d, nullptr);
    Hud* h = t.b->hud();
    EXPECT_FALSE(h->objective->is_visible());
    for (int tab = 0; tab < 3; ++tab) {
        h->set_shop_category(tab);
        // Both ends of a section are included, and each card is checked on each tab, so a card
        // left visible from the previous tab fails.
        for (int order = 0; order < Hud::SHOP_ORDERS; ++order)
            EXPECT_EQ(h->shop_buttons[size_t(order)]->is_visible(),
                      order >= Hud::SHOP_SECTIONS[size_t(tab)].first && order <= Hud::SHOP_SECTIONS[size_t(tab)].last)
                << tab << " " << order;
        for (int other = 0; other < 3; ++other) EXPECT_EQ(h->shop_tabs[size_t(other)]->is_pressed(), other == tab);
    }
    EXPECT_TRUE(h->shop_surface->is_in_group("mobile_ui_barrier"));
    // Forty structures stood this round: every structure card says so.
    t.d->coins = 10000;
    // The new records are empty and have no node behind them; the limit counts records, not
    // standing structures. The coins are raised first because a missing price would be shown
    // instead of the limit.
    t.d->structures.resize(40);
    t.b->update_hud();
    for (int order = 4; order <= 9; ++order) {
        EXPECT_TRUE(h->shop_buttons[size_t(order)]->is_disabled()) << order;
        EXPECT_NE(h->shop_buttons[size_t(order)]->get_text().find(" · Лимит построек"), std::string::npos);
    }
    // Soldiers have a limit of their own, so their card stays open.
    EXPECT_FALSE(h->shop_buttons[0]->is_disabled());
}

// ------------------------------------------------------------------------------------------------
// Placement

TEST(WaveDefensePlacement, ChoosingOrdersFromTheShop) {
    // The battle's step stays on, as the choices go through the battle and its HUD, but still()
    // keeps the bots out.
    Defense t(false);
    ASSERT_NE(t.d, nullptr);
    t.still();
    FieldBattle* b = t.b;
    Hud* h = b->hud();
    auto* touch = b->get_node_as<shell::MobileControls>("MobileControls");
    h->shop_toggle->set_pressed(true);
    ASSERT_TRUE(h->shop_open());
    // The same signal a card gives, so the test goes through the battle's own handler. build_order
    // is -1 when nothing is being placed.
    h->purchase_pressed.emit(int(Order::BAGS));
    EXPECT_EQ(b->build_order, int(Order::BAGS));
    EXPECT_TRUE(touch->placement_mode);
    EXPECT_FALSE(h->shop_open()) << "choosing a structure closes the shop";
    EXPECT_TRUE(h->build_hint->is_visible());
    EXPECT_EQ(h->build_hint->get_text(), "Мешки с песком · 12 монет\nУкажите место на поле");
    EXPECT_TRUE(h->cancel_button->is_visible());
    h->purchase_pressed.emit(int(Order::BAGS));
    EXPECT_EQ(b->build_order, -1) << "the same order again ends placement";
    EXPECT_FALSE(touch->placement_mode);
    EXPECT_FALSE(h->build_hint->is_visible());
    EXPECT_FALSE(h->cancel_button->is_visible());

    // Starts from a placement in progress, to show that an order which needs no place drops it and
    // does not wait for it to finish.
    h->purchase_pressed.emit(int(Order::WIRE));
    h->purchase_pressed.emit(int(Order::SOLDIER));
    EXPECT_EQ(b->build_order, -1) << "a soldier ends placement";
    EXPECT_EQ(t.d->defenders.size(), 1u) << "and is bought at once";
    // 18 for the soldier and nothing for the wire, which was chosen but never placed: the charge
    // falls on placing, not on choosing.
    EXPECT_EQ(t.d->coins, 105 - 18);

    h->purchase_pressed.emit(int(Order::MG));
    h->cancel_button->pressed.emit();
    EXPECT_EQ(b->build_order, -1);
    // Escape ends placement; with the shop open it closes the shop; neither leaves the trial.
    h->purchase_pressed.emit(int(Order::MG));
    t.key(Key::ESCAPE);
    EXPECT_EQ(b->build_order, -1);
    // Escape has one thing to close at a time, and it is tried once with a placement and once with
    // the shop.
    h->shop_toggle->set_pressed(true);
    t.key(Key::ESCAPE);
    EXPECT_FALSE(h->shop_open());
    EXPECT_EQ(t.battle(), b) << "still in the trial";
}

TEST(WaveDefensePlacement, ClicksPlaceOrKeepTheRedFootprint) {
    Defense t(false);
    ASSERT_NE(t.d, nullptr);
    t.still();
    FieldBattle* b = t.b;
    combat::Runner* me = b->player();
    int shots = 0;
    me->weapon_fired.connect([&] { ++shots; });
    b->select_defense_order(int(Order::BAGS));
    // Outside the build area: refused, placement goes on, red, and the hint says why.
    b->place_order(Ground::project({300.0f, 0.0f}));
    EXPECT_EQ(b->build_order, int(Order::BAGS));
    EXPECT_EQ(t.d->structures.size(), 0u);
    EXPECT_EQ(t.d->coins, 105);
    EXPECT_EQ(b->hud()->build_hint->get_text(), "Мешки с песком · Вне зоны постройки");
    t.steps(2);
    EXPECT_FALSE(b->build_valid);
    // A fire press on a free spot places there and fires nothing.
    const Vector2 spot = Ground::project({-100.0f, 100.0f});
    Viewport* view = b->get_viewport();
    // The aim is kept as a point on the screen, so the world position goes through the canvas
    // transform first.
    view->set_meta(combat::TouchAim::AIM_KEY, Variant(view->get_canvas_transform().xform(spot)));
    t.game.tree().push_input(InputEventAction::make("fire", true));
    // One step lies between press and release, so that the press is seen as held; the ten after
    // the release would show a shot fired late.
    t.steps(1);
    t.game.tree().push_input(InputEventAction::make("fire", false));
    t.steps(10);
    EXPECT_EQ(b->build_order, -1);
    ASSERT_EQ(t.d->structures.size(), 1u);
    // The structure stands at the snapped point, which need not be the one aimed at.
    EXPECT_EQ(t.d->structures[0].point, WaveDefense::snap(spot));
    EXPECT_EQ(t.d->coins, 105 - 12);
    EXPECT_EQ(shots, 0) << "the press never fires";

    // Falling ends placement.
    b->select_defense_order(int(Order::BARREL));
    // A new order is under way when the player falls, so the check below shows that the fall
    // cancels it and not an earlier placement.
    Trial::kill(me);
    t.steps(2);
    EXPECT_EQ(b->build_order, -1);
    EXPECT_TRUE(b->hud()->shop_toggle->is_disabled());
}

TEST(WaveDefensePlacement, ATouchPlacesWhereTheFingerLiftsAndNeverFires) {
    Defense t(false);
    ASSERT_NE(t.d, nullptr);
    t.still();
    FieldBattle* b = t.b;
    auto* touch = b->get_node_as<shell::MobileControls>("MobileControls");
    // Turns the touch controls on although the test has no touch device; the steps after it let
    // them take effect before a finger comes down.
    touch->force_enabled = true;
    t.steps(2);
    int shots = 0;
    b->player()->weapon_fired.connect([&] { ++shots; });
    b->select_defense_order(int(Order::BARREL));
    ASSERT_TRUE(touch->placement_mode);
    const Vector2 spot = Ground::project({-60.0f, -200.0f});
    // Worked out after those steps, since the canvas transform follows the camera and a position
    // taken earlier could be stale.
    const Vector2 screen = b->get_viewport()->get_canvas_transform().xform(spot);
    // The finger goes down and lifts at the same point, with no step between them.
    touch->touch_down(0, screen);
    touch->touch_up(0, screen, false);
    t.steps(10);
    ASSERT_EQ(t.d->structures.size(), 1u);
    EXPECT_EQ(t.d->structures[0].order, Order::BARREL);
    EXPECT_EQ(t.d->structures[0].point, WaveDefense::snap(spot));
    EXPECT_FALSE(touch->placement_mode);
    EXPECT_EQ(shots, 0);
}

}  // namespace

namespace {

TEST(WaveDefenseShop, OnAPhoneThePanelKeepsInsideTheSafeArea) {
    // A landscape phone whose right edge loses 100 pixels to a cut-out.
    trials_test::TrialSetup setup;
    // Runs on the game before the round is started, so the HUD already finds the phone's device
    // when it is built.
    setup.prepare = [](Game& g) {
        shell::PlatformButtons::Device device;
        device.os = OsKind::ANDROID;
        // 1180 of the 1280 pixels of width are usable, all of the loss on the right.
        device.safe_area = [] { return std::optional<Rect2>(Rect2(0, 0, 1180, 720)); };
        g.set_service(std::make_unique<shell::PlatformButtons::Device>(device));
    };
    Trial t(std::move(setup));
    t.start(Rules::DEFENSE, 0);
    ASSERT_NE(t.battle(), nullptr);
    Hud* h = t.battle()->hud();
    EXPECT_EQ(h->leave, nullptr) << "a phone leaves by its own corner button";
    h->shop_toggle->set_pressed(true);
    // The panel's rectangle is read only after two steps, once the layout has settled.
    t.steps(2);
    const Rect2 panel = h->shop_surface->get_global_rect();
    // Its place is 402 wide and 16 inside the safe edge; then it shrinks to its cards.
    EXPECT_NEAR(panel.position.x, 1180.0f - 16.0f - 402.0f, 1.0f);
    // The left edge is fixed at 762 and the right one may fall short of 1164 once the panel has
    // shrunk, so this is only an upper limit, with half a pixel for rounding.
    EXPECT_LE(panel.end().x, 1180.0f - 16.0f + 0.5f);
    EXPECT_NEAR(panel.position.y, 72.0f, 1.0f);
}

}  // namespace
