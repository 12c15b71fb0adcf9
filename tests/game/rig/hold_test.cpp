// Putting catalog items into a rig soldier's hands.
#include <gtest/gtest.h>

#include <cmath>

#include "game/rig/attachment.h"
#include "game/rig/clips.h"
#include "game/rig/manual.h"
#include "game/rig/rig.h"
#include "game/rig/rig_fixtures.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/stances.h"
#include "game/rig/weapon_stance.h"

using namespace qrv;
using namespace qrv::rig;

namespace {

// Checks how a catalog item gets into a rig's hands and how the arms then close round it.
// Attachment::equip and Attachment::fit dress the one weapon sprite, setting its picture, scale,
// place and turn, and record the item's id on it as metadata; points_in_weapon reads the anchors
// back from that state. WeaponStance works afterwards on the joints, replacing the clip's arm pose
// with the one its hold needs. Calls within the Attachment tests build on each other through the
// shared sprite, so their order matters.
constexpr float DEG = 3.14159265358979323846f / 180.0f;

// No anchor file: the lookups see the catalog defaults.
const std::filesystem::path NO_FILE = "/nonexistent/qrv/anchors.json";

// Rig transforms report radians, while the expected angles below are written in degrees.
float degrees(float radians) {
    return radians / DEG;
}

}  // namespace

// A record and a hold are separate matters: "axe" has no record, so its profile is empty, yet it
// still gets a hold.
TEST(AttachmentProfile, ViewsAndHolds) {
    EXPECT_EQ(Attachment::profile("stick_grenade").key, "upright");
    EXPECT_EQ(Attachment::profile("tea").key, "carry");
    EXPECT_EQ(Attachment::profile("enfield_scoped").texture, "assets/qrv/weapons/enfield_scoped.png");
    EXPECT_TRUE(Attachment::profile("axe").empty());
    EXPECT_TRUE(Attachment::profile("unarmed").empty());

    using H = WeaponStance::Hold;
    // The id alone decides. A shared prefix is not enough: "captured_dark" and "captured_wood" are
    // sidearms but "captured_stock" is held as a rifle, and "unarmed_ger" does not count as
    // "unarmed".
    struct Case {
        const char* id;
        H hold;
    } cases[] = {{"unarmed", H::UNARMED},
                 {"tea", H::CUP},
                 {"lewis", H::HIP},
                 {"mg08", H::HIP},
                 {"webley", H::SIDEARM},
                 {"captured_dark", H::SIDEARM},
                 {"captured_wood", H::SIDEARM},
                 {"captured_stock", H::RIFLE},
                 {"mauser_scoped_bayonet", H::RIFLE},
                 {"enfield", H::RIFLE},
                 {"grenade", H::THROWABLE},
                 {"medkit", H::THROWABLE},
                 {"stick_grenade", H::THROWABLE},
                 {"axe", H::THROWABLE},
                 {"shovel", H::THROWABLE},
                 {"unarmed_ger", H::THROWABLE}};
    for (const Case& c : cases)
        EXPECT_EQ(WeaponStance::for_weapon(c.id), c.hold) << c.id;
}

