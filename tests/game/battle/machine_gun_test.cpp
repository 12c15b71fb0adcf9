/*
 * Steps a machine gun by hand in a small battle world and checks its cycle of picking a target,
 * winding up, firing a burst and reloading. GunRange builds the world and counts rounds through
 * the fired signal; a test then places soldiers, ticks the gun and reads its fields. Time passes
 * in whole steps of 1/60 s, and burst_left tells the phases apart: it is full from the first tick
 * of a wind-up and 0 during the reload.
 */
#include "game/battle/machine_gun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/combat/battle_world.h"

using namespace combat_test;
using qrv::battle::MachineGun;

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr float PI = std::numbers::pi_v<float>;

// The fired handler captures this, so a GunRange must stay where it was built: a copy or move
// would leave the handler counting in the old object. The gun itself belongs to the battle node.
struct GunRange {
    BattleWorld w;
    MachineGun* gun = nullptr;
    int rounds = 0;

    GunRange() {
        gun = w.battle->make_child<MachineGun>();
        gun->set_position({600, 300});
        gun->effects = w.effects;
        gun->random().set_seed(7);
        gun->fired.connect([this] { ++rounds; });
        w.frames(1);
    }
    // Ticks the gun for `seconds` in physics steps.
    void run(float seconds) {
        // Rounds to the nearest whole step, as truncating could lose a step to float error. A span
        // need not be exact: 0.04 s is 2.4 steps and runs 2.
        for (int i = 0, n = int(std::lround(seconds / STEP)); i < n; ++i) gun->tick(STEP);
    }
};

}  // namespace

TEST(MachineGunBurst, WarningThenTwelveRoundsThenReload) {
    GunRange r;
    Soldier* target = r.w.soldier({400, 300});
    r.gun->tick(STEP);
    ASSERT_EQ(r.gun->burst_left, 12);
    EXPECT_EQ(r.gun->warning_target, target->get_instance_id());
    EXPECT_NEAR(r.gun->aim_angle, PI, 1e-5);
    EXPECT_FLOAT_EQ(r.gun->facing, -1.0f);
    EXPECT_NEAR(r.gun->zone_origin.x, 576.0f, 1e-3);  // the apex 24 px out along the aim
    // The cone lights from the apex outward through the wind-up.
    float before = r.gun->warning_progress();
    r.run(0.4f);
    float middle = r.gun->warning_progress();
    EXPECT_LT(before, middle);
    EXPECT_GT(middle, 0.3f);
    EXPECT_LT(middle, 0.7f);
    r.run(0.4f);
    EXPECT_EQ(r.rounds, 0);  // 0.8 s in
    r.run(0.04f);  // the first round at 0.82 s
    EXPECT_EQ(r.rounds, 1);
    EXPECT_FLOAT_EQ(r.gun->warning_progress(), 1.0f);
    EXPECT_FALSE(r.gun->warning_target.is_valid());
    // The twelfth round falls 11 gaps of 0.12 s, that is 1.32 s, after the first. This run of 1.27
    // s stops between the eleventh round at 1.20 s and the twelfth.
    r.run(11 * 0.12f - 0.05f);
    EXPECT_EQ(r.rounds, 11);
    r.run(0.1f);
    EXPECT_EQ(r.rounds, 12);
    EXPECT_EQ(r.gun->burst_left, 0);
    EXPECT_GT(r.gun->fire_delay, 2.45f - 0.1f);  // reloading since the last round
    EXPECT_LE(r.gun->fire_delay, 2.45f);
    EXPECT_FALSE(r.w.effects->get_rounds().empty());
    r.run(2.3f);
    EXPECT_EQ(r.gun->burst_left, 0);  // still reloading
    r.run(0.15f);
    EXPECT_EQ(r.gun->burst_left, 12);  // the next wind-up
}

