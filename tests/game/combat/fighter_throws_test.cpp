/*
 * Follows a throw from its start through a single release to the end of its recovery, and checks
 * the cooldown that runs alongside. The clip and the cooldown have separate clocks: advance moves
 * one and cool the other, so a caller has to drive both.
 */
#include "game/combat/fighter_throws.h"

#include <gtest/gtest.h>

#include "game/rig/battle_throw.h"

using qrv::Vector2;
using qrv::combat::FighterThrows;
using qrv::rig::BattleThrow;

TEST(FighterThrows, AThrowReleasesOnceEndsAtRecoveryAndStartsItsCooldown) {
    for (bool medic : {false, true}) {
        SCOPED_TRACE(medic ? "medic" : "grenadier");
        FighterThrows t;
        t.medic = medic;
        EXPECT_FLOAT_EQ(t.item_cooldown(), medic ? 6.0f : 3.0f);
        ASSERT_TRUE(t.ready());
        t.start({400, 300}, -1.0f, 0.5f);
        EXPECT_TRUE(t.running());
        EXPECT_EQ(t.throw_underfoot, medic);
        EXPECT_EQ(t.throw_facing, -1.0f);
        EXPECT_EQ(t.throw_target, Vector2(400, 300));
        // The cooldown starts with the throw and not with the release.
        EXPECT_FLOAT_EQ(t.grenade_cooldown, t.item_cooldown());
        EXPECT_FALSE(t.ready());

        int releases = 0;
        int steps = 0;
        while (t.running() && steps < 600) {
            // A true result adds 1, which counts the releases; the 600-step limit, 10 s, ends the
            // loop should the throw not finish.
            releases += t.advance(1.0 / 60.0);
            t.cool(1.0f / 60.0f);
            ++steps;
        }
        EXPECT_EQ(releases, 1);
        EXPECT_FALSE(t.running());
        // The clip runs 1.7 times faster than real time up to its recovery end.
        EXPECT_NEAR(steps / 60.0, BattleThrow::recovery_time(medic) / BattleThrow::ANIMATION_SPEED, 1.0 / 60.0);
        EXPECT_FALSE(t.advance(1.0)) << "no throw, no release";
    }
}

TEST(FighterThrows, CooldownStaysInItsBoundsAndCountsAsOverNearItsEnd) {
    FighterThrows t;
    t.start({}, 1.0f, -1.0f);
    t.cool(3.0f - 0.0000005f);
    EXPECT_TRUE(t.ready()) << "0.0000005 s left counts as over";
    EXPECT_FLOAT_EQ(t.cooldown_left(), 0.0f);
    t.cool(10.0f);
    EXPECT_FLOAT_EQ(t.grenade_cooldown, 0.0f);
    t.grenade_cooldown = 50.0f;  // more than a throw ever waits
    // Even a step of 0 pulls the cooldown back into its range, here from 50 to the 3 s of a
    // non-medic.
    t.cool(0.0f);
    EXPECT_FLOAT_EQ(t.grenade_cooldown, 3.0f);

    t.throw_held = true;
    t.start({}, 1.0f, -1.0f);
    t.cancel();
    EXPECT_FALSE(t.running());
    EXPECT_FALSE(t.throw_held);
    EXPECT_FALSE(t.ready()) << "a cancelled throw keeps its cooldown";
    t.reset();
    EXPECT_TRUE(t.ready());
}
