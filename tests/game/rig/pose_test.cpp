// Posing a real rig: clips sampled onto its bones, stances held by its hands, arms reaching.
#include <gtest/gtest.h>

#include <cmath>

#include "game/rig/arm_pose.h"
#include "game/rig/clips.h"
#include "game/rig/manual.h"
#include "game/rig/rig.h"
#include "game/rig/rig_fixtures.h"
#include "game/rig/stances.h"

using namespace qrv;
using namespace qrv::rig;

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;

// Axes and origin are compared separately, so a difference in rotation, scale or skew shows as
// well as one in position.
bool same_frame(const Transform2D& a, const Transform2D& b, float eps = 1e-4f) {
    return fixtures::near(a.x, b.x, eps) && fixtures::near(a.y, b.y, eps) &&
           fixtures::near(a.origin, b.origin, eps);
}

}  // namespace

// Expected values are worked out by hand from linear blending between the keys on either side of
// the sample time.
TEST(ClipsSample, IdleAndRunNumbersOnTheBones) {
    auto rig = fixtures::rig_of();
    RigClip idle =
        Clips::clip(*rig, 1.2, true,
                    {ClipKey{}, ClipKey::at(0.6, {0, -0.7f}, {{SPINE, -3}, {HEAD, 3}, {WEAPON, 2}}),
                     ClipKey::at(1.2, {}, {})});
    // 0.3 lies halfway between the keys at 0 and 0.6, so each offset is half applied: root 0 to
    // -0.7 gives -0.35, spine 0 to -3 gives -1.5, weapon 0 to 2 gives 1. The thigh is in no key
    // and stays at its rest offset.
    Clips::sample_pose(*rig, idle, 0.3);
    EXPECT_TRUE(fixtures::near(rig->joint(ROOT)->get_position(), Vector2(0, -0.35f), 1e-5f));
    EXPECT_NEAR(rig->joint(SPINE)->get_rotation_degrees(), -1.5f, 1e-4f);
    EXPECT_NEAR(rig->joint(WEAPON)->get_rotation_degrees(), 1.0f, 1e-4f);
    EXPECT_EQ(rig->joint(THIGH)->get_position(), rig->joint(THIGH)->rest_offset());

    // ARM is given only at 0, 0.32 and 0.64. It swings from 6 to -6 over the first 0.32, so 0.08
    // is a quarter of the way, 6 - 12 / 4 = 3, and 0.16 is the middle, 0. First and last keys
    // agree, so the loop closes without a jump.
    RigClip run = Clips::clip(
        *rig, 0.64, true,
        {ClipKey::at(0, {0, -2}, {{SPINE, 9}, {ARM, 6}}), ClipKey::at(0.16, {0, -5}, {{SPINE, 12}}),
         ClipKey::at(0.32, {0, -2}, {{SPINE, 9}, {ARM, -6}}), ClipKey::at(0.48, {0, -5}, {{SPINE, 12}}),
         ClipKey::at(0.64, {0, -2}, {{SPINE, 9}, {ARM, 6}})});
    struct Case {
        double time;
        float arm;
    } cases[] = {{0, 6}, {0.08, 3}, {0.16, 0}, {0.32, -6}, {0.64, 6}};
    for (const Case& c : cases) {
        Clips::sample_pose(*rig, run, c.time);
        EXPECT_NEAR(rig->joint(ARM)->get_rotation_degrees(), c.arm, 1e-4f) << c.time;
    }
}