TEST(MachineGunBurst, TheNextWindUpStartsOnTheStepTheReloadRunsOut) {
    for (float reload : {2.45f, 1.7f}) {
        SCOPED_TRACE(reload);
        GunRange r;
        r.w.soldier({400, 300});
        r.gun->reload_seconds = reload;
        r.gun->tick(STEP);
        while (r.gun->burst_left > 0) r.gun->tick(STEP);
        int steps = 0;
        // The limit of 1000 keeps a gun that never reloads from hanging the test. The counts
        // expected below are 147 steps for 2.45 s and 102 for 1.7 s.
        while (r.gun->burst_left == 0 && steps < 1000) {
            r.gun->tick(STEP);
            ++steps;
        }
        // Float residue of the step must not cost one more.
        EXPECT_EQ(steps, int(std::lround(reload / STEP)));
    }
}

TEST(MachineGunBurst, SpreadWidensAndAlternatesAcrossTheBurst) {
    GunRange r;
    r.w.soldier({400, 300});
    r.run(0.85f + 11 * 0.12f + 0.05f);
    ASSERT_EQ(r.rounds, 12);
    const auto& rounds = r.w.effects->get_rounds();
    ASSERT_GE(rounds.size(), 2u);
    std::vector<float> offsets;
    for (const auto& round : rounds) {
        Vector2 d = round->ground_end - round->ground_origin;
        // The aim sits at PI, where an angle can jump to -PI, so a plain difference may come out
        // near 2 PI. The remainder folds it back: -3.10 - 3.14 = -6.24 becomes about 0.04.
        offsets.push_back(std::remainder(d.angle() - PI, 2.0f * PI));
    }
    // The last round lies 0.67–0.97 of the half angle out, the first within 0.07.
    float first = offsets.front(), last = offsets.back();
    // The effects may hold fewer than twelve rounds by now, and then the front entry is not the
    // first one fired.
    if (rounds.size() == 12u) { EXPECT_LE(std::fabs(first), 0.07f * MachineGun::HALF_ANGLE + 1e-4f); }
    EXPECT_GE(std::fabs(last), 0.67f * MachineGun::HALF_ANGLE - 1e-4f);
    EXPECT_LE(std::fabs(last), 0.97f * MachineGun::HALF_ANGLE + 1e-4f);
    for (size_t i = 1; i < offsets.size(); ++i) {
        // So close to the axis the sign says nothing, so such pairs are left out. Neighbours on
        // opposite sides give a negative product.
        if (std::fabs(offsets[i]) > 1e-3f && std::fabs(offsets[i - 1]) > 1e-3f) {
            EXPECT_LT(offsets[i] * offsets[i - 1], 0.0f) << "round " << i;
        }
    }
}

TEST(MachineGunSearch, WhoIsPicked) {
    struct Case {
        const char* what;
        int gun_team;
        int target_team;
        Vector2 target;
        bool wall;
        bool fixed;
        bool picked;
    };
    // The two rows on reach bracket the limit: 278 px from the gun's centre is still picked and
    // 280 px is not.
    const Case cases[] = {
        {"a target in reach", -1, -1, {400, 300}, false, false, true},
        {"no side picks any side", -1, 0, {400, 300}, false, false, true},
        {"own side skipped", 0, 0, {400, 300}, false, false, false},
        {"other side picked", 0, 1, {400, 300}, false, false, true},
        {"beyond offset plus reach", -1, -1, {600 - 280, 300}, false, false, false},
        {"just within offset plus reach", -1, -1, {600 - 278, 300}, false, false, true},
        {"hidden behind a wall", -1, -1, {400, 300}, true, false, false},
        {"outside a fixed sector", -1, -1, {600, 100}, false, true, false},
        {"inside a fixed sector", -1, -1, {420, 320}, false, true, true},
    };
    for (const Case& c : cases) {
        GunRange r;
        r.gun->team = c.gun_team;
        r.gun->fixed_sector = c.fixed;
        Soldier* s = r.w.soldier(c.target);
        s->team = c.target_team;
        if (c.wall) r.w.wall({500, 300}, {10, 80});
        r.w.frames(1);
        r.gun->tick(STEP);
        // A gun that found no one keeps burst_left at 0, so a full burst after a single tick means
        // a target was picked.
        EXPECT_EQ(r.gun->burst_left == r.gun->burst_size, c.picked) << c.what;
        if (c.fixed) {
            EXPECT_FLOAT_EQ(r.gun->aim_angle, PI) << c.what;  // a fixed sector never turns
        }
    }
}

