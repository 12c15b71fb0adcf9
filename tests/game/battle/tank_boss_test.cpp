/*
 * Drives a tank boss through its attack cycle, its salvo geometry and its handling of hits, in a
 * small battle world with one target. The cycle tests advance the world by set spans of time and
 * then read the tank's public state, so each expectation depends on the runs before it. Rounds are
 * counted through the gun's signal, while shells and smoke are read from the world's effects. The
 * landing pattern needs no world, since it comes from a static function.
 */
#include "game/battle/tank_boss.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/battle/machine_gun.h"
#include "game/combat/arc_shot.h"
#include "game/combat/battle_world.h"

using namespace combat_test;
using qrv::battle::MachineGun;
using qrv::battle::tank_boss;
using Phase = tank_boss::AttackPhase;

namespace {

// The world owns both nodes, and the raw pointers stay good as long as `w` does. The hero is made
// first because the tank is configured with him as its target.
struct TankRange {
    BattleWorld w;
    tank_boss* tank = nullptr;
    Soldier* hero = nullptr;
    int rounds = 0;

    explicit TankRange(Vector2 hero_at) {
        hero = w.soldier(hero_at);
        // Enough health to outlast every burst and salvo of a run. Even a float near a million
        // resolves steps of 0.0625, so a one-point hit still shows as a loss.
        hero->health = 1.0e6f;
        hero->max_health = 1.0e6f;
        auto made = tank_boss::make();
        made->set_position({600, 300});
        // add_child takes ownership, so `made` is empty afterwards and the returned pointer is the
        // one to use.
        tank = w.battle->add_child(std::move(made));
        tank->configure(hero, w.effects);
        // A fixed seed repeats the gun's random draws from run to run, which the exact timings and
        // counts below rely on.
        tank->machine_gun->random().set_seed(3);
        // The handler holds `this`, so a TankRange must stay where it was built: a copy or move
        // would leave the count going to the old object.
        tank->machine_gun->fired.connect([this] { ++rounds; });
    }
    // Runs the battle for `seconds`, physics steps included.
    void run(float seconds) { w.frames(int(std::lround(seconds * 60.0f))); }
};

}  // namespace

TEST(TankBossCycle, BurstThenSalvoThenPauseAgain) {
    TankRange r({200, 300});  // 400 px left, in sight of the hull gun
    EXPECT_FLOAT_EQ(r.tank->machine_gun->reach, 534.0f);
    // The clock of this test: 1.7 s is still charging, 1.9 s is the wind-up, by 3.97 s the burst
    // is over, and by 4.92 s the shells are in the air.
    r.run(1.7f);
    EXPECT_EQ(r.tank->machine_gun->burst_left, 0);
    EXPECT_FALSE(r.tank->next_attack_is_salvo);
    float charging = r.tank->attack_progress;
    r.run(0.2f);  // winding up: the bar keeps rising toward the first round
    EXPECT_EQ(r.tank->machine_gun->burst_left, 12);
    EXPECT_GT(r.tank->attack_progress, charging);
    // Twelve rounds have eleven gaps of 0.12 s, so the burst takes 1.32 s after the rest of the
    // wind-up; 0.05 s is margin. The run is 2.07 s, or 124 frames.
    r.run(0.7f + 11 * 0.12f + 0.05f);
    EXPECT_EQ(r.rounds, 12);
    EXPECT_EQ(r.tank->attack_phase, Phase::CANNONS);
    EXPECT_TRUE(r.tank->next_attack_is_salvo);
    EXPECT_TRUE(r.w.effects->get_shells().empty());
    r.run(0.95f);
    ASSERT_EQ(r.tank->attack_phase, Phase::SHELLS_IN_FLIGHT);
    EXPECT_EQ(r.w.effects->get_shells().size(), 4u);
    // A shared pointer of the test's own. The tank lets go of its pointer once the last shell is
    // down, which is checked after the next run.
    std::shared_ptr<qrv::combat::ArcShot> last = r.tank->last_shell;
    ASSERT_TRUE(last);
    EXPECT_GT(r.tank->recoil.x, 0.0f);  // kicked back, away from the target on the left
    r.run(last->flight_time + 0.05f);
    EXPECT_EQ(r.tank->attack_phase, Phase::MACHINE_GUN);
    EXPECT_FALSE(r.tank->last_shell);
    EXPECT_GT(r.tank->machine_gun->fire_delay, 0.6f);  // the 0.9 s pause, just begun
    EXPECT_LE(r.tank->machine_gun->fire_delay, 0.9f);
    EXPECT_LT(r.hero->health, 1.0e6f);  // rounds and shells found him
}

TEST(TankBossCycle, TargetBeyondTheGunIsOnlyShelled) {
    TankRange r({600 - 700, 300});  // farther than 534 + 24 but within 880
    r.run(6.0f);
    EXPECT_EQ(r.rounds, 0);
    // At an arbitrary moment the tank may be between salvos, so either shells in the air or a
    // return to the machine-gun phase will do as proof that it goes on.
    EXPECT_GE(r.w.effects->get_shells().size() + (r.tank->attack_phase == Phase::MACHINE_GUN ? 1u : 0u), 1u);
    int salvos = 0;
    Phase before = r.tank->attack_phase;
    for (int i = 0; i < 60 * 12; ++i) {
        r.w.frames(1);
        // Counts the change into the phase, not the frames spent in it, so a salvo that flies for
        // many frames counts once. Stepping one frame at a time keeps a short phase from slipping
        // by between two looks.
        if (before != Phase::SHELLS_IN_FLIGHT && r.tank->attack_phase == Phase::SHELLS_IN_FLIGHT) ++salvos;
        before = r.tank->attack_phase;
    }
    EXPECT_GE(salvos, 3);
    EXPECT_EQ(r.rounds, 0);
}

