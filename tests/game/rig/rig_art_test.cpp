// The fighter's rig art: when its canvas renders, the weapon points it gives, tracking, falls and throws.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/rigid_body2d.h"
#include "game/rig/bone.h"
#include "game/rig/ragdoll.h"
#include "game/rig/rig.h"
#include "game/rig/rig_art.h"
#include "game/rig/rig_art_fixtures.h"
#include "game/rig/rig_fixtures.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/sprite_mount.h"

using namespace qrv;
using namespace qrv::rig;
using fixtures::ArtStage;
using fixtures::near;
using Pose = RigArt::Pose;

namespace {
constexpr float DEG = 3.14159265358979323846f / 180.0f;
}

TEST(RigArtRenders, OnlyWhatChangesThePictureRenders) {
    ArtStage stage;
    RigArt* art = stage.add_art();
    stage.frame();
    EXPECT_EQ(ArtStage::renders(*art), 0u);
    auto renders_after = [&](auto&& step) {
        const uint64_t before = ArtStage::renders(*art);
        step();
        stage.frame();
        return ArtStage::renders(*art) - before;
    };
    EXPECT_EQ(renders_after([&] { art->present(true, Pose::STAND, 0, 0, "enfield"); }), 1u);
    EXPECT_EQ(renders_after([&] { art->present(true, Pose::STAND, 0, 0, "enfield"); }), 0u);
    // Two presents in one frame still give one picture.
    EXPECT_EQ(renders_after([&] {
                  art->present(true, Pose::STAND, 1, 0, "enfield");
                  art->present(true, Pose::STAND, 2, 0, "enfield");
              }),
              1u);
    // Run progress alone, or the rifle flag alone, changes nothing.
    EXPECT_EQ(renders_after([&] { art->present(true, Pose::STAND, 2, 0, "enfield", 0.7f); }), 0u);
    EXPECT_EQ(renders_after([&] { art->present(false, Pose::STAND, 2, 0, "enfield"); }), 0u);
    // Firing on the run keys on the stride frame too.
    EXPECT_EQ(renders_after([&] { art->present(true, Pose::RUN_FIRE, 1, 0, "enfield"); }), 1u);
    EXPECT_EQ(renders_after([&] { art->present(true, Pose::RUN_FIRE, 1, 2, "enfield"); }), 1u);
    // Out-of-range inputs clamp onto the sheet's frames: the same key as the last frame.
    art->present(true, Pose::RUN, 2, 0, "enfield");
    stage.frame();
    EXPECT_EQ(renders_after([&] { art->present(true, Pose::RUN, 9, -4, "enfield"); }), 0u);
    EXPECT_EQ((art->pose_key()), (std::array<int, 3>{1, 2, 0}));

    // Tracking that changes nothing, or is not a number, renders nothing.
    art->present(true, Pose::STAND, 0, 0, "enfield");
    art->set_tracking_angles(0.1f, 0.05f);
    stage.frame();
    EXPECT_EQ(renders_after([&] { art->set_tracking_angles(0.1f, 0.05f); }), 0u);
    EXPECT_EQ(renders_after([&] { art->set_tracking_angles(NAN, 0.0f); }), 0u);
    EXPECT_NEAR(art->gaze_angle, 0.1f, 1e-6f);
    EXPECT_EQ(renders_after([&] { art->set_tracking_angles(1.0f, 1.0f); }), 1u);
    EXPECT_NEAR(art->gaze_angle, RigArt::HEAD_TURN_LIMIT, 1e-6f);
    EXPECT_NEAR(art->aim_angle, RigArt::WEAPON_TURN_LIMIT, 1e-6f);
    // A shot always renders.
    EXPECT_EQ(renders_after([&] { art->aim_for_shot({60, -20}); }), 1u);
}

