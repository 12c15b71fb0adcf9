#include "game/rig/stances.h"

#include <gtest/gtest.h>

#include "game/rig/manual.h"
#include "game/rig/rig_fixtures.h"

using namespace qrv;
using namespace qrv::rig;

namespace {

// Atlas space to rig space (the rig's origin is its root pivot).
Vector2 to_rig(Vector2 atlas) {
    return atlas - Manual::PIVOTS[ROOT];
}

}  // namespace

TEST(StancesFrame, HandsLandOnTheWeaponsGripAndSupport) {
    const PerJoint<Vector2> rest = fixtures::atlas_rest();
    for (const WorldStance* stance : {&Stances::AIM, &Stances::KNEEL, &Stances::PRONE}) {
        ClipKey key = Stances::frame(rest, 0.5, *stance);
        EXPECT_EQ(key.time, 0.5);
        EXPECT_EQ(key.root_offset, Vector2());
        ASSERT_TRUE(key.offsets.has_value());
        PerJoint<Transform2D> w = fixtures::key_frames(rest, key);
        const Transform2D& weapon = w[WEAPON];
        // The weapon stands where the stance puts it, at its angle.
        EXPECT_TRUE(fixtures::near(weapon.origin, to_rig(stance->points[WEAPON])));
        EXPECT_NEAR(weapon.get_rotation() * 180.0f / 3.14159265f, stance->angles[WEAPON], 1e-3f);
        // The hand check: each wrist point on its anchor of the held Enfield.
        EXPECT_TRUE(fixtures::near(w[FOREARM].xform(Stances::TRIGGER_WRIST),
                                   weapon.xform(Manual::rifle_anchor("grip"))));
        EXPECT_TRUE(fixtures::near(w[REAR_FOREARM].xform(Stances::SUPPORT_WRIST),
                                   weapon.xform(Manual::rifle_anchor("support"))));
        // Forearms take their world angles; shoulders stay where the stance put them.
        EXPECT_NEAR(w[FOREARM].get_rotation() * 180.0f / 3.14159265f, stance->angles[FOREARM], 1e-3f);
        EXPECT_TRUE(fixtures::near(w[ARM].origin, to_rig(stance->points[ARM])));
        EXPECT_TRUE(fixtures::near(w[REAR_ARM].origin, to_rig(stance->points[REAR_ARM])));
        for (Joint j : ALL_JOINTS) {
            EXPECT_GT(key.angle(j), -180.0f);
            EXPECT_LE(key.angle(j), 180.0f);
        }
    }
}

TEST(StancesFrame, AimLeavesTheLegsAtRestAndExplicitWristsWin) {
    const PerJoint<Vector2> rest = fixtures::atlas_rest();
    ClipKey aim = Stances::frame(rest, 0.42, Stances::AIM);
    for (Joint j : {ROOT, PELVIS, REAR_THIGH, REAR_SHIN, REAR_BOOT, THIGH, SHIN, BOOT}) {
        EXPECT_EQ(aim.angle(j), 0.0f) << JOINT_IDS[j];
        EXPECT_EQ(aim.offset(j), Vector2()) << JOINT_IDS[j];
    }

    JointMap<Vector2> wrists;
    wrists.set(FOREARM, {30, 170});
    wrists.set(REAR_FOREARM, {34, 166});
    ClipKey held = Stances::frame(rest, 0, Stances::AIM, wrists);
    PerJoint<Transform2D> w = fixtures::key_frames(rest, held);
    EXPECT_TRUE(fixtures::near(w[FOREARM].xform(Stances::TRIGGER_WRIST), to_rig({30, 170})));
    EXPECT_TRUE(fixtures::near(w[REAR_FOREARM].xform(Stances::SUPPORT_WRIST), to_rig({34, 166})));
    EXPECT_TRUE(fixtures::near(w[WEAPON].origin, to_rig(Stances::AIM.points[WEAPON])));
}

TEST(StancesBlend, TurnsTheShortWayAndMovesLinearly) {
    WorldStance b = Stances::blend(Stances::KNEEL, Stances::PRONE, 1.0f / 3.0f);
    EXPECT_NEAR(b.angles[THIGH], 41.0f, 1e-4f);  // -16 toward 155: +171 the short way
    EXPECT_NEAR(b.angles[PELVIS], 5.0f + 65.0f / 3.0f, 1e-4f);
    EXPECT_TRUE(fixtures::near(b.points[SPINE], Vector2(24, 161 + 10.0f / 3.0f)));
    EXPECT_EQ(Stances::blend(Stances::KNEEL, Stances::PRONE, 0.0f), Stances::KNEEL);

    // Across +-180 the turn goes through 180, not back through 0.
    WorldStance from, to;
    from.angles.set(SPINE, 170);
    to.angles.set(SPINE, -170);
    EXPECT_NEAR(Stances::blend(from, to, 0.5f).angles[SPINE], 180.0f, 1e-4f);
}

TEST(StancesBlend, JointMissingFromTheSecondStanceKeepsTheFirstsValue) {
    WorldStance partial;
    partial.points.set(SPINE, {0, 0});
    partial.angles.set(SPINE, 90);
    WorldStance b = Stances::blend(Stances::KNEEL, partial, 0.5f);
    EXPECT_EQ(b.points[THIGH], Stances::KNEEL.points[THIGH]);
    EXPECT_EQ(b.angles[THIGH], Stances::KNEEL.angles[THIGH]);
    EXPECT_TRUE(fixtures::near(b.points[SPINE], Vector2(12, 80.5f)));
    EXPECT_EQ(b.points.size(), Stances::KNEEL.points.size());
}

TEST(StancesPlaceGrip, ElbowFromTheWristAndUpperArmTowardIt) {
    JointMap<Vector2> points;
    JointMap<float> angles;
    points.set(ARM, {19, 155});
    angles.set(FOREARM, 90);  // pointing straight down
    Stances::place_grip(points, angles, ARM, FOREARM, {20, 170}, Stances::TRIGGER_WRIST);
    // The wrist (7, 4) turned by 90 degrees is (-4, 7): the elbow sits that far from the hand.
    EXPECT_TRUE(fixtures::near(points[FOREARM], Vector2(24, 163)));
    // Rest direction shoulder -> elbow is (-4, 6); the new one is (5, 8).
    float want = (std::atan2(8.0f, 5.0f) - std::atan2(6.0f, -4.0f)) * 180.0f / 3.14159265f;
    EXPECT_NEAR(angles[ARM], Stances::wrap_half_open_down(want), 1e-3f);
    EXPECT_GE(angles[ARM], -180.0f);
    EXPECT_LT(angles[ARM], 180.0f);
}