TEST(TankBossCycle, HiddenTargetKeepsTheSalvoBarFull) {
    TankRange r({200, 300});
    // A low wall on the line from the near cannon's ground point; the hull gun above sees over it.
    r.w.wall({450, 300}, {10, 10});
    // Adds up to 5.39 s. With a clear line the salvo is already in flight at 4.92 s, as the first
    // test shows, so an empty sky here means the shot is being held back.
    r.run(1.75f + 0.82f + 11 * 0.12f + 0.9f + 0.6f);
    EXPECT_EQ(r.rounds, 12);
    // The salvo is neither skipped nor swapped for another burst: the tank stays in this phase,
    // loaded and with a full bar.
    EXPECT_EQ(r.tank->attack_phase, Phase::CANNONS);
    EXPECT_TRUE(r.tank->cannon_ready);
    EXPECT_FLOAT_EQ(r.tank->attack_progress, 1.0f);
    EXPECT_TRUE(r.tank->next_attack_is_salvo);
    EXPECT_TRUE(r.w.effects->get_shells().empty());
}

TEST(TankBossSalvo, LandingPattern) {
    const Vector2 scale = qrv::combat::GunEffects::SHELL_SCALE;
    struct Case {
        Vector2 from, landing;
    };
    // Fire to the left, straight down and on a slant, so a pattern that is right along one axis
    // alone fails.
    for (Case c : {Case{{600, 300}, {200, 300}}, Case{{600, 300}, {600, 600}}, Case{{0, 0}, {300, -200}}}) {
        auto p = tank_boss::salvo_landings(c.from, c.landing);
        EXPECT_EQ(p[0], c.landing);
        // Both points are divided by the scale before the direction is taken, because the
        // pattern's right angles and its 78 units hold in that space, not in world pixels. For the
        // first case the aim is (-1, 0), which puts the fourth landing at x = -78 from the first.
        Vector2 aim = ((c.landing - c.from) / scale).normalized();
        auto shell_space = [&](Vector2 q) { return (q - c.landing) / scale; };
        EXPECT_NEAR(shell_space(p[1]).length(), 78.0f, 1e-3);
        EXPECT_NEAR(shell_space(p[1]).dot(aim), 0.0f, 1e-3);  // across the line of fire
        EXPECT_NEAR((shell_space(p[1]) + shell_space(p[2])).length(), 0.0f, 1e-3);  // either side
        EXPECT_NEAR(shell_space(p[3]).dot(aim), 78.0f, 1e-3);  // beyond, along the line
    }
    // A target on the tank itself still gives four finite landings.
    for (Vector2 q : tank_boss::salvo_landings({5, 5}, {5, 5})) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(TankBossHits, AttackedOnceRoundingDestructionAndCapture) {
    TankRange r({200, 300});
    int attacked = 0, defeated = 0;
    r.tank->attacked.connect([&] { ++attacked; });
    r.tank->defeated.connect([&] { ++defeated; });
    struct Band {
        float damage;
        int taken;
    };
    // Grenade bands arrive as reals: rounded to the nearest point, halves up, at least 1.
    for (Band b : {Band{0.0f, 1}, Band{0.3f, 1}, Band{2.5f, 3}, Band{12.8f, 13}, Band{NAN, 0}, Band{-4.0f, 0}}) {
        // Read anew for each band because the losses add up: 1 + 1 + 3 + 13 = 18 by the end. Zero
        // damage still costs a point, but a negative value or NaN costs nothing.
        int before = r.tank->vitals.health();
        r.tank->receive_hit(b.damage);
        EXPECT_EQ(before - r.tank->vitals.health(), b.taken) << b.damage;
    }
    // Four of the hits above took health, yet the signal came once.
    EXPECT_EQ(attacked, 1);
    EXPECT_TRUE(r.tank->under_attack);
    r.tank->receive_hit(500.0f);
    EXPECT_TRUE(r.tank->vitals.downed());
    EXPECT_EQ(defeated, 1);
    // A hit on the wreck must not announce the defeat a second time.
    r.tank->receive_hit(5.0f);
    EXPECT_EQ(defeated, 1);
    EXPECT_EQ(r.tank->machine_gun->burst_left, 0);
    size_t smoke = r.w.effects->get_smoke().size();
    r.run(1.0f);
    EXPECT_GE(r.w.effects->get_smoke().size(), smoke + 2);  // it burns
    // With no layer left, collision queries by mask no longer find the wreck as something to shoot
    // at.
    EXPECT_EQ(r.tank->aim_target->get_collision_layer(), 0u);

    TankRange arena({200, 300});
    // As a capture objective the tank takes no damage, reports no attack and does not fire. The 4
    // s run below is longer than the 3.97 s in which an ordinary tank finishes its first burst.
    arena.tank->capture_objective = true;
    int arena_attacked = 0;
    arena.tank->attacked.connect([&] { ++arena_attacked; });
    arena.tank->receive_hit(40.0f);
    EXPECT_EQ(arena.tank->vitals.health(), 100);
    EXPECT_EQ(arena_attacked, 0);
    arena.run(4.0f);
    EXPECT_TRUE(arena.w.effects->get_shells().empty());
    EXPECT_EQ(arena.rounds, 0);
}