TEST(ClipsSample, ResetsToRestAndSkipsEmptyTracks) {
    auto rig = fixtures::rig_of();
    RigClip clip =
        Clips::clip(*rig, 1, false, {ClipKey::at(0, {}, {{HEAD, 10}}), ClipKey::at(0.5, {}, {{HEAD, 20}})});
    // With no keys left on either track, nothing in the clip drives the spine's angle or position.
    clip.tracks[size_t(Clips::rotation_track(SPINE))].keys.clear();
    clip.tracks[size_t(Clips::position_track(SPINE))].keys.clear();
    // The spine is put far off its rest first, scale included, so a sampler that merely skipped
    // the empty tracks and left the joint as it was would fail the comparison below.
    rig->joint(SPINE)->set_rotation_degrees(33);
    rig->joint(SPINE)->set_scale({2, 2});
    rig->joint(SPINE)->set_position({9, 9});
    Clips::sample_pose(*rig, clip, 0.9);  // past the last key of a clip that does not loop
    EXPECT_EQ(rig->joint(SPINE)->get_transform(), rig->joint(SPINE)->get_rest());
    EXPECT_NEAR(rig->joint(HEAD)->get_rotation_degrees(), 20.0f, 1e-4f);
    // A value of another kind on a track is skipped.
    clip.tracks[size_t(Clips::position_track(HEAD))].keys[1].value = Variant("left");
    // Both keys get the wrong kind because the sample at 0.25 falls between them, at 0 and 0.5.
    // The head must then show its rest offset.
    clip.tracks[size_t(Clips::position_track(HEAD))].keys[0].value = Variant("left");
    Clips::sample_pose(*rig, clip, 0.25);
    EXPECT_EQ(rig->joint(HEAD)->get_position(), rig->joint(HEAD)->rest_offset());
}

TEST(StancesOnTheRig, SampledStanceHoldsTheRifleInBothHands) {
    auto rig = fixtures::rig_of();
    for (const WorldStance* stance : {&Stances::AIM, &Stances::KNEEL, &Stances::PRONE}) {
        RigClip clip = Clips::clip(*rig, 0.5, false, {Stances::frame(*rig, 0.5, *stance)});
        Clips::sample_pose(*rig, clip, 0.5);
        Transform2D weapon = rig->rig_transform(WEAPON);
        // Each wrist is a point in its forearm's own space and each anchor a point in the
        // weapon's. Carrying both into rig space lets them be compared, and they must meet for the
        // hand to be on the rifle.
        EXPECT_TRUE(fixtures::near(rig->rig_transform(FOREARM).xform(Stances::TRIGGER_WRIST),
                                   weapon.xform(Manual::rifle_anchor("grip"))));
        EXPECT_TRUE(fixtures::near(rig->rig_transform(REAR_FOREARM).xform(Stances::SUPPORT_WRIST),
                                   weapon.xform(Manual::rifle_anchor("support"))));
        // Stance points are measured from a different origin than the rig's, so the root pivot is
        // subtracted to bring them into rig space.
        EXPECT_TRUE(fixtures::near(weapon.origin, stance->points[WEAPON] - Manual::PIVOTS[ROOT]));
    }
}

// Every test starts from the aim stance. The helpers read the live joints in world space, so their
// results change after each reach.
class ArmReach : public ::testing::Test {
  protected:
    void SetUp() override {
        rig = fixtures::rig_of();
        rig->set_position({40, 60});  // a placed rig: world and rig space differ
        Clips::sample_pose(*rig, Clips::clip(*rig, 1, false, {Stances::frame(*rig, 0, Stances::AIM)}), 0);
    }
    Vector2 hand() const { return rig->joint(FOREARM)->get_global_transform().xform(Stances::TRIGGER_WRIST); }
    Vector2 shoulder() const { return rig->joint(ARM)->get_global_transform().origin; }
    Vector2 elbow() const { return rig->joint(FOREARM)->get_global_transform().origin; }
    std::unique_ptr<Rig> rig;
};

TEST_F(ArmReach, CapturedHandLeavesTheArmAsItIs) {
    Transform2D upper = rig->joint(ARM)->get_global_transform(),
                lower = rig->joint(FOREARM)->get_global_transform();
    ArmPose arm(rig->joint(ARM), rig->joint(FOREARM), Stances::TRIGGER_WRIST);
    EXPECT_TRUE(same_frame(arm.upper, upper));
    EXPECT_TRUE(fixtures::near(arm.upper_segment, lower.origin - upper.origin));
    // The target is where the hand already is, so solving must reproduce the captured pose; a
    // drift here would make an arm twitch the moment it is taken over.
    arm.reach(hand());
    EXPECT_EQ(rig->joint(ARM)->get_global_transform(), upper);
    EXPECT_EQ(rig->joint(FOREARM)->get_global_transform(), lower);
}