TEST(RigArtRenders, ToolPhaseAndGermanRunQuantiseTheKey) {
    ArtStage stage;
    RigArt* art = stage.add_art();
    auto renders_after = [&](auto&& step) {
        const uint64_t before = ArtStage::renders(*art);
        step();
        stage.frame();
        return ArtStage::renders(*art) - before;
    };
    struct Case {
        float phase;
        int key;
        uint64_t renders;
    } cases[] = {{-1.0f, -40, 1}, {-0.99f, -40, 0}, {0.0f, 0, 1}, {0.03f, 1, 1}, {0.5f, 20, 1}};
    for (const Case& c : cases) {
        art->axe_phase = c.phase;
        EXPECT_EQ(renders_after([&] { art->present(false, Pose::STAND, 0, 0, "axe"); }), c.renders) << c.phase;
        EXPECT_EQ(art->pose_key()[2], c.key) << c.phase;
    }
    art->present(false, Pose::RUN, 1, 0, "unarmed_ger", 1.0f);
    EXPECT_EQ((art->pose_key()), (std::array<int, 3>{1, 0, 0}));
    art->present(false, Pose::RUN, 1, 0, "unarmed_ger", 0.53f);
    EXPECT_EQ(art->pose_key()[2], 8);
    stage.frame();
    // A smooth clock within one sixteenth renders nothing.
    EXPECT_EQ(renders_after([&] { art->present(false, Pose::RUN, 2, 0, "unarmed_ger", 0.52f); }), 0u);
}

TEST(RigArtPoints, MuzzleMatchesTheSpriteMountInEveryStandingFrame) {
    ArtStage stage;
    RigPictures pictures;
    // The Enfield rows are the standing fire clip's own muzzle samples; the Mauser's were measured on
    // its own sheet and sit within an art pixel of the fitted Mauser.
    for (const char* weapon : {"enfield", "mauser"}) {
        const float tolerance = std::string_view(weapon) == "enfield" ? 0.5f : 1.5f;
        RigArt* art = stage.add_art(weapon);
        SpriteMount mount(pictures, weapon, "/nonexistent/qrv/anchors.json");
        for (int frame = 0; frame < 4; ++frame) {
            art->present(true, Pose::STAND, frame, 0, weapon);
            for (float facing : {1.0f, -1.0f}) {
                const Vector2 origin{300, 200};
                const Vector2 p = art->point_in_art("muzzle");
                const Vector2 rigged = origin + Vector2(p.x * facing, p.y) * 1.55f;
                EXPECT_TRUE(near(rigged, mount.point("muzzle", frame, origin, facing, 1.55f), tolerance * 1.55f))
                    << weapon << " frame " << frame << " facing " << facing;
            }
        }
    }
}

TEST(RigArtPoints, BeforeTheFirstPresentEverythingStaysAtTheFeet) {
    ArtStage stage;
    RigArt* art = stage.add_art();
    EXPECT_EQ(art->point_in_art("muzzle"), Vector2());
    art->aim_for_shot({50, 0});
    art->look_toward({50, 0}, 0.1);
    EXPECT_FALSE(art->start_fall());
    art->clear_fall();
    stage.frame();
    EXPECT_EQ(ArtStage::renders(*art), 0u);
    EXPECT_EQ(art->aim_angle, 0.0f);
}

TEST(RigArtTracking, HeadAndWeaponFollowOnlyPointsInFront) {
    ArtStage stage;
    RigArt* art = stage.add_art();
    art->present(true, Pose::STAND, 0, 0, "enfield");
    const Vector2 head = art->active_rig()->joint(HEAD)->get_global_position() - RigArt::FLOOR_ORIGIN;
    // Behind the fighter: nothing turns, nothing renders.
    stage.frame();
    const uint64_t before = ArtStage::renders(*art);
    art->look_toward(head + Vector2(-30, 20), 1.0);
    stage.frame();
    EXPECT_EQ(ArtStage::renders(*art), before);
    EXPECT_EQ(art->gaze_angle, 0.0f);
    // 6 px in front of the head, far below: half the clamped turn, eased all the way over a long step.
    art->look_toward(head + Vector2(6, 60), 10.0);
    EXPECT_NEAR(art->gaze_angle, 0.5f * RigArt::HEAD_TURN_LIMIT, 1e-4f);
    // A settled aim stops asking for pictures.
    const Vector2 target = head + Vector2(80, 30);
    for (int i = 0; i < 120; ++i) {
        art->look_toward(target, 1.0 / 60.0);
        stage.frame();
    }
    const uint64_t settled = ArtStage::renders(*art);
    EXPECT_GT(art->aim_angle, 0.0f);
    for (int i = 0; i < 30; ++i) {
        art->look_toward(target, 1.0 / 60.0);
        stage.frame();
    }
    EXPECT_EQ(ArtStage::renders(*art), settled);

    // Rifle off the shoulder (standing frames 2, 3): the weapon stays in the clip's pose, the head turns.
    art->present(true, Pose::STAND, 2, 0, "enfield");
    const Vector2 muzzle = art->point_in_art("muzzle");
    const float head_before = art->active_rig()->joint(HEAD)->get_rotation();
    art->set_tracking_angles(-0.2f, 0.1f);
    EXPECT_EQ(art->point_in_art("muzzle"), muzzle);
    EXPECT_NE(art->active_rig()->joint(HEAD)->get_rotation(), head_before);
}

