// The directional rifle and pistol art: stride sectors, the barrel turn in the picture, raise and
// lower timing, facing and firing readiness, the pistol's scale, pose timing, the two-bone reach and
// the assets it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/log_capture.h"
#include "engine/render3d/bone_attachment3d.h"
#include "engine/render3d/node3d.h"
#include "engine/render3d/skeleton3d.h"
#include "game/models/flanders_rifle_art.h"
#include "game/models/rifle_art_world.h"

namespace qrv::models {
namespace {

using Art = flanders_rifle_art;
constexpr double PI = Art::PI;

TEST(FlandersRifleArtRules, StrideSectorsAndTheirBlend) {
    struct Row {
        double heading;
        int first, second;
        double mix;
    };
    const Row rows[] = {
        {0.997, 1, -1, 0.0},  // "pistol_run_ne" alone
        {7.5, 7, 0, 0.5},     // "pistol_run_nw" and "pistol_run" half and half
        {0.003, 0, -1, 0.0},  // "pistol_run" alone
        {2.25, 2, 3, 0.25},
        {7.996, 0, -1, 0.0},  // wraps round to straight ahead
        {std::numeric_limits<double>::quiet_NaN(), 0, -1, 0.0},
    };
    for (const Row& r : rows) {
        const Art::StrideMix m = Art::stride_mix(r.heading);
        EXPECT_EQ(m.first, r.first) << r.heading;
        EXPECT_EQ(m.second, r.second) << r.heading;
        EXPECT_NEAR(m.mix, r.mix, 1e-9) << r.heading;
    }
    EXPECT_EQ(Art::COLT_STRIDES[1], "pistol_run_ne");
    EXPECT_EQ(Art::COLT_STRIDES[7], "pistol_run_nw");
}

TEST(FlandersRifleArtRules, BarrelTurnInThePicture) {
    const Vector2 elbow{20, 20};
    // A barrel pointing right through the elbow's height: a target straight below turns it a
    // quarter, held at the limit; a target within 3 texels of the elbow changes nothing.
    const Vector2 rear{24, 20}, muzzle{30, 20};
    EXPECT_NEAR(Art::barrel_adjustment({60, 20}, elbow, muzzle, rear, PI / 3), 0.0, 1e-6);
    EXPECT_NEAR(Art::barrel_adjustment({60, 60}, elbow, muzzle, rear, PI / 3), PI / 4, 1e-5);
    EXPECT_NEAR(Art::barrel_adjustment({20, 80}, elbow, muzzle, rear, PI / 3), PI / 3, 1e-6);
    EXPECT_NEAR(Art::barrel_adjustment({20, 80}, elbow, muzzle, rear, Art::COLT_WRIST_SWEEP), PI / 12, 1e-6);
    EXPECT_EQ(Art::barrel_adjustment({22, 22}, elbow, muzzle, rear, PI / 3), 0.0);
    EXPECT_EQ(Art::barrel_adjustment({60, 60}, elbow, muzzle, muzzle + Vector2{0.4f, 0}, PI / 3), 0.0);
    // A barrel held beside the elbow (4 texels below) aims so that its own line meets the target.
    const Vector2 low_rear{24, 24}, low_muzzle{30, 24};
    const double turn = Art::barrel_adjustment({60, 20}, elbow, low_muzzle, low_rear, PI / 3);
    EXPECT_NEAR(turn, -std::asin(4.0 / 40.0), 1e-5);
}

TEST(FlandersRifleArtRules, ShortestArcIsLimitedAndSafeOnZeroVectors) {
    const Quaternion none = Art::shortest_arc({0, 0, 0}, {1, 0, 0});
    EXPECT_TRUE(none.is_equal_approx(Quaternion()));
    const Quaternion limited = Art::shortest_arc({1, 0, 0}, {0, 1, 0}, Art::FINGER_LIMIT);
    EXPECT_NEAR(limited.get_angle(), Art::FINGER_LIMIT, 1e-5);
    const Quaternion small = Art::shortest_arc({1, 0, 0}, {1, 0.1f, 0}, Art::FINGER_LIMIT);
    EXPECT_NEAR(small.get_angle(), std::atan(0.1), 1e-5);
    const Quaternion back = Art::shortest_arc({1, 0, 0}, {-1, 0, 0});
    EXPECT_TRUE(back.is_finite());
    EXPECT_NEAR(back.xform({1, 0, 0}).x, -1.0f, 1e-5);
}

class FlandersRifleArtTest : public ::testing::Test {
  protected:
    test::RifleArtWorld world;
};

TEST_F(FlandersRifleArtTest, RaiseAndLowerAfterTheRecoilWindow) {
    for (const bool pistol : {false, true}) {
        SCOPED_TRACE(pistol ? "pistol" : "rifle");
        combat::Runner* r = world.fighter({120, 120}, 5);
        auto* art = world.dress<Art>(r, true, pistol);
        ASSERT_TRUE(art->is_configured());
        const double window = pistol ? art->colt_recoil_length : Art::RIFLE_RECOIL_WINDOW;
        EXPECT_GT(window, 0.1);
        const double step = 0.01;
        auto hold = [&](bool active, double seconds) {
            for (int i = 0; i < int(std::lround(seconds / step)); ++i) art->set_trigger(step, active, {200, 100});
        };
        // From rest, 0.16 s of trigger raises fully, not a step sooner.
        hold(true, 0.15);
        EXPECT_NEAR(art->raise_weight, 0.15 / 0.16, 1e-6);
        hold(true, 0.01);
        EXPECT_EQ(art->raise_weight, 1.0);
        EXPECT_TRUE(art->trigger_active);
        // Released just inside the recoil window after a shot: it stays up.
        art->shot_age = window - 0.001;
        hold(false, 0.1);
        EXPECT_EQ(art->raise_weight, 1.0);
        EXPECT_FALSE(art->trigger_active);
        // Once the window has passed it comes down in 0.22 s.
        art->shot_age = window;
        hold(false, 0.21);
        EXPECT_NEAR(art->raise_weight, 0.01 / 0.22, 1e-6);
        hold(false, 0.01);
        EXPECT_EQ(art->raise_weight, 0.0);
        EXPECT_EQ(pistol, std::isfinite(art->colt_aim_target.x)) << "only the pistol keeps the aim point";
        r->queue_free();
        world.frames(1);
    }
}

TEST_F(FlandersRifleArtTest, FacesTurnAndFiringWaitsForTheFacing) {
    combat::Runner* r = world.fighter({120, 120}, 5);
    auto* art = world.dress<Art>(r, true);
    ASSERT_TRUE(art->is_configured());
    // Free facing: the model turns at 11 rad/s and may not fire while more than π/16 off.
    art->set_facing_steps(0);
    art->actor->set_rotation({0, 0, 0});
    EXPECT_TRUE(art->update_heading({-1, 0}));
    EXPECT_EQ(art->heading_index, 4);
    EXPECT_FALSE(art->update_heading({0.6f, 0.6f})) << "shorter than a pixel";
    EXPECT_NEAR(std::abs(art->wanted_yaw), PI, 1e-5);
    art->raise_weight = 1.0;
    const uint64_t renders = art->get_render_requests();
    world.frames(1);
    EXPECT_NEAR(std::abs(art->actor->get_rotation().y), 11.0 / 60.0, 1e-4);
    EXPECT_GT(art->get_render_requests(), renders) << "a turn renders even between poses";
    EXPECT_FALSE(art->ready_to_fire());
    world.frames(30);
    EXPECT_NEAR(std::abs(art->actor->get_rotation().y), PI, 1e-4);
    EXPECT_TRUE(art->ready_to_fire());
    art->raise_weight = 0.99;
    EXPECT_FALSE(art->ready_to_fire());
    // With facings the yaw is always the snapped one.
    art->set_facing_steps(16);
    EXPECT_TRUE(art->update_heading({1, 0.45f}));
    world.frames(1);
    EXPECT_FLOAT_EQ(art->actor->get_rotation().y, float(art->visual_yaw()));
    const double sixteenths = art->visual_yaw() / (PI / 8);
    EXPECT_NEAR(sixteenths, std::round(sixteenths), 1e-5);
}

using CountingArt = test::CountingArt<Art>;

TEST_F(FlandersRifleArtTest, PistolPoseTimingAndItsScale) {
    combat::Runner* r = world.fighter({120, 120}, 2);
    auto* art = world.dress<CountingArt>(r, true, true);
    ASSERT_TRUE(art->is_configured());
    EXPECT_EQ(art->get_parent(), r);
    ASSERT_NE(art->colt_mount, nullptr);
    EXPECT_EQ(art->props.at("colt")->get_parent(), static_cast<Node*>(art->colt_mount));
    EXPECT_EQ(art->upper_body.size(), art->colt_standing_aim.size());
    ASSERT_EQ(art->arms.size(), 6u);

    // Rate −1, lowered and idle: a pose every pose_interval; trigger held: every frame.
    art->set_animation_fps(-1);
    art->pose_interval = 1.0 / 15.0;
    world.frames(2);
    art->refreshes = 0;
    world.frames(60);
    EXPECT_NEAR(art->refreshes, 15, 1);
    art->raise_weight = 0.5;
    art->refreshes = 0;
    world.frames(30);
    EXPECT_EQ(art->refreshes, 30);

    // The pistol's scale is clamped per axis and its grip stays in the palm whatever the scale.
    auto grip = [&] { return art->props.at("colt")->get_global_transform().xform(Art::COLT_GRIP); };
    const Vector3 before = grip();
    art->set_colt_axis_scale({5.0f, 0.1f, 1.0f});
    EXPECT_EQ(art->colt_axis_scale, Vector3(3.0f, 0.25f, 1.0f));
    EXPECT_LT(grip().distance_to(before), 1e-4f);
    const Vector3 muzzle_scaled = art->props.at("colt")->to_global(Art::COLT_ANCHORS[0].second);
    art->set_colt_axis_scale({std::numeric_limits<float>::quiet_NaN(), 1, 1});
    EXPECT_EQ(art->colt_axis_scale, Vector3(3.0f, 0.25f, 1.0f)) << "a non-finite scale is refused";
    art->set_colt_scale(2.0);
    EXPECT_LT(grip().distance_to(before), 1e-4f);
    EXPECT_NE(art->props.at("colt")->to_global(Art::COLT_ANCHORS[0].second), muzzle_scaled);
    art->set_colt_scale(-1.0);
    EXPECT_EQ(art->colt_scale, 2.0);

    // The pistol points go to the fighter; stumbling does not put it away, a carried prop does.
    EXPECT_TRUE(r->hooks.weapon_visual_anchor("muzzle").has_value());
    r->movement.stumble_left = 0.3f;
    EXPECT_TRUE(art->eligible());
    r->movement.stumble_left = 0.0f;
    r->held_prop = "crate";
    world.frames(5);
    EXPECT_FALSE(art->is_visible());
    EXPECT_FALSE(r->hooks.weapon_visual_anchor("muzzle").has_value());
}

TEST_F(FlandersRifleArtTest, ArmReachFitsAndSurvivesZeroVectors) {
    combat::Runner* r = world.fighter({120, 120}, 5);
    auto* art = world.dress<Art>(r, true);
    ASSERT_EQ(art->arms.size(), 6u);
    Skeleton3D* s = art->skeleton;
    const int upper = art->arms[Art::LEFT_ARM], fore = art->arms[Art::LEFT_ARM + 1], hand = art->arms[Art::LEFT_ARM + 2];
    auto origin = [&](int b) { return s->get_bone_global_pose(b).origin; };
    art->sample_pose("rifle_ready", 0.0);
    const double l1 = origin(fore).distance_to(origin(upper)), l2 = origin(hand).distance_to(origin(fore));
    // A reachable offset lands the hand there with the bones' lengths kept.
    const Vector3 goal = origin(hand) + Vector3{0.02f, 0.05f, 0.03f};
    art->fit_arm(upper, fore, hand, {0.02f, 0.05f, 0.03f});
    EXPECT_LT(origin(hand).distance_to(goal), 1e-3f);
    EXPECT_NEAR(origin(fore).distance_to(origin(upper)), l1, 1e-4);
    EXPECT_NEAR(origin(hand).distance_to(origin(fore)), l2, 1e-4);
    // Reaching onto the shoulder itself, far out along a straight arm, or by a non-finite offset
    // leaves every pose finite.
    const std::function<Vector3()> offsets[] = {
        [&] { return origin(upper) - origin(hand); },
        [&] { return (origin(hand) - origin(upper)) * 5.0f; },
        [&] { return Vector3{std::numeric_limits<float>::infinity(), 0, 0}; },
    };
    for (const auto& offset : offsets) {
        art->sample_pose("rifle_ready", 0.0);
        art->fit_arm(upper, fore, hand, offset());
        for (int b : {upper, fore, hand}) EXPECT_TRUE(s->get_bone_global_pose(b).is_finite());
    }
    // The straight arm: bend it fully out along the reach first, then reach further.
    art->sample_pose("rifle_ready", 0.0);
    art->fit_arm(upper, fore, hand, (origin(hand) - origin(upper)) * 5.0f);
    art->fit_arm(upper, fore, hand, (origin(hand) - origin(upper)) * 5.0f);
    for (int b : {upper, fore, hand}) EXPECT_TRUE(s->get_bone_global_pose(b).is_finite());
    // Bad bone indices do nothing.
    art->fit_arm(-1, fore, hand, {0.1f, 0, 0});
}

TEST_F(FlandersRifleArtTest, WithFacingsThePistolAimsAlongTheDrawnFacing) {
    combat::Runner* r = world.fighter({120, 120}, 2);
    auto* art = world.dress<Art>(r, true, true);
    ASSERT_TRUE(art->is_configured());
    const Vector2 from = r->get_global_position();
    // An aim 10° off the nearest of 16 facings (the facings lie 22.5° apart on the ground).
    const double facing = art->snapped_yaw(art->screen_direction_yaw({1, 0.3f}));
    const double off = facing + 10.0 * PI / 180.0;
    Vector2 target;
    for (float x = -1.0f; x <= 1.0f; x += 0.0005f) {
        // The screen direction whose ground yaw is `off`, found on the half circle facing right.
        const Vector2 d{std::sqrt(std::max(0.0f, 1.0f - x * x)), x};
        if (std::abs(Art::wrap_angle(art->screen_direction_yaw(d) - off)) < 2e-3) target = from + d * 200.0f;
    }
    ASSERT_NE(target, Vector2{});
    ASSERT_TRUE(art->update_heading(target - from));
    ASSERT_NEAR(art->visual_yaw(), facing, 1e-6);
    const Vector2 drawn = art->drawn_aim_target(target);
    EXPECT_NEAR(drawn.distance_to(from), Art::DRAWN_AIM_REACH, 0.5f);
    EXPECT_NEAR(Art::wrap_angle(art->screen_direction_yaw(drawn - from) - facing), 0.0, 5e-3);
    EXPECT_GT(std::abs(Art::wrap_angle(art->screen_direction_yaw(target - from) - facing)), 0.15);
    // Free facing aims at the target itself.
    art->set_facing_steps(0);
    EXPECT_EQ(art->drawn_aim_target(target), target);
}

// A model with one bone renamed or a clip dropped.
class CutColtArt : public Art {
  public:
    std::function<void(ModelScene&)> cut;
    ModelSceneRef model_scene() override {
        const ModelSceneRef real = load_model(sidearm ? COLT_MODEL : MODEL);
        if (!real) return real;
        auto copy = std::make_shared<ModelScene>(*real);
        cut(*copy);
        return copy;
    }
};

TEST_F(FlandersRifleArtTest, ABrokenModelHidesTheArtWithAWarning) {
    struct Case {
        const char* what;
        std::function<void(ModelScene&)> cut;
        bool pistol = true;
    };
    auto drop = [](const char* clip) {
        return [clip](ModelScene& s) {
            auto copy = AnimationLibrary::create();
            for (const std::string& name : s.clips->get_animation_list())
                if (name != clip) (void)copy->add_animation(name, s.clips->get_animation(name));
            s.clips = copy;
        };
    };
    auto rename = [](const char* from) {
        return [from](ModelScene& s) {
            for (auto& b : s.bones)
                if (b.name == from) b.name = "Elsewhere";
        };
    };
    const Case cases[] = {
        {"no index finger", rename("ValveBiped.Bip01_R_Finger11")},
        {"no support finger", rename("ValveBiped.Bip01_L_Finger2")},
        {"socket off the right hand", rename("ValveBiped.Bip01_R_Hand")},
        {"no stride clip", drop("pistol_run_se")},
        {"a rifle model without its bolt clip", drop("rifle_bolt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        combat::Runner* r = world.fighter({120, 120}, c.pistol ? 2 : 5);
        auto* art = r->make_child<CutColtArt>();
        art->cut = c.cut;
        art->settings = world.settings.get();
        art->sidearm = c.pistol;
        LogCapture log;
        art->configure(r, true);
        EXPECT_GT(log.count(LogLevel::WARNING), 0u);
        EXPECT_FALSE(art->is_configured());
        EXPECT_FALSE(art->is_visible());
        world.frames(2);
        EXPECT_FALSE(art->is_visible());
        EXPECT_FALSE(r->hooks.weapon_visual_anchor && r->hooks.weapon_visual_anchor("muzzle").has_value());
        EXPECT_EQ(r->sprite->get_self_modulate().a, 1.0f) << "the fighter's own art still shows";
        r->queue_free();
        world.frames(1);
    }
}

}  // namespace
}  // namespace qrv::models