TEST_F(ArmReach, HandArrivesNearFarAndOnTheShoulder) {
    ArmPose arm(rig->joint(ARM), rig->joint(FOREARM), Stances::TRIGGER_WRIST);
    const float upper_length = arm.upper_segment.length();
    const float arm_length = upper_length + arm.lower_segment.length();
    // These are taken before the first reach, since later calls move the hand and elbow. The
    // shoulder is the pivot and serves as the fixed point throughout.
    const Vector2 start_hand = hand(), start_elbow = elbow(), s = shoulder();
    const Vector2 out = (start_hand - s).normalized();
    // The sign tells on which side of the shoulder-to-target line the elbow lies; divided by the
    // line's length, the value is the elbow's distance from it.
    auto side = [&](Vector2 target, Vector2 e) { return (target - s).cross(e - s); };

    // Twice as far as the arm is long: all but straight, the forearm stretched onto the target.
    Vector2 far = s + out * (2.0f * arm_length);
    // With upper length U and forearm length F the target is 2U + 2F away. The upper arm keeps U,
    // so the forearm has to span about U + 2F, which is why its scale must exceed 1.
    arm.reach(far);
    EXPECT_TRUE(fixtures::near(hand(), far, 1e-3f));
    EXPECT_NEAR((elbow() - s).length(), upper_length, 1e-3f);
    // The 0.001 margin keeps the elbow a fraction of a pixel off the line, on its captured side.
    const float off_line = side(far, elbow()) / (far - s).length();
    EXPECT_GT(off_line * float(arm.bend), 0.0f);
    EXPECT_LT(std::fabs(off_line), 0.5f);
    EXPECT_GT(rig->joint(FOREARM)->get_global_transform().get_scale().x, 1.0f);

    // Between the captured elbow and hand: the forearm shrinks, the elbow keeps its side.
    Vector2 mid = start_elbow.lerp(start_hand, 0.5f);
    arm.reach(mid);
    EXPECT_TRUE(fixtures::near(hand(), mid, 1e-3f));
    EXPECT_LT(rig->joint(FOREARM)->get_global_transform().get_scale().x, 1.0f);
    // Both sides are taken against the same line, so the product is negative only if the elbow
    // flipped over; zero allows an elbow exactly on the line.
    EXPECT_GE(side(mid, elbow()) * side(mid, start_elbow), 0.0f);

    // On the shoulder pivot itself: the numbers stay finite.
    arm.reach(s);
    // The distance to the target is zero here, so there is no direction to normalize, and an
    // unguarded division would spread NaN through both joints.
    EXPECT_TRUE(rig->joint(ARM)->get_global_transform().is_finite());
    EXPECT_TRUE(rig->joint(FOREARM)->get_global_transform().is_finite());
}

TEST_F(ArmReach, RestoreAfterReachesIsExact) {
    Transform2D upper_local = rig->joint(REAR_ARM)->get_transform();
    Transform2D lower_local = rig->joint(REAR_FOREARM)->get_transform();
    ArmPose arm(rig->joint(REAR_ARM), rig->joint(REAR_FOREARM), Stances::SUPPORT_WRIST);
    // The reaches follow one another with no restore between, so any error that built up from one
    // to the next would show in the local transforms.
    for (Vector2 t : {Vector2(90, 30), Vector2(50, 50), Vector2(-10, 80)})
        arm.reach(t);
    arm.restore();
    EXPECT_EQ(rig->joint(REAR_ARM)->get_transform(), upper_local);
    EXPECT_EQ(rig->joint(REAR_FOREARM)->get_transform(), lower_local);
    // An arm whose rig is gone does nothing.
    rig.reset();
    // The arm outlives the joints it was built from. No expectation follows; the test passes if
    // neither call touches the destroyed rig.
    arm.reach({1, 1});
    arm.restore();
}