TEST(RigArtFalls, OneRagdollThatStopsRenderingAtRest) {
    ArtStage stage;
    RigArt* art = stage.add_art();
    art->present(true, Pose::STAND, 0, 0, "enfield");
    stage.frame();
    EXPECT_TRUE(art->start_fall());
    EXPECT_TRUE(art->start_fall());
    EXPECT_EQ(art->ragdoll, nullptr);  // made after the current update
    stage.frame(2);
    ASSERT_NE(art->ragdoll, nullptr);
    int ragdolls = 0;
    for (int i = 0; i < art->get_canvas()->get_child_count(); ++i)
        ragdolls += art->get_canvas()->get_child(i)->get_name() == "DeathRagdoll";
    EXPECT_EQ(ragdolls, 1);
    // Tracking is ignored while falling.
    art->set_tracking_angles(0.2f, 0.1f);
    EXPECT_EQ(art->gaze_angle, 0.0f);
    const uint64_t falling = ArtStage::renders(*art);
    stage.frame(30);
    EXPECT_GE(ArtStage::renders(*art) - falling, 25u);  // the fall renders every frame
    stage.frame(600);
    EXPECT_TRUE(art->ragdoll->is_resting());
    const uint64_t rested = ArtStage::renders(*art);
    stage.frame(30);
    EXPECT_EQ(ArtStage::renders(*art), rested);
    EXPECT_NE(art->fall_offset_x(), 0.0f);
    art->clear_fall();
    EXPECT_EQ(art->ragdoll, nullptr);
    EXPECT_FALSE(art->falling);
    stage.frame();
    EXPECT_EQ(ArtStage::renders(*art), rested);  // the last fall picture stays until the next present

    // A new weapon ends a fall under way: no ragdoll is left behind.
    art->present(true, Pose::STAND, 0, 0, "enfield");
    ASSERT_TRUE(art->start_fall());
    stage.frame(3);
    ASSERT_NE(art->ragdoll, nullptr);
    art->present(false, Pose::STAND, 0, 0, "lewis");
    EXPECT_FALSE(art->falling);
    EXPECT_EQ(art->ragdoll, nullptr);
    stage.frame(2);
    for (int i = 0; i < art->get_canvas()->get_child_count(); ++i)
        EXPECT_NE(art->get_canvas()->get_child(i)->get_name(), "DeathRagdoll");
}

TEST(RigArtThrows, TheThrowHandsBackToTheRigThatShowedBefore) {
    ArtStage stage;
    RigArt* art = stage.add_art();
    for (Pose pose : {Pose::RUN, Pose::STAND}) {
        art->present(true, pose, 1, 0, "enfield");
        Rig* before = art->active_rig();
        stage.frame();
        const uint64_t renders = ArtStage::renders(*art);
        art->present_item_throw(false, 0.2, false, 0.5f);
        ASSERT_NE(art->throw_actor, nullptr);
        EXPECT_TRUE(art->throw_actor->is_visible());
        EXPECT_FALSE(art->standing->is_visible() || art->marching->is_visible());
        EXPECT_EQ(art->throw_item, "grenade");
        stage.frame();
        EXPECT_EQ(ArtStage::renders(*art), renders + 1);
        // Tracking waits while the throw shows.
        art->set_tracking_angles(0.1f, 0.0f);
        EXPECT_EQ(art->gaze_angle, 0.0f);
        art->stop_item_throw();
        EXPECT_FALSE(art->throw_actor->is_visible());
        EXPECT_EQ(art->active_rig(), before);
        EXPECT_TRUE(before->is_visible());
    }
    art->present_item_throw(true, 0.5, true);
    EXPECT_EQ(art->throw_item, "medkit");
    art->present(true, Pose::STAND, 0, 0, "enfield");  // a present ends the throw
    EXPECT_FALSE(art->throw_actor->is_visible());
}
