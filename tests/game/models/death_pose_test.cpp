/*
 * Checks how DeathPose lays a soldier down, from its tables of keyed angles to the body at rest on
 * the ground. A fall is picked by variant, 0 to 2, and phase, 0 standing to 1 lying, and
 * pose_death writes it both into the soldier's skeleton and into the actor's height. The tests
 * therefore sample the ready stance and put the actor back at the origin before each fall, then
 * read the result through model_pose, lowest_contact and the actor's position.
 */
#include "game/models/death_pose.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render3d/node3d.h"
#include "engine/render3d/skeleton3d.h"
#include "game/models/model_fixture.h"  // IWYU pragma: keep

namespace qrv::models {
namespace {

class DeathPoseTest : public test::ModelSoldierTest {
  protected:
    live_soldier* stand() {
        live_soldier* art = make();
        EXPECT_TRUE(art->is_ready());
        art->actor->set_position({});
        art->sample_pose("rifle_ready", 0.0);
        return art;
    }
};

TEST(DeathPoseCurve, KeysAtTheirPhases) {
    const DeathPose::Keys& keys = DeathPose::HIP_ANGLES[0];
    for (int k = 0; k <= 6; ++k) {
        // The seven keys lie evenly over the phase, so key k sits at k/6: key 3 at 0.5, key 6 at
        // 1.
        const Vector3 v = DeathPose::fall_key(keys, k / 6.0);
        EXPECT_LT((v - keys[size_t(k)]).length(), 1e-4f) << k;
    }
    // Backward and forward falls pitch the hips to opposite sides half way.
    EXPECT_LT(DeathPose::fall_key(DeathPose::HIP_ANGLES[0], 0.5).x, -20.0f);
    EXPECT_GT(DeathPose::fall_key(DeathPose::HIP_ANGLES[1], 0.5).x, 20.0f);
    EXPECT_NEAR(DeathPose::fall_key(DeathPose::HIP_ANGLES[2], 1.0).z, -94.0f, 1e-4f);
}

TEST_F(DeathPoseTest, PhaseZeroKeepsTheStandingPose) {
    live_soldier* art = stand();
    DeathPose fall(*art);
    ASSERT_TRUE(fall.is_ready());
    // Taken once, before a fall has touched the skeleton; all three variants are held against it.
    std::vector<Vector3> before;
    for (int b = 0; b < art->skeleton->get_bone_count(); ++b) before.push_back(fall.model_pose(b).origin);
    for (int variant = 0; variant < 3; ++variant) {
        art->sample_pose("rifle_ready", 0.0);
        art->actor->set_position({});
        fall.pose_death(variant, 0.0);
        for (int b = 0; b < art->skeleton->get_bone_count(); ++b)
            EXPECT_LT((fall.model_pose(b).origin - before[size_t(b)]).length(), 0.003f)
                << variant << " " << art->skeleton->get_bone_name(b);
        EXPECT_EQ(art->actor->get_position(), Vector3()) << variant;
    }
}

TEST_F(DeathPoseTest, PhaseOneSettlesFeetAndHands) {
    live_soldier* art = stand();
    DeathPose fall(*art);
    for (int variant = 0; variant < 3; ++variant) {
        art->sample_pose("rifle_ready", 0.0);
        art->actor->set_position({});
        fall.pose_death(variant, 1.0);
        for (size_t side = 0; side < 2; ++side) {
            const Vector3 ankle = fall.model_pose(fall.legs[side].end).origin;
            EXPECT_LT((ankle - DeathPose::ANKLE_SETTLE[size_t(variant)][side]).length(), 0.01f)
                << "variant " << variant << " side " << side;
            const Vector3 wrist = fall.model_pose(fall.arms[side].end).origin;
            const Vector3 rest = DeathPose::WRIST_REST[size_t(variant)][side];
            const Vector3 shoulder = fall.model_pose(fall.arms[side].upper).origin;
            // Turning joints keeps the bones' lengths, so upper arm plus forearm, measured in the
            // fallen pose, is the arm's full reach. The wrist is held to its resting point only
            // where that lies more than 0.01 inside the reach, since an arm can't meet a farther
            // one.
            const float reach = (fall.model_pose(fall.arms[side].middle).origin - shoulder).length() +
                                (wrist - fall.model_pose(fall.arms[side].middle).origin).length();
            if ((rest - shoulder).length() < reach - 0.01f) {
                EXPECT_LT((wrist - rest).length(), 0.01f) << "variant " << variant << " side " << side;
            }
        }
        // Lying down: no contact sphere below the ground.
        EXPECT_GT(fall.lowest_contact(), -1e-3) << variant;
        for (int b = 0; b < art->skeleton->get_bone_count(); ++b)
            ASSERT_TRUE(fall.model_pose(b).origin.is_finite()) << variant;
    }
}

TEST_F(DeathPoseTest, GroundLiftIsPartialEarlyAndFullLater) {
    live_soldier* art = stand();
    DeathPose fall(*art);
    struct Case {
        double phase;
        // 0 marks a phase whose share the loop works out itself.
        double share;  // smoothstep(0.08, 0.55, phase)
    };
    int sunk = 0;
    for (const Case c : {Case{0.3, 0.0}, {0.55, 1.0}, {0.8, 1.0}}) {
        for (int variant = 0; variant < 3; ++variant) {
            art->sample_pose("rifle_ready", 0.0);
            art->actor->set_position({});
            fall.pose_death(variant, c.phase);
            // The lift is read first and then taken off, so that depth tells how far the unlifted
            // body sinks.
            const double lift = art->actor->get_position().y;
            art->actor->set_position({});
            const double depth = -fall.lowest_contact();
            if (depth <= 0) {
                EXPECT_EQ(lift, 0.0);
                continue;
            }
            ++sunk;
            // At phase 0.3 t is 0.22 / 0.47, about 0.468, and the share is 0.219 * 2.064, about
            // 0.45: a little under half the depth is made up.
            const double t = std::clamp((c.phase - 0.08) / 0.47, 0.0, 1.0);
            const double share = c.share > 0 ? c.share : t * t * (3 - 2 * t);
            EXPECT_NEAR(lift, depth * share, 1e-4) << variant << " @" << c.phase;
            if (c.phase < 0.55) {
                EXPECT_LT(lift, depth);
            }
        }
    }
    // A pose that doesn't sink skips the share check, so at least four of the nine have to sink
    // for the test to show much.
    EXPECT_GT(sunk, 3) << "the falls should sink some body part below the ground";
}

TEST_F(DeathPoseTest, LimbSolverStretchesAndSurvivesDegenerateReach) {
    live_soldier* art = stand();
    DeathPose fall(*art);
    const DeathPose::Limb arm = fall.arms[0];
    const Vector3 u = fall.model_pose(arm.upper).origin;
    const float l1 = (fall.model_pose(arm.middle).origin - u).length();
    const float l2 = (fall.model_pose(arm.end).origin - fall.model_pose(arm.middle).origin).length();
    // About 3.74 from the shoulder, out of the arm's reach, so the arm can only stretch towards
    // it.
    const Vector3 far = u + Vector3{3, -1, 2};
    fall.solve_limb(arm.upper, arm.middle, arm.end, far, {1, 0, 0}, 1.0);
    const Vector3 tip = fall.model_pose(arm.end).origin;
    // The expected length stops 0.001 short of a fully straight arm.
    EXPECT_NEAR((tip - u).length(), l1 + l2 - 0.001f, 1e-3f);
    EXPECT_LT(((tip - u).normalized() - (far - u).normalized()).length(), 1e-3f);

    // A target on the shoulder, a zero pole and non-finite inputs leave the limb as it is.
    std::vector<Vector3> before;
    // Recorded after the stretch: the next three calls have to leave the stretched arm alone, and
    // one comparison covers them together.
    for (int b : {arm.upper, arm.middle, arm.end}) before.push_back(fall.model_pose(b).origin);
    fall.solve_limb(arm.upper, arm.middle, arm.end, u, {0, 0, 0}, 1.0);
    fall.solve_limb(arm.upper, arm.middle, arm.end, {NAN, 0, 0}, {1, 0, 0}, 1.0);
    fall.solve_limb(arm.upper, arm.middle, arm.end, far, {1, 0, 0}, NAN);
    size_t i = 0;
    for (int b : {arm.upper, arm.middle, arm.end})
        EXPECT_LT((fall.model_pose(b).origin - before[i++]).length(), 1e-5f);
    // A zero-length bone: the limb of a bone onto itself is left alone.
    fall.solve_limb(arm.upper, arm.upper, arm.end, far, {1, 0, 0}, 1.0);
    for (int b = 0; b < art->skeleton->get_bone_count(); ++b) EXPECT_TRUE(fall.model_pose(b).origin.is_finite());
}

}  // namespace
}  // namespace qrv::models