// Walks one sprite through several items in turn, so each step also shows what the previous item
// left behind.
TEST(AttachmentEquip, ScalesByTexelsAndPlacesTheGrip) {
    auto rig = fixtures::rig_of();
    Sprite2D* sprite = Attachment::weapon_sprite(*rig);
    ASSERT_NE(sprite, nullptr);
    // The weapon picture is the first child of the WEAPON bone; adding a child in front of it
    // would break this rule.
    EXPECT_EQ(sprite, rig->joint(WEAPON)->get_child(0));

    ASSERT_TRUE(Attachment::equip(*rig, "medkit"));
    EXPECT_TRUE(fixtures::near(sprite->get_scale(), Vector2(1.0f / 3.0f, 1.0f / 3.0f), 1e-6f));
    EXPECT_EQ(sprite->get_meta(Attachment::WEAPON_ID_META), Variant("medkit"));
    EXPECT_EQ(sprite->get_texture(), rig->pictures().texture("assets/props/medkit_dressing_pouch_34.png"));
    // The grip pixel (15, 4) of the 34-pixel pouch, at a third of its size, sits on the rifle grip.
    EXPECT_TRUE(fixtures::near(Attachment::points_in_weapon(*rig, "medkit", NO_FILE).get_or("grip", {}),
                               Manual::RIFLE_GRIP, 1e-4f));

    // Equipping "unarmed" succeeds but only hides the sprite: scale and id stay those of the
    // medkit. The stored id therefore does not prove that the item is in view.
    ASSERT_TRUE(Attachment::equip(*rig, "unarmed"));
    EXPECT_FALSE(sprite->is_visible());
    EXPECT_TRUE(fixtures::near(sprite->get_scale(), Vector2(1.0f / 3.0f, 1.0f / 3.0f), 1e-6f));
    EXPECT_EQ(sprite->get_meta(Attachment::WEAPON_ID_META), Variant("medkit"));

    ASSERT_TRUE(Attachment::equip(*rig, "tea"));
    EXPECT_TRUE(sprite->is_visible());
    EXPECT_TRUE(fixtures::near(sprite->get_scale(), Vector2(0.8f, 0.8f), 1e-6f));

    // No record: refused, nothing changes.
    Vector2 place = sprite->get_position();
    // The refusal has to come before any change to the sprite, so both the id and the position are
    // compared with the tea's.
    EXPECT_FALSE(Attachment::equip(*rig, "axe"));
    EXPECT_EQ(sprite->get_meta(Attachment::WEAPON_ID_META), Variant("tea"));
    EXPECT_EQ(sprite->get_position(), place);

    ASSERT_TRUE(Attachment::equip(*rig, "enfield"));
    EXPECT_TRUE(fixtures::near(sprite->get_scale(), Vector2(1, 1), 1e-6f));
    AnchorPoints points = Attachment::points_in_weapon(*rig, "enfield", NO_FILE);
    // The fallback (99, 99) lies far from every expected point, so a missing anchor fails the
    // check and cannot pass as a zero.
    for (const char* kind : {"grip", "support", "muzzle", "ejection"})
        EXPECT_TRUE(fixtures::near(points.get_or(kind, {99, 99}), Manual::rifle_anchor(kind), 1e-5f)) << kind;
    // The loop above only shows that two sources agree; these fixed numbers catch both drifting
    // together.
    EXPECT_EQ(Manual::rifle_anchor("support"), Vector2(9, -1));
    EXPECT_EQ(Manual::rifle_anchor("muzzle"), Vector2(25, -3));
    EXPECT_EQ(Manual::rifle_anchor("ejection"), Vector2(0, -4));
    // The rifle in hand is the Enfield, so asking for the Mauser's points gives nothing: points
    // exist only for the item the sprite now carries.
    EXPECT_TRUE(Attachment::points_in_weapon(*rig, "mauser", NO_FILE).empty());
}

// fit takes an item and a mount, and with axis alignment turns the item until its grip-to-support
// line runs along the mount's.
TEST(AttachmentFit, TurnsOntoTheMountAxisAndEquipUndoesIt) {
    auto rig = fixtures::rig_of();
    Sprite2D* sprite = Attachment::weapon_sprite(*rig);
    ASSERT_TRUE(Attachment::fit(*rig, "mauser", "enfield", true, NO_FILE));
    EXPECT_NEAR(sprite->get_rotation_degrees(), 0.0f, 1e-5f);  // both grip-to-support axes are (10, -3)

    ASSERT_TRUE(Attachment::fit(*rig, "captured_wood", "webley", true, NO_FILE));
    // The turn is the mount's angle minus the item's. The axis (15, -5) lies at about -18.43
    // degrees and (14, -5) at about -19.65, which leaves 1.22; swapping the two would flip the
    // sign.
    const float want = degrees(std::atan2(-5.0f, 15.0f) - std::atan2(-5.0f, 14.0f));
    EXPECT_NEAR(want, 1.22f, 0.01f);
    EXPECT_NEAR(sprite->get_rotation_degrees(), want, 1e-4f);
    EXPECT_TRUE(sprite->has_meta(Attachment::UNFITTED_ROTATION_META));
    // The turned Luger still has its grip in the hand.
    EXPECT_TRUE(
        fixtures::near(Attachment::points_in_weapon(*rig, "captured_wood", NO_FILE).get_or("grip", {}),
                       Manual::RIFLE_GRIP, 1e-4f));

    // equip must undo the turn and drop the marker, or the next item would inherit a rotation
    // meant for another one.
    ASSERT_TRUE(Attachment::equip(*rig, "webley"));
    EXPECT_NEAR(sprite->get_rotation_degrees(), 0.0f, 1e-5f);
    EXPECT_FALSE(sprite->has_meta(Attachment::UNFITTED_ROTATION_META));
    // Without axis alignment nothing turns; a mount without a record refuses.
    ASSERT_TRUE(Attachment::fit(*rig, "captured_wood", "webley", false, NO_FILE));
    EXPECT_NEAR(sprite->get_rotation_degrees(), 0.0f, 1e-5f);
    // A refused fit leaves the item from the last successful one in place.
    EXPECT_FALSE(Attachment::fit(*rig, "captured_wood", "axe", true, NO_FILE));
    EXPECT_EQ(sprite->get_meta(Attachment::WEAPON_ID_META), Variant("captured_wood"));
}

