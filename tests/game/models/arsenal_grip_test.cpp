#include "game/models/arsenal_grip.h"

#include <gtest/gtest.h>

#include "game/combat/runner.h"

namespace qrv::models {
namespace {

TEST(ArsenalGrip, EquipTable) {
    struct Case {
        int64_t weapon;
        double interval;
        int damage, pellets;
        double reach;
    };
    const double colt = 0.42;
    for (const Case c : {Case{Gear::id(Gear::COLT), colt, 2, 1, 430},
                         {Gear::id(Gear::MP18), 0.132, 1, 1, 405},
                         {Gear::id(Gear::ENFIELD), 0.61, 4, 1, 560},
                         {Gear::id(Gear::MAUSER), 0.65, 4, 1, 560},
                         {Gear::id(Gear::AUTO5), 0.3, 1, 5, 260},
                         {Gear::id(Gear::DOUBLE), 0.78, 1, 7, 245},
                         {Gear::id(Gear::VICKERS), 0.105, 2, 1, 470},
                         {Gear::id(Gear::MG0815), 0.12, 2, 1, 470},
                         {Gear::id(Gear::SPADE), 0.64, 3, 1, 75}}) {
        const ArsenalGrip::Stats s = ArsenalGrip::stats(c.weapon, colt);
        EXPECT_DOUBLE_EQ(s.interval, c.interval) << c.weapon;
        EXPECT_EQ(s.damage, c.damage) << c.weapon;
        EXPECT_EQ(s.pellets, c.pellets) << c.weapon;
        EXPECT_DOUBLE_EQ(s.reach, c.reach) << c.weapon;
    }
    // Arming: a slow weapon's wait shrinks to a faster one's interval, and the Colt gives back the
    // fighter's own pistol interval.
    combat::Runner fighter;
    fighter.weapon.cooldown = 0.7f;
    ArsenalGrip::arm(fighter, Gear::id(Gear::MP18), colt);
    EXPECT_FLOAT_EQ(fighter.weapon.cooldown, 0.132f);
    EXPECT_FLOAT_EQ(fighter.weapon.sidearm_reach, 405.0f);
    fighter.weapon.cooldown = 0.05f;
    ArsenalGrip::arm(fighter, Gear::id(Gear::DOUBLE), colt);
    EXPECT_FLOAT_EQ(fighter.weapon.cooldown, 0.05f);
    EXPECT_EQ(fighter.weapon.sidearm_pellets, 7);
    ArsenalGrip::arm(fighter, Gear::id(Gear::COLT), colt);
    EXPECT_FLOAT_EQ(fighter.weapon.sidearm_interval, 0.42f);
    EXPECT_FLOAT_EQ(fighter.weapon.sidearm_reach, combat::Runner::REVOLVER_REACH);
}

TEST(ArsenalGrip, ClassWeaponsMeetTheirReference) {
    const ArsenalGrip::Markers enfield{Vector3{0.02f, 0.11f, 0.54f}, Vector3{0.02f, 0.14f, 1.1f},
                                       Vector3{0.02f, 0.14f, 0.3f}, std::nullopt};
    const auto pose = ArsenalGrip::class_pose(Gear::RIFLE, enfield);
    ASSERT_TRUE(pose);
    // The reference is scaled by its own size, its fore-end moved along the stock first.
    EXPECT_NEAR(pose->support.y, (0.11f - 0.037f) * 1.14f, 1e-6);
    EXPECT_NEAR(pose->muzzle.z, 1.1f * 0.91f, 1e-6);
    const Transform3D ref = ArsenalGrip::prop_fit(Gear::id(Gear::ENFIELD), enfield, pose);
    EXPECT_NEAR(ref.basis.get_column(0).x, 1.18f, 1e-6);

    // The Mauser: its muzzle lands on the class muzzle's height and side, its fore-end on the
    // class fore-end's distance.
    const ArsenalGrip::Markers mauser{Vector3{0.02f, 0.105f, 0.57f}, Vector3{0.02f, 0.135f, 1.15f}, std::nullopt,
                                      std::nullopt};
    const Transform3D fit = ArsenalGrip::prop_fit(Gear::id(Gear::MAUSER), mauser, pose);
    const Vector3 muzzle = fit.xform(*mauser.muzzle);
    EXPECT_NEAR(muzzle.x, pose->muzzle.x, 1e-5);
    EXPECT_NEAR(muzzle.y, pose->muzzle.y, 1e-5);
    EXPECT_NEAR(fit.xform(ArsenalGrip::fore_end(Gear::id(Gear::MAUSER), *mauser.support)).z, pose->support.z,
                1e-5);
    EXPECT_EQ(fit.origin, Vector3());

    // A marker at 0 on an axis keeps the axis unscaled rather than dividing by zero.
    ArsenalGrip::Markers flat = mauser;
    flat.muzzle->x = 0;
    EXPECT_FLOAT_EQ(ArsenalGrip::prop_fit(Gear::id(Gear::MAUSER), flat, pose).basis.get_column(0).x, 1.0f);
    // The spade sits by its handle; a class without a reference keeps the weapon's own size.
    const Transform3D spade = ArsenalGrip::prop_fit(Gear::id(Gear::SPADE), {}, std::nullopt);
    EXPECT_NEAR(spade.xform(ArsenalGrip::SPADE_HANDLE).length(), 0.0f, 1e-6);
    EXPECT_FALSE(ArsenalGrip::class_pose(Gear::MELEE, enfield));
    EXPECT_FALSE(ArsenalGrip::class_pose(Gear::SMG, {}));
}

TEST(ArsenalGrip, ThrowPathAtItsEdges) {
    const auto& keys = ArsenalGrip::THROW_KEYS;
    EXPECT_EQ(ArsenalGrip::throw_wrist_offset(0.0, 1), keys.front().offset);
    EXPECT_EQ(ArsenalGrip::throw_wrist_offset(2.0, 1), keys.back().offset);
    EXPECT_EQ(ArsenalGrip::throw_wrist_offset(0.4, 1), keys[3].offset);
    // Halfway between two keys the smoothstep is at one half; x follows the outward side.
    const Vector3 mid = ArsenalGrip::throw_wrist_offset(0.44, -1);
    EXPECT_NEAR(mid.x, -(0.13f + 0.09f) * 0.5f, 1e-6);
    EXPECT_NEAR(mid.z, (-0.07f + 0.4f) * 0.5f, 1e-6);
    // A throw at 0 leaves the arms to the locomotion pose; at 0.9 the offsets are gone.
    EXPECT_EQ(ArsenalGrip::throw_weight(0.0), 0.0);
    EXPECT_EQ(ArsenalGrip::throw_weight(0.3), 1.0);
    EXPECT_EQ(ArsenalGrip::throw_weight(0.9), 0.0);
}

}  // namespace
}  // namespace qrv::models
