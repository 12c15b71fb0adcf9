// Turning a held weapon toward a target, and the weapon points of flat-sheet soldiers.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/node2d.h"
#include "game/rig/attachment.h"
#include "game/rig/bone.h"
#include "game/rig/clips.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_fixtures.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/sprite_mount.h"
#include "game/rig/stances.h"
#include "game/rig/weapon_aim.h"
#include "game/rig/weapon_stance.h"

using namespace qrv;
using namespace qrv::rig;
using fixtures::near;

namespace {

// Checks how a held weapon turns toward a target and where its named points land, first on a
// jointed rig, then on flat sheets. Posed freezes a rig in one firing frame; a WeaponAim made from
// it keeps that pose as its base, desired_offset works out the wanted turn and apply moves the
// weapon and arm bones. SpriteMount needs no rig and finds a point from a frame number, position,
// facing and scale. Angles are in radians and y grows downward, so a positive turn lowers the
// muzzle. NO_FILE keeps saved anchors out of the expected numbers.
constexpr float DEG = 3.14159265358979323846f / 180.0f;
const std::filesystem::path NO_FILE = "/nonexistent/qrv/anchors.json";

// A parts-atlas rig placed in a canvas as the rig art places it, posed in the first standing fire
// frame, holding `weapon`.
struct Posed {
    Node2D canvas{"Canvas"};
    // Owned by canvas through add_child; this is only a shortcut to it.
    Rig* rig = nullptr;
    explicit Posed(std::string_view weapon = "enfield") {
        rig = canvas.add_child(std::make_unique<Rig>());
        rig->set_position({128, 109});
        rig->assemble(Rig::MANUAL_ENFIELD);
        if (weapon != "enfield") Attachment::equip(*rig, weapon);
        Clips::sample_pose(*rig, Clips::clip(*rig, 0.64, false, Rifle::keys(*rig, Rifle::FIRST_CLIP)), 0.0);
        // The stance of a weapon not held like a rifle is laid over the sampled rifle frame, so
        // this has to follow sample_pose.
        if (WeaponStance::for_weapon(weapon) != WeaponStance::RIFLE)
            WeaponStance::apply(*rig, WeaponStance::for_weapon(weapon), "", 0.0f);
    }
    AnchorPoints points(std::string_view weapon) const { return Attachment::points_in_weapon(*rig, weapon, NO_FILE); }
    // The wrist is given in the forearm's own space and comes back in global space, ready to
    // compare with a point on the weapon.
    Vector2 hand(Joint forearm, Vector2 wrist) const {
        return rig->joint(forearm)->get_global_transform().xform(wrist);
    }
};

// The separate parts of a bone's local pose, compared without tolerance. A bone that was only
// nearly restored counts as changed.
struct BoneParts {
    Vector2 position, scale;
    float rotation, skew;
    bool operator==(const BoneParts&) const = default;
};
BoneParts parts(const Bone* b) {
    return {b->get_position(), b->get_scale(), b->get_rotation(), b->get_skew()};
}

}  // namespace

TEST(WeaponAim, DesiredOffsetHasDeadZoneLimitAndFadeIn) {
    Posed p;
    WeaponAim aim(*p.rig, p.points("enfield"), false, true);
    // right_target is in the weapon's space, so base_pose carries it to the global spot where the
    // trigger hand already is.
    const Vector2 hold = aim.base_pose.xform(aim.right_target);
    EXPECT_TRUE(near(hold, p.hand(FOREARM, Stances::TRIGGER_WRIST)));
    auto at = [&](float degrees, float distance) {
        return hold + Vector2(std::cos(degrees * DEG), std::sin(degrees * DEG)) * distance;
    };
    // The dead zone is 3 degrees and is subtracted first: 7 gives 4, while 30 gives 27, which the
    // limit cuts to 8.
    struct Case {
        float degrees, distance, want;
    } cases[] = {
        {2.0f, 80, 0.0f},         // inside the dead zone
        {30.0f, 80, 8.0f},        // below the line: clamped downward
        {-30.0f, 80, -8.0f},      // above: upward
        {7.0f, 80, 4.0f},         // past the dead zone by 4
        {120.0f, 80, 0.0f},       // behind the hand
    };
    for (const Case& c : cases)
        EXPECT_NEAR(aim.desired_offset(at(c.degrees, c.distance), 8 * DEG) / DEG, c.want, 1e-3f) << c.degrees;
    // 6 px in front of the hand the turn is half faded in.
    const Vector2 close = hold + Vector2(6, 6 * std::tan(30 * DEG));
    // The target is 6 px forward and about 3.46 px down, again 30 degrees, so without the fade the
    // result would be the full 8.
    EXPECT_NEAR(aim.desired_offset(close, 8 * DEG) / DEG, 4.0f, 1e-3f);
    // The third argument locks the aim: a target that gives 8 degrees above now gives exactly
    // zero.
    WeaponAim locked(*p.rig, p.points("enfield"), true, false);
    EXPECT_EQ(locked.desired_offset(at(30, 80), 8 * DEG), 0.0f);
}

