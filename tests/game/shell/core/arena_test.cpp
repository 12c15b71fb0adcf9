/*
 * Checks that the arena projection and its inverse agree, first on points worked out by hand and
 * then on a random sample.
 */
#include "game/shell/core/arena.h"

#include <gtest/gtest.h>

#include "engine/core/random_number_generator.h"

using namespace qrv;
using qrv::shell::Arena;

TEST(Arena, ProjectionFixesTheOriginAndTiltsTheAxes) {
    EXPECT_EQ(Arena::to_world(Arena::ORIGIN), Arena::ORIGIN);
    EXPECT_EQ(Arena::to_world(Arena::ORIGIN + Vector2{100, 0}), Arena::ORIGIN + Vector2(100, -50));
    EXPECT_EQ(Arena::to_world(Arena::ORIGIN + Vector2{0, 100}), Arena::ORIGIN + Vector2(100, 50));
    RandomNumberGenerator rng;
    // The fixed seed gives the same 200 points on each run, so a failure can be repeated.
    rng.set_seed(7);
    for (int i = 0; i < 200; ++i) {
        Vector2 p{rng.randf_range(-3000.0f, 3000.0f), rng.randf_range(-3000.0f, 3000.0f)};
        Vector2 back = Arena::to_layout(Arena::to_world(p));
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
}
