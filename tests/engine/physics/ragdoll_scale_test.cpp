// The death ragdoll at its real size (capsules of 1.6 to 4.5 px, 0.05 to 0.14 m at the engine's scale):
// it falls onto the floor without passing through it or the walls, its joints stay within their limits and
// together, and it comes to rest, still, well before a downed fighter respawns (5 s). Other scales were tried
// and behave no better: what broke limits was Box2D's time-of-impact pass, which the engine replaces, and
// too few solver passes for a light boot under the whole leg.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ragdoll_fixture.h"

namespace qrv {
namespace {

using test::RagdollRig;

constexpr double STEP = 1.0 / 60.0;
constexpr int STEPS = 300;          // 5 s
constexpr float REST_SPEED = 1.0f;  // px/s at the fastest point of any capsule

struct FallCase {
    std::string name;
    RagdollRig::Limits limits;
    float motion_scale;
    float facing;
    float push_factor;  // 1: the rig art's push; more: a lab drag's fling
    friend void PrintTo(const FallCase& c, std::ostream* os) { *os << c.name; }
};

class RagdollFall : public testing::TestWithParam<FallCase> {};

TEST_P(RagdollFall, LandsWithinLimitsAndComesToRest) {
    const FallCase& c = GetParam();
    PhysicsWorld2D world;
    RagdollRig rig(world, c.motion_scale, c.facing, c.limits, c.push_factor);
    for (const auto& pin : rig.pins)
        ASSERT_TRUE(pin.joint->is_active());
    ASSERT_LE(rig.lowest_point(), RagdollRig::FLOOR_Y + 0.01f) << "lifted clear of the floor";

    float peak_excess = 0.0f, peak_gap = 0.0f, peak_speed = 0.0f;
    int rest_step = -1;
    for (int i = 0; i < STEPS; ++i) {
        rig.enforce_limits(STEP);
        world.step(STEP);
        // Never through the floor or a wall: a contact gives a fraction of a pixel at most.
        ASSERT_LE(rig.lowest_point(), RagdollRig::FLOOR_Y + 1.0f) << "step " << i;
        ASSERT_GE(rig.leftmost_point(), -1.0f) << "step " << i;
        ASSERT_LE(rig.rightmost_point(), RagdollRig::AREA_W + 1.0f) << "step " << i;
        for (const auto& pin : rig.pins) {
            peak_excess = std::max(peak_excess, rig.limit_excess(pin));
            peak_gap = std::max(peak_gap, rig.pin_gap(pin));
        }
        peak_speed = std::max(peak_speed, rig.fastest_speed());
        // The trunk and legs lie on the floor; an arm left hanging free may still swing down.
        if (rig.fastest_speed(false) > REST_SPEED)
            rest_step = -1;
        else if (rest_step < 0)
            rest_step = i;
    }
    // A landing may push a joint a little past its limit for a step or two; it is pulled back after.
    EXPECT_LT(peak_excess, 0.2f);
    EXPECT_LT(peak_gap, 1.0f);
    EXPECT_GT(peak_speed, 20.0f) << "it did fall";
    ASSERT_GE(rest_step, 0) << "still moving after 5 s";
    EXPECT_LT(rest_step * STEP, 4.0);
    EXPECT_LT(rig.fastest_speed(), 20.0f) << "a hanging arm swings out";

    // At rest: on the floor, inside the limits, pins closed, and no jitter for another second.
    EXPECT_GT(rig.lowest_point(), RagdollRig::FLOOR_Y - 0.6f);
    std::vector<Transform2D> rest;
    for (const auto& b : rig.bodies)
        rest.push_back(b.get_global_transform());
    for (int i = 0; i < 60; ++i) {
        rig.enforce_limits(STEP);
        world.step(STEP);
    }
    for (int j = 0; j < RagdollRig::COUNT; ++j) {
        if (RagdollRig::is_arm(j)) continue;
        Transform2D now = rig.body(j).get_global_transform();
        EXPECT_LT(now.origin.distance_to(rest[size_t(j)].origin), 0.05f) << "body " << j;
        EXPECT_LT(std::fabs(now.get_rotation() - rest[size_t(j)].get_rotation()), 0.005f) << "body " << j;
    }
    for (const auto& pin : rig.pins) {
        EXPECT_LT(rig.limit_excess(pin), 0.01f) << "joint " << pin.child;
        EXPECT_LT(rig.pin_gap(pin), 0.2f) << "joint " << pin.child;
    }
}

using L = RagdollRig::Limits;
INSTANTIATE_TEST_SUITE_P(
    Falls, RagdollFall,
    testing::Values(FallCase{"death_pin_limits", L::PINS, 0.24f, 1.0f, 1.0f},
                    FallCase{"death_step_limits_facing_left", L::PINS_AND_STEP_IMPULSES, 0.24f, -1.0f, 1.0f},
                    FallCase{"lab_pin_limits_facing_left", L::PINS, 1.0f, -1.0f, 1.0f},
                    FallCase{"lab_step_limits", L::PINS_AND_STEP_IMPULSES, 1.0f, 1.0f, 1.0f},
                    FallCase{"lab_flung_pin_limits", L::PINS, 1.0f, 1.0f, 4.0f},
                    FallCase{"lab_flung_step_limits", L::PINS_AND_STEP_IMPULSES, 1.0f, -1.0f, 4.0f}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qrv