TEST(WeaponAim, TurnKeepsHandsOnTheWeaponAndZeroUndoesItExactly) {
    for (const char* weapon : {"enfield", "lewis", "webley"}) {
        SCOPED_TRACE(weapon);
        Posed p(weapon);
        const bool rifle = std::string_view(weapon) == "enfield";
        Bone* w = p.rig->joint(WEAPON);
        // Taken before any turn, in the same bone order as `after`; the index printed on failure
        // is 0 to 3 for the arm bones and 4 for the weapon.
        const BoneParts before[] = {parts(p.rig->joint(ARM)), parts(p.rig->joint(FOREARM)),
                                    parts(p.rig->joint(REAR_ARM)), parts(p.rig->joint(REAR_FOREARM)), parts(w)};
        // Read while the pose is untouched, because the sidearm branch checks that this hand stays
        // put.
        const Vector2 far_hand = p.hand(REAR_FOREARM, Stances::SUPPORT_WRIST);
        WeaponAim aim(*p.rig, p.points(weapon), false, rifle);
        // The turn centre in global space, the one point of the weapon that must not move when it
        // turns.
        const Vector2 pivot = aim.base_pose.xform(aim.turn_center);
        const Vector2 muzzle = aim.point("muzzle");

        aim.apply(6 * DEG);
        const Transform2D pose = w->get_global_transform();
        EXPECT_NEAR(pose.get_rotation() - aim.base_pose.get_rotation(), 6 * DEG, 1e-4f);
        EXPECT_TRUE(near(pose.xform(aim.turn_center), pivot, 1e-3f));
        // Once the weapon has turned, the arm must be bent again to bring the wrist back to its
        // place on it.
        EXPECT_TRUE(near(p.hand(FOREARM, Stances::TRIGGER_WRIST), pose.xform(aim.right_target), 1e-2f));
        if (p.points(weapon).has("support"))
            EXPECT_TRUE(near(p.hand(REAR_FOREARM, Stances::SUPPORT_WRIST), pose.xform(aim.left_target), 1e-2f));
        else  // a sidearm turns with the near hand only
            EXPECT_TRUE(near(p.hand(REAR_FOREARM, Stances::SUPPORT_WRIST), far_hand, 1e-4f));
        EXPECT_GT(aim.point("muzzle").y, muzzle.y);  // downward on screen

        // The angle counts from the base pose, not from the last call, so zero after 6 degrees
        // means the original pose. Turning back by 6 degrees would leave rounding errors that the
        // exact comparison below would catch.
        aim.apply(0.0f);
        const BoneParts after[] = {parts(p.rig->joint(ARM)), parts(p.rig->joint(FOREARM)),
                                   parts(p.rig->joint(REAR_ARM)), parts(p.rig->joint(REAR_FOREARM)), parts(w)};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(after[i], before[i]) << i;
        EXPECT_EQ(aim.point("muzzle"), muzzle);
    }
}

TEST(WeaponAim, ShoulderedRifleTurnsAboutItsButtAndPointsFallBack) {
    Posed p;
    WeaponAim shouldered(*p.rig, p.points("enfield"), false, true);
    Sprite2D* picture = Attachment::weapon_sprite(*p.rig);
    ASSERT_NE(picture, nullptr);
    // The butt is taken 2 px right and 5 px down from the picture's top left corner, then carried
    // by the sprite's transform into the weapon's space.
    EXPECT_TRUE(near(shouldered.turn_center, picture->get_transform().xform(picture->get_rect().position + Vector2(2, 5))));
    WeaponAim between(*p.rig, p.points("enfield"), false, false);
    // Off the shoulder, the centre lies a quarter of the way from the trigger hand to the support
    // hand.
    EXPECT_TRUE(near(between.turn_center,
                     between.right_target + (between.left_target - between.right_target) * 0.25f));
    // The points: by kind, the grip for one the weapon lacks, the bone origin without anchors.
    const AnchorPoints pts = p.points("enfield");
    // Also the reference for the locked check at the end, so nothing in between may turn the
    // weapon.
    const Transform2D bone = p.rig->joint(WEAPON)->get_global_transform();
    EXPECT_TRUE(near(between.point("muzzle"), bone.xform(*pts.get("muzzle"))));
    EXPECT_TRUE(near(between.point("bayonet"), bone.xform(*pts.get("grip"))));
    WeaponAim bare(*p.rig, AnchorPoints(), false, false);
    for (const char* id : {"muzzle", "grip", "ejection"})
        EXPECT_TRUE(near(bare.point(id), bone.origin)) << id;
    // Locked: nothing turns.
    WeaponAim locked(*p.rig, pts, true, false);
    locked.apply(5 * DEG);
    EXPECT_EQ(p.rig->joint(WEAPON)->get_global_transform(), bone);
}