// Saved anchors take precedence over the catalog in fit, while equip does not read them.
TEST(AttachmentFit, UsesSavedGripOverrides) {
    std::filesystem::path dir = fixtures::scratch_dir("fit");
    std::filesystem::path file = dir / "anchors.json";
    fixtures::write_text(file, R"({"version": 1, "anchors": {"mauser/profile": {"grip": [16, 8]}}})");
    auto rig = fixtures::rig_of();
    ASSERT_TRUE(Attachment::fit(*rig, "mauser", "enfield", false, file));
    // The lookup must be given the same file as fit; only then do both speak of the same grip
    // pixel.
    EXPECT_TRUE(fixtures::near(Attachment::points_in_weapon(*rig, "mauser", file).get_or("grip", {}),
                               Manual::RIFLE_GRIP, 1e-4f));
    // equip places by the catalog default grip, one pixel to the left of the saved one.
    ASSERT_TRUE(Attachment::equip(*rig, "mauser"));
    // equip puts pixel column 15 on the rifle grip. The saved grip is column 16, so at full scale
    // it lies one unit further right.
    EXPECT_TRUE(fixtures::near(Attachment::points_in_weapon(*rig, "mauser", file).get_or("grip", {}),
                               Manual::RIFLE_GRIP + Vector2(1, 0), 1e-4f));
    std::filesystem::remove_all(dir);
}

// Without a weapon sprite each call must refuse or return nothing instead of reaching for a
// missing node.
TEST(AttachmentEquip, CutSkinsHaveNoWeaponPicture) {
    auto rig = std::make_unique<Rig>();
    rig->assemble(3);
    EXPECT_EQ(Attachment::weapon_sprite(*rig), nullptr);
    EXPECT_FALSE(Attachment::equip(*rig, "enfield"));
    EXPECT_FALSE(Attachment::fit(*rig, "mauser", "enfield"));
    EXPECT_TRUE(Attachment::points_in_weapon(*rig, "enfield").empty());
    // This rig was never assembled, so equip has to refuse before it relies on any joint.
    Rig unassembled;
    EXPECT_FALSE(Attachment::equip(unassembled, "enfield"));
}

// The firing clip counts fully whatever the progress, the stance clip counts by its progress
// capped at 1 (7.0 becomes 1), and any other clip counts as 0.
TEST(WeaponStanceWeights, StanceWeightAndBlendPose) {
    EXPECT_EQ(WeaponStance::stance_weight("qrv_fire_kneeling", "qrv_fire_kneeling", "kneel", 0.2f), 1.0f);
    EXPECT_EQ(WeaponStance::stance_weight("kneel", "qrv_fire_kneeling", "kneel", 0.25f), 0.25f);
    EXPECT_EQ(WeaponStance::stance_weight("kneel", "qrv_fire_kneeling", "kneel", 7.0f), 1.0f);
    EXPECT_EQ(WeaponStance::stance_weight("idle", "qrv_fire_kneeling", "kneel", 0.5f), 0.0f);
    // The first weight is for kneeling, the second for lying. Half the lying weight gives (3.5, 9)
    // and -6 degrees, the same hand pose that the prone test below expects.
    WeaponStance::HandPose half = WeaponStance::blend_pose(WeaponStance::HIP_POSES, 0.0f, 0.5f);
    EXPECT_TRUE(fixtures::near(half.near_offset, Vector2(3.5f, 9)));
    EXPECT_NEAR(half.near_angle, -6.0f, 1e-5f);
    WeaponStance::HandPose kneel = WeaponStance::blend_pose(WeaponStance::SIDEARM_POSES, 1.0f, 0.0f);
    EXPECT_TRUE(fixtures::near(kneel.far_offset, Vector2(0, 8)));
    EXPECT_NEAR(kneel.far_angle, 57.0f, 1e-5f);
}

