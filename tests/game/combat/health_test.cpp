/*
 * Checks the health part on its own, without a world: hits, heals, revival and state copied from a
 * peer are applied to a Health object, and its return values and bounds are compared. Hits and
 * heals report what they did, so a refused one is told apart by its result as well as by the
 * unchanged health.
 */
#include "game/combat/health.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using qrv::combat::Health;
using Hit = Health::Hit;

namespace {

// One row: the hits are applied in order to a new Health, results holds the outcome of each one,
// and left and downed describe the state after the last.
struct HitCase {
    const char* name;
    float full;
    float default_hit;
    std::vector<float> hits;
    std::vector<Hit> results;
    float left;
    bool downed;
};

}  // namespace

TEST(HealthPart, HitsTakeTheirDamageTheDefaultForZeroAndDownOnce) {
    const float NaN = std::nanf("");
    const std::vector<HitCase> cases = {
        {"plain hits", 100, 5, {10, 2.5f}, {Hit::WOUNDED, Hit::WOUNDED}, 87.5f, false},
        {"zero is the default hit", 100, 5, {0, 0}, {Hit::WOUNDED, Hit::WOUNDED}, 90, false},
        {"a rifleman's default", 3, 1, {0, 0, 0}, {Hit::WOUNDED, Hit::WOUNDED, Hit::DOWNED}, 0, true},
        {"bad damage takes nothing", 100, 5, {-1, NaN, INFINITY}, {Hit::IGNORED, Hit::IGNORED, Hit::IGNORED}, 100,
         false},
        {"overkill stops at 0", 7.5f, 1, {40}, {Hit::DOWNED}, 0, true},
        {"exactly to 0 downs", 10, 1, {4, 6}, {Hit::WOUNDED, Hit::DOWNED}, 0, true},
        {"a downed receiver takes no more", 5, 1, {5, 3, 0}, {Hit::DOWNED, Hit::IGNORED, Hit::IGNORED}, 0, true},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Health h(c.full, c.default_hit);
        std::vector<Hit> results;
        // Every hit is applied even after a DOWNED, so a row can show that later ones are IGNORED
        // and that DOWNED comes once.
        for (float d : c.hits) results.push_back(h.take(d));
        EXPECT_EQ(results, c.results);
        EXPECT_FLOAT_EQ(h.health(), c.left);
        EXPECT_EQ(h.downed(), c.downed);
        EXPECT_FLOAT_EQ(h.max_health(), c.full);
    }
}

TEST(HealthPart, InvulnerableIgnoresHitsButNotHeals) {
    Health h(100, 5);
    ASSERT_EQ(h.take(30), Hit::WOUNDED);
    h.invulnerable = true;
    EXPECT_EQ(h.take(500), Hit::IGNORED);
    // Invulnerability is tested on a zero too: it must not turn into the default hit of 5.
    EXPECT_EQ(h.take(0), Hit::IGNORED);
    EXPECT_FLOAT_EQ(h.health(), 70);
    EXPECT_TRUE(h.heal(10));
    EXPECT_FLOAT_EQ(h.health(), 80);
}

TEST(HealthPart, HealsUpToFullAndNeverTheFallen) {
    struct HealCase {
        const char* name;
        float wound;  // taken first
        float amount;
        bool healed;
        float after;
    };
    const float NaN = std::nanf("");
    for (const HealCase& c : std::vector<HealCase>{
             {"part of the wound", 40, 25, true, 85},
             {"more than the wound stops at full", 40, 70, true, 100},
             {"at full nothing is healed", 0, 25, false, 100},
             {"no positive amount", 40, 0, false, 60},
             {"negative", 40, -5, false, 60},
             {"not a number", 40, NaN, false, 60},
             {"downed", 100, 50, false, 0},
         }) {
        SCOPED_TRACE(c.name);
        Health h(100, 5);
        // The guard matters: take(0) would deal the default hit of 5, and the row that starts at
        // full health would have something to heal.
        if (c.wound > 0) (void)h.take(c.wound);
        EXPECT_EQ(h.heal(c.amount), c.healed);
        EXPECT_FLOAT_EQ(h.health(), c.after);
    }
}

TEST(HealthPart, ReviveSizesAndReplicaStateKeepTheBounds) {
    Health h(100, 5);
    ASSERT_EQ(h.take(100), Hit::DOWNED);
    h.revive();
    EXPECT_FALSE(h.downed());
    EXPECT_FLOAT_EQ(h.health(), 100);
    EXPECT_EQ(h.take(0), Hit::WOUNDED) << "a revived receiver takes hits again";

    // The hit before left 95, and the new maximum brings health to 110, not 105: setting it
    // refills the receiver.
    h.set_max_health(110);
    EXPECT_FLOAT_EQ(h.health(), 110);
    EXPECT_FLOAT_EQ(h.max_health(), 110);
    for (float bad : {0.0f, -4.0f, std::nanf(""), INFINITY}) h.set_max_health(bad);
    EXPECT_FLOAT_EQ(h.max_health(), 110);

    // A peer's row: clamped to the bounds, a non-number ignored, downed taken as it is.
    h.set_health(500);
    EXPECT_FLOAT_EQ(h.health(), 110);
    h.set_health(-3);
    EXPECT_FLOAT_EQ(h.health(), 0);
    h.set_health(std::nanf(""));
    EXPECT_FLOAT_EQ(h.health(), 0);
    // The flag is set directly and alone blocks both hits and heals.
    h.set_downed(true);
    EXPECT_EQ(h.take(10), Hit::IGNORED);
    EXPECT_FALSE(h.heal(10));

    // A full health that is no amount becomes 1, so fractions stay defined.
    Health odd(std::nanf(""), -2);
    EXPECT_FLOAT_EQ(odd.max_health(), 1);
    // A default hit of -2 is no amount either and is replaced by 1.
    EXPECT_FLOAT_EQ(odd.default_hit(), 1);
    EXPECT_FLOAT_EQ(odd.fraction(), 1);
}