TEST(MachineGunSearch, NearestVisibleWinsAndDownedAreSkipped) {
    GunRange r;
    Soldier* near = r.w.soldier({550, 300});
    Soldier* far = r.w.soldier({380, 300});
    near->downed = true;
    r.gun->tick(STEP);
    EXPECT_EQ(r.gun->warning_target, far->get_instance_id());
}

TEST(MachineGunCone, TurnsSlowlyAndKeepsFacingWhenVertical) {
    GunRange r;
    Soldier* target = r.w.soldier({400, 300});
    r.gun->tick(STEP);
    target->set_position({600, 100});  // straight up: the cone turns at 0.4 rad/s
    r.run(0.5f);
    // Half a second at 0.4 rad/s turns the cone 0.2 rad. It is added because the short way from PI
    // to straight up, at 3 PI / 2, runs through larger angles.
    EXPECT_NEAR(r.gun->aim_angle, PI + 0.2f, 0.02f);
    r.gun->set_zone_angle(-PI / 2.0f);
    EXPECT_FLOAT_EQ(r.gun->facing, -1.0f);  // almost vertical keeps the old facing
    r.gun->set_zone_angle(0.0f);
    EXPECT_FLOAT_EQ(r.gun->facing, 1.0f);
    r.gun->cancel();
    EXPECT_EQ(r.gun->burst_left, 0);
    EXPECT_FLOAT_EQ(r.gun->warning_progress(), 0.0f);
}

TEST(MachineGunCone, TargetOnTheGunGivesNoNaN) {
    GunRange r;
    r.w.soldier({600, 300});
    r.gun->tick(STEP);
    ASSERT_EQ(r.gun->burst_left, 12);
    EXPECT_TRUE(std::isfinite(r.gun->aim_angle));
    EXPECT_TRUE(std::isfinite(r.gun->zone_origin.x));
}

TEST(MachineGunCone, LineWidthsUnderMirroredAndCollapsedScales) {
    // The width is divided by the size of the scale, so 2 / |-2| = 1. A scale of zero or NaN gives
    // 0, which keeps infinity and NaN out of the drawing.
    EXPECT_FLOAT_EQ(MachineGun::screen_width(2.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(MachineGun::screen_width(2.0f, -2.0f), 1.0f);  // mirrored
    EXPECT_FLOAT_EQ(MachineGun::screen_width(2.0f, 0.0f), 0.0f);  // collapsed: nothing drawn
    EXPECT_FLOAT_EQ(MachineGun::screen_width(2.0f, NAN), 0.0f);
    GunRange r;
    r.w.soldier({400, 300});
    r.gun->set_scale({0.0f, 1.0f});
    r.gun->tick(STEP);
    r.w.frames(2);  // drawing a collapsed gun must not fail
}

TEST(MachineGunRow, PeerRowIsCheckedAndClamped) {
    GunRange r;
    // The count is clamped to 0..12, so 99 becomes 12 and -4 becomes 0, while a number that is not
    // finite refuses the row: burst_left then stays 0 and does not become 5.
    EXPECT_TRUE(r.gun->apply_row(99, 0.3f, 0.0f, {10, 20}));
    EXPECT_EQ(r.gun->burst_left, 12);
    EXPECT_FLOAT_EQ(r.gun->facing, 1.0f);
    EXPECT_TRUE(r.gun->apply_row(-4, 0.3f, 0.0f, {10, 20}));
    EXPECT_EQ(r.gun->burst_left, 0);
    EXPECT_FALSE(r.gun->apply_row(5, NAN, 0.0f, {10, 20}));
    EXPECT_FALSE(r.gun->apply_row(5, 0.1f, INFINITY, {10, 20}));
    EXPECT_EQ(r.gun->burst_left, 0);
}