// Hand offsets are measured from the shoulder, so the test reads the shoulder first and checks
// afterwards that it has not moved.
TEST(WeaponStanceApply, HipHoldOnTheProneClip) {
    auto rig = fixtures::rig_of();
    // The rig is placed away from the origin to show that the hold is worked out in rig space and
    // ignores where the soldier stands.
    rig->set_position({30, 40});
    const Vector2 shoulder = rig->rig_transform(ARM).origin;
    WeaponStance::apply(*rig, WeaponStance::HIP, "prone", 0.5f);
    const Vector2 near_hand = shoulder + Vector2(3.5f, 9);
    EXPECT_TRUE(fixtures::near(rig->rig_transform(FOREARM).xform(Stances::TRIGGER_WRIST), near_hand));
    EXPECT_NEAR(degrees(rig->rig_transform(FOREARM).get_rotation()), -6.0f, 1e-3f);
    EXPECT_TRUE(fixtures::near(rig->rig_transform(ARM).origin, shoulder));
    // The far hand on the Lewis's support, the weapon's grip in the near hand.
    EXPECT_TRUE(fixtures::near(rig->rig_transform(REAR_FOREARM).xform(Stances::SUPPORT_WRIST),
                               near_hand + WeaponStance::HIP_SUPPORT));
    EXPECT_TRUE(fixtures::near(rig->rig_transform(WEAPON).xform(Manual::RIFLE_GRIP), near_hand));
}

// The weapon keeps 0.24 of the clip's turn, held between -10 and 5 degrees: 10 gives 2.4, -60
// would give -14.4 and stops at -10, 40 would give 9.6 and stops at 5.
TEST(WeaponStanceApply, TiltFollowsTheClipWithinItsClamp) {
    struct Case {
        float clip_turn;
        float tilt;
    } cases[] = {{-60, -10}, {10, 2.4f}, {40, 5}, {0, 0}};
    for (const Case& c : cases) {
        // apply overwrites the weapon joint that it reads the turn from, so each case needs a
        // fresh rig.
        auto rig = fixtures::rig_of();
        rig->joint(WEAPON)->set_rotation_degrees(c.clip_turn);
        WeaponStance::apply(*rig, WeaponStance::SIDEARM, "idle", 0.0f);
        EXPECT_NEAR(degrees(rig->rig_transform(WEAPON).get_rotation()), c.tilt, 1e-3f) << c.clip_turn;
        EXPECT_TRUE(fixtures::near(rig->rig_transform(FOREARM).xform(Stances::TRIGGER_WRIST),
                                   rig->rig_transform(WEAPON).xform(Manual::RIFLE_GRIP)));
    }
}

TEST(WeaponStanceApply, RelaxedArmsSwingAndCarryTheCup) {
    auto rig = fixtures::rig_of();
    WeaponStance::apply(*rig, WeaponStance::UNARMED, "run", 0.0f);
    // The direction from a joint to the next one is its rotation plus the angle of the child's
    // rest offset, since that offset does not lie along the x axis.
    auto upper_direction = [&](Joint upper, Joint lower) {
        return degrees(rig->rig_transform(upper).get_rotation() + rig->joint(lower)->rest_offset().angle());
    };
    // With y pointing down, 90 degrees is straight down; 134 and 68 lie on either side of it, so
    // the arms swing opposite ways.
    EXPECT_NEAR(upper_direction(ARM, FOREARM), 134.0f, 1e-3f);
    EXPECT_NEAR(degrees(rig->rig_transform(FOREARM).get_rotation()), 87.0f, 1e-3f);
    EXPECT_NEAR(upper_direction(REAR_ARM, REAR_FOREARM), 68.0f, 1e-3f);
    EXPECT_NEAR(degrees(rig->rig_transform(REAR_FOREARM).get_rotation()), -55.0f, 1e-3f);
    // The elbow stays at its rest offset: the relaxed arm is posed by turning alone and is not
    // stretched.
    EXPECT_TRUE(fixtures::near(rig->joint(FOREARM)->get_position(), rig->joint(FOREARM)->rest_offset()));

    auto cup = fixtures::rig_of();
    const Vector2 shoulder = cup->rig_transform(ARM).origin;
    WeaponStance::apply(*cup, WeaponStance::CUP, "idle", 0.0f);
    EXPECT_TRUE(fixtures::near(cup->rig_transform(FOREARM).xform(Stances::TRIGGER_WRIST),
                               shoulder + Vector2(12, 10)));
    EXPECT_NEAR(degrees(cup->rig_transform(FOREARM).get_rotation()), 32.0f, 1e-3f);
    EXPECT_TRUE(
        fixtures::near(cup->rig_transform(WEAPON).xform(Manual::RIFLE_GRIP), shoulder + Vector2(12, 10)));
    // The forearm is turned by 32 degrees but the weapon bone by none, which keeps the cup level.
    EXPECT_NEAR(cup->rig_transform(WEAPON).get_rotation(), 0.0f, 1e-6f);
}
