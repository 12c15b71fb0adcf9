/*
 * Checks the small movement state of a fighter: which side it faces, how far its stride has run
 * and how long a trip still holds it.
 */
#include "game/combat/fighter_movement.h"

#include <gtest/gtest.h>

#include <cmath>

using qrv::combat::FighterMovement;

TEST(FighterMovement, FacingIsASideAndTheStrideStaysInItsCycle) {
    FighterMovement m;
    for (auto [x, side] : {std::pair{5.0f, 1.0f}, {-0.2f, -1.0f}, {0.0f, 1.0f}, {-300.0f, -1.0f}}) {
        m.face(x);
        EXPECT_EQ(m.facing, side) << x;
    }
    m.advance_stride(10.0f, 0.09f);
    EXPECT_FLOAT_EQ(m.stride, 0.9f);
    m.advance_stride(30.0f, 0.09f);  // 3.6: past the cycle
    // 0.9 + 30 * 0.09 = 3.6, and taking off a cycle of 3 leaves 0.6.
    EXPECT_NEAR(m.stride, 0.6f, 1e-5f);
    m.advance_stride(INFINITY, 0.09f);
    EXPECT_EQ(m.stride, 0.0f) << "a step of no finite length leaves the cycle at its start";
}

TEST(FighterMovement, ATripFreezesForItsTimeAndRespawnClearsIt) {
    FighterMovement m;
    EXPECT_FALSE(m.stumble(0.1f));
    m.stumble_left = 0.25f;
    EXPECT_TRUE(m.stumble(0.1f));
    EXPECT_TRUE(m.stumble(0.1f));
    // About 0.05 s is left here; the step that uses it up still counts as frozen, and the
    // remainder stops at 0.
    EXPECT_TRUE(m.stumble(0.1f));
    EXPECT_EQ(m.stumble_left, 0.0f);
    EXPECT_FALSE(m.stumble(0.1f));
    m.stumble_left = 2.0f;
    m.stride = 2.5f;
    m.reset(-1.0f);
    EXPECT_EQ(m.facing, -1.0f);
    EXPECT_EQ(m.stride, 0.0f);
    EXPECT_EQ(m.stumble_left, 0.0f);
}