TEST(SpriteMount, RowsAnchorsFacingAndClamping) {
    RigPictures pictures;
    // For the first check, pixel (94, 64) less the origin (56, 93) is (38, -29); at scale 1.55 and
    // mirrored that is (-58.9, -44.95).
    SpriteMount enfield(pictures, "enfield", NO_FILE);
    // The default muzzle in frame 0, facing left at the fighters' scale.
    EXPECT_TRUE(near(enfield.point("muzzle", 0, {0, 0}, -1, 1.55f), {-(94 - 56) * 1.55f, (64 - 93) * 1.55f}));
    // Frames run from 0 to 3 and others are clamped: 7 reads as 3, and -2 as 0.
    EXPECT_TRUE(near(enfield.point("muzzle", 7, {10, 20}, 1, 1), enfield.point("muzzle", 3, {10, 20}, 1, 1)));
    EXPECT_TRUE(near(enfield.point("muzzle", -2, {}, 1, 1), Vector2(94, 64) - SpriteMount::ACTOR_ORIGIN));
    // Another anchor lies along the drawn barrel: frame 1's barrel points 24 degrees up.
    const Vector2 grip = enfield.point("grip", 1, {}, 1, 1);
    // From muzzle (41, 3) to grip (15, 8) is (-26, 5) along a level weapon. Turned 24 degrees up
    // it is about (-21.7, 15.1), which puts the grip near sheet pixel (69.3, 66.1).
    const Vector2 want = Vector2(91, 51) - SpriteMount::ACTOR_ORIGIN +
                         (Vector2(15, 8) - Vector2(41, 3)).rotated(-24 * DEG);
    EXPECT_TRUE(near(grip, want));
    // A kind the view lacks counts as the muzzle.
    EXPECT_TRUE(near(enfield.point("flash", 2, {}, 1, 1), enfield.point("muzzle", 2, {}, 1, 1)));
    SpriteMount lewis(pictures, "lewis", NO_FILE);
    EXPECT_TRUE(near(lewis.point("muzzle", 3, {}, 1, 1), Vector2(94, 73) - SpriteMount::ACTOR_ORIGIN));
    // A weapon without rows gives an empty mount, which hands back the position it was given.
    SpriteMount unknown(pictures, "webley", NO_FILE);
    EXPECT_TRUE(unknown.is_empty());
    EXPECT_TRUE(near(unknown.point("muzzle", 0, {5, 6}, 1, 1.55f), {5, 6}));
}

TEST(SpriteMount, SavedMuzzleCorrectionMovesEveryFrame) {
    auto dir = fixtures::scratch_dir("mount");
    // Moves the muzzle from its default x of 41 to 43, with y unchanged.
    fixtures::write_text(dir / "anchors.json",
                         R"({"version": 1, "anchors": {"enfield/profile": {"muzzle": [43, 3]}}})");
    RigPictures pictures;
    SpriteMount saved(pictures, "enfield", dir / "anchors.json");
    SpriteMount plain(pictures, "enfield", NO_FILE);
    for (int f = 0; f < 4; ++f) {
        const float barrel = SpriteMount::ENFIELD_ROWS[size_t(f)].barrel * DEG;
        // The 2 px run along the barrel as drawn in that frame; in frame 1, at 24 degrees up, they
        // become about (1.83, -0.81).
        EXPECT_TRUE(near(saved.point("muzzle", f, {}, 1, 1) - plain.point("muzzle", f, {}, 1, 1),
                         Vector2(2, 0).rotated(barrel)))
            << f;
        // The grip stays because the drawn barrel end is still matched to the default muzzle;
        // measuring from the saved one would drag the other anchors along.
        EXPECT_TRUE(near(saved.point("grip", f, {}, 1, 1), plain.point("grip", f, {}, 1, 1)));
    }
}
