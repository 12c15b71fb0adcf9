// The model rifle art: which clip a moment shows, the spine pitch, and the art following a fighter
// (eligibility, sights, pose timing, weapon points, the frame's pose interval).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/sub_viewport.h"
#include "engine/render3d/node3d.h"
#include "engine/render3d/skeleton3d.h"
#include "game/models/port_sniper_art.h"
#include "game/models/rifle_art_world.h"
#include "game/rig/rig_art.h"

namespace qrv::models {
namespace {

using Aim = port_sniper_art::Aim;
// The shot age that means no shot is playing; the art also returns to it when its clocks are
// reset.
constexpr double INF = std::numeric_limits<double>::infinity();

// Calls the chooser directly with plain numbers, so no world or model is needed. The rows sit on
// both sides of each switch: a shot age of 0.419 still works the bolt and 0.42 does not, a speed
// of 95.0 walks and 95.1 runs, and an aim 12.0 ahead stays at ready while 12.1 raises the rifle.
TEST(PortSniperArtChoice, ClipTableAtItsEdges) {
    struct Row {
        const char* what;
        double shot_age;
        bool moving_shot, moving;
        double speed, gait;
        // With this set, the aim distance does not raise the rifle: the directional row has its
        // aim 50 ahead and still expects rifle_ready.
        bool directional;
        double ahead;
        const char* clip;
        // Seconds into the clip. Fire clips start 0.021 s in and run faster than the shot's clock:
        // age 0.139 gives 0.16, times 1.28 when moving. The bolt counts from age 0.14 at 4.95
        // times speed, so age 0.3 gives 0.16 * 4.95 = 0.792. The run clip loops after 16/30 s, so
        // a gait of 0.6 lands at about 0.067.
        double time;
        Aim aim;
    };
    const Row rows[] = {
        {"standing shot", 0.0, false, false, 0, 0, false, 0, "rifle_fire", 0.021 * 1.55, Aim::SHOT_TARGET},
        {"moving shot, last fire frame", 0.139, true, true, 150, 0, false, 0, "rifle_fire_move", 0.16 * 1.28,
         Aim::SHOT_TARGET},
        {"the bolt after a standing shot", 0.3, false, false, 0, 0, false, 0, "rifle_bolt", 0.792, Aim::SHOT_TARGET},
        {"moving cuts the bolt short: walk", 0.3, false, true, 95.0, 1.25, false, 0, "rifle_walk", 0.25, Aim::NONE},
        {"moving cuts the bolt short: run", 0.3, false, true, 95.1, 0.6, false, 0, "rifle_run", 0.6 - 16.0 / 30.0,
         Aim::NONE},
        {"bolt's last moment", 0.419, false, false, 0, 0, true, 0, "rifle_bolt", (0.419 - 0.14) * 4.95,
         Aim::SHOT_TARGET},
        {"bolt over, directional", 0.42, false, false, 0, 0, true, 50, "rifle_ready", 0, Aim::NONE},
        {"aim exactly 12 in front", INF, false, false, 0, 0, false, 12.0, "rifle_ready", 0, Aim::NONE},
        {"aim 12.1 in front", INF, false, false, 0, 0, false, 12.1, "rifle_aim", 0, Aim::AIM_POINT},
        {"aim behind", INF, false, false, 0, 0, false, -40, "rifle_ready", 0, Aim::NONE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto c = port_sniper_art::choose_clip(r.shot_age, r.moving_shot, r.moving, r.speed, r.gait,
                                                    r.directional, r.ahead);
        EXPECT_EQ(c.clip, r.clip);
        EXPECT_NEAR(c.time, r.time, 1e-9);
        EXPECT_EQ(c.aim, r.aim);
    }
    // 8 px/s still counts as standing.
    EXPECT_FALSE(port_sniper_art::is_moving(8.0));
    EXPECT_TRUE(port_sniper_art::is_moving(8.01));
}

// Checks the pitch against a level barrel pointing right. Screen y grows downward, so a target
// below gives a positive angle. An offset of 1.7 over 100 is about 0.017 rad and is ignored, while
// 45 degrees up would be -0.785 rad and is held at -0.24. A NaN target must give zero, or it would
// spread into the bone's rotation.
TEST(PortSniperArtChoice, SpinePitchDeadZoneAndLimit) {
    const Vector2 barrel{1, 0};
    struct Row {
        Vector2 wanted;
        double pitch;
    };
    const Row rows[] = {
        {{3.0f, -2.0f}, 0.0},                                           // too close in front of the muzzle
        {{-50.0f, 5.0f}, 0.0},                                          // behind
        {{100.0f, 1.7f}, 0.0},                                          // within the dead zone
        {{100.0f, 100.0f * std::tan(0.1f)}, 0.1},                       // below: positive, clockwise
        {{100.0f, -100.0f * std::tan(0.2f)}, -0.2},                     // above
        {{100.0f, -100.0f}, -0.24},                                     // held at the limit
        {{std::numeric_limits<float>::quiet_NaN(), 0.0f}, 0.0},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(port_sniper_art::spine_pitch(barrel, r.wanted), r.pitch, 1e-5) << r.wanted.x << "," << r.wanted.y;
}

// Names match whole and with their case: "Enfield" is refused, and so is a bayonet form whose
// beginning is an accepted name.
TEST(PortSniperArt, AcceptsOnlyTheBoltActionRifles) {
    for (const char* w : {"enfield", "enfield_scoped", "mauser", "mauser_scoped"}) EXPECT_TRUE(port_sniper_art::accepts(w));
    for (const char* w : {"", "lewis", "webley", "enfield_bayonet", "mauser_scoped_bayonet", "Enfield"})
        EXPECT_FALSE(port_sniper_art::accepts(w)) << w;
}

class PortSniperArtTest : public ::testing::Test {
  protected:
    test::RifleArtWorld world;
};

// Walks one fighter through showing, switching weapon, hiding and showing again. The later steps
// rely on the state the earlier ones leave, so their order matters.
TEST_F(PortSniperArtTest, StandsInForTheRigWhileEligible) {
    combat::Runner* r = world.fighter({120, 120}, 9);
    auto* art = world.dress<port_sniper_art>(r, false);
    ASSERT_TRUE(art->is_ready());
    EXPECT_EQ(art->get_parent(), r->art);
    EXPECT_EQ(art->render_view->get_size(), Vector2i(70, 63)) << "in the game's look";
    world.frames(2);
    EXPECT_TRUE(art->is_visible());
    // The art hides the rig through its self-modulate alpha, which does not pass to children. The
    // model art hangs under the fighter's art node and has to stay visible itself.
    EXPECT_EQ(r->rig_art->get_self_modulate().a, 0.0f) << "the rig art runs on unseen";
    EXPECT_EQ(r->sprite->get_self_modulate().a, 0.0f) << "and so do the flat sheets";
    // "mauser_scoped": the Mauser with its sight.
    EXPECT_EQ(art->mounted_weapon, "mauser");
    ASSERT_NE(art->scope, nullptr);
    EXPECT_TRUE(art->scope->is_visible());
    EXPECT_EQ(art->scope->get_parent(), art->props.at("mauser"));
    EXPECT_TRUE(art->props.at("mauser")->is_visible());
    EXPECT_TRUE(art->effect_anchor("muzzle").has_value());
    EXPECT_FALSE(r->trace_from_visual_muzzle);

    // Switching to the Enfield hides the sight.
    r->weapon.campaign_weapon = "enfield";
    // Posing directly is enough to swap the props; no frame has to run between the weapon change
    // and the checks.
    art->refresh_pose(false);
    EXPECT_EQ(art->mounted_weapon, "enfield");
    EXPECT_FALSE(art->scope->is_visible());
    EXPECT_TRUE(art->props.at("enfield")->is_visible());
    EXPECT_FALSE(art->props.at("mauser")->is_visible());

    // Carrying a prop: the art hides, the rig shows, the clocks reset; a shot now changes nothing
    // and the fighter's points fall back to its own art.
    art->shot_age = 0.2;
    art->gait_time = 0.4;
    r->held_prop = "crate";
    world.frames(1);
    EXPECT_FALSE(art->is_visible());
    EXPECT_EQ(r->rig_art->get_self_modulate().a, 1.0f);
    EXPECT_EQ(r->sprite->get_self_modulate().a, 1.0f);
    EXPECT_EQ(art->shot_age, INF);
    EXPECT_EQ(art->gait_time, 0.0);
    // Fires the hook by hand while the art is hidden. Were the shot age set here, the art would
    // come back in the middle of a fire clip once the prop is dropped.
    r->hooks.weapon_visual_shot_started({300, 100}, false);
    EXPECT_EQ(art->shot_age, INF);
    EXPECT_FALSE(art->effect_anchor("muzzle").has_value());
    EXPECT_EQ(r->effect_weapon_point("muzzle", 1.0f), r->weapon_point("muzzle", 1.0f));
    // The first eligible frame shows the art again.
    r->held_prop.clear();
    world.frames(1);
    EXPECT_TRUE(art->is_visible());
    // Each case alone must make the fighter ineligible. The unary plus turns every lambda into a
    // plain function pointer; without it the lambdas have different types and the braced list
    // cannot be deduced.
    for (auto set : {+[](combat::Runner& f) { f.vitals.set_downed(true); }, +[](combat::Runner& f) { f.movement.stumble_left = 0.2f; },
                     +[](combat::Runner& f) { f.throws.throw_elapsed = 0.0; },
                     +[](combat::Runner& f) { f.weapon.campaign_weapon = "lewis"; }}) {
        combat::Runner& f = *r;
        // Holds copies, not references, so the values survive the change made by set.
        const auto saved = std::tuple{f.vitals.downed(), f.movement.stumble_left, f.throws.throw_elapsed, f.weapon.campaign_weapon};
        set(f);
        EXPECT_FALSE(art->eligible());
        // std::tie needs a variable to write to, and the downed state is changed through a setter,
        // so it passes through this local.
        bool was_downed = false;
        std::tie(was_downed, f.movement.stumble_left, f.throws.throw_elapsed, f.weapon.campaign_weapon) = saved;
        f.vitals.set_downed(was_downed);
        EXPECT_TRUE(art->eligible());
    }
}

using CountingArt = test::CountingArt<port_sniper_art>;

// Counts the poses in 60 frames for each setting. A rate of -1 leaves the timing to pose_interval,
// 0 poses on every frame even with an interval of 1 s, and a positive rate wins over the interval:
// 12 gives 12 poses although 1/30 s would give 30.
TEST_F(PortSniperArtTest, PoseTimingFollowsTheRateAndTheFrame) {
    combat::Runner* r = world.fighter({120, 120});
    auto* art = world.dress<CountingArt>(r, false);
    struct Row {
        int64_t rate;
        double interval;
        int poses;  // in one second of 60 frames
    };
    for (const Row row : {Row{-1, port_sniper_art::POSE_INTERVAL, 15}, Row{-1, 1.0 / 30.0, 30}, Row{0, 1.0, 60},
                          Row{12, 1.0 / 30.0, 12}}) {
        ASSERT_TRUE(art->set_property("pose_interval", row.interval));
        art->set_animation_fps(row.rate);
        // Clears the time built up under the previous row, then lets one frame settle the new
        // setting before the count starts.
        art->pose_clock = 0.0;
        world.frames(1);
        art->refreshes = 0;
        world.frames(60);
        // One pose either way is allowed, since a pose due at the edge of the second can fall on
        // either side of it.
        EXPECT_NEAR(art->refreshes, row.poses, 1) << row.rate << " " << row.interval;
    }
    // A refused value must leave the old one in place. The 1/30 read back below is the interval
    // set by the last row of the table, so a change to that row changes this check too.
    EXPECT_FALSE(art->set_property("pose_interval", 0.0));
    EXPECT_FALSE(art->set_property("pose_interval", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(art->get_property("pose_interval").as_float(), 1.0 / 30.0);
}

// Compares the same shot with and without the spine pitch, so the result does not hang on the
// clip's own barrel angle.
TEST_F(PortSniperArtTest, MirroredShotPitchesTheBarrelOntoTheTarget) {
    combat::Runner* r = world.fighter({100, 130});
    auto* art = world.dress<port_sniper_art>(r, false);
    world.frames(2);
    // The first muzzle entry is used together with the "enfield" name in the lambda below, so the
    // two must stay a pair.
    const Vector3 tip = art->RIFLE_MUZZLES[0].second;
    // The angle in radians between the drawn barrel, from breech to muzzle, and the line from
    // muzzle to target. The breech is a point BREECH_BACK behind the tip along the weapon's z
    // axis. Both ends are read anew on each call, so it measures the latest pose.
    auto barrel_error = [&](Vector2 target) {
        const Vector2 muzzle = *art->effect_anchor("muzzle");
        const Vector2 breech = art->project_weapon_point("enfield", tip - Vector3{0, 0, port_sniper_art::BREECH_BACK});
        return std::abs((muzzle - breech).angle_to(target - muzzle));
    };
    // Level, then high and low: the shot's fire clip turns the barrel toward each target.
    for (Vector2 target : {Vector2{400, 20}, Vector2{400, 160}}) {
        art->aim_spine = -1;  // no pitch: the clip's own barrel line
        art->begin_shot(target, false);
        const float unpitched = barrel_error(target);
        // Puts the bone index back before the second shot; left at -1, both shots would be posed
        // alike and the comparison would fail.
        art->aim_spine = art->skeleton->find_bone(port_sniper_art::PITCH_BONE);
        art->begin_shot(target, false);
        EXPECT_EQ(art->shot_age, 0.0);
        EXPECT_EQ(art->shot_target, target);
        EXPECT_LT(barrel_error(target), unpitched * 0.5f) << target.y;
    }
    // The fighter's own shot goes through the hooks: its flash starts at the drawn muzzle.
    const Vector2 muzzle = *art->effect_anchor("muzzle");
    EXPECT_EQ(r->effect_weapon_point("muzzle", 1.0f), muzzle);
    EXPECT_GT(muzzle.x, r->get_position().x + 20.0f) << "the muzzle is in front of the fighter";
    EXPECT_LT(muzzle.y, r->get_position().y - 20.0f) << "and at shoulder height";
    EXPECT_NE(*art->effect_anchor("ejection"), muzzle);
}

// No frame runs here, so the heading and the muzzle have to be right as soon as begin_shot
// returns.
TEST_F(PortSniperArtTest, DirectionalShotTurnsTheModelAndTracesFromItsMuzzle) {
    combat::Runner* r = world.fighter({120, 100});
    auto* art = world.dress<port_sniper_art>(r, true);
    ASSERT_TRUE(art->is_ready());
    EXPECT_EQ(art->get_parent(), r);
    EXPECT_TRUE(r->trace_from_visual_muzzle);
    EXPECT_EQ(art->source_frame_size, Vector2i(304, 218));
    EXPECT_EQ(art->render_view->get_size(), Vector2i(88, 63)) << "in the game's look";
    // A target down-left of the chest: the model turns to it, the muzzle lies that way.
    const Vector2 target{20, 140};
    art->begin_shot(target, false);
    const double yaw = art->actor->get_rotation().y;
    // The chest is 38 px above the fighter's origin: (120, 100) becomes (120, 62), so the
    // direction to the target is (-100, 78). The yaw is compared after snapping, because the model
    // turns in steps.
    EXPECT_NEAR(yaw, art->snapped_yaw(art->screen_direction_yaw(target - (r->get_position() - Vector2{0, 38}))), 1e-5);
    const Vector2 muzzle = *art->effect_anchor("muzzle");
    EXPECT_LT(muzzle.x, r->get_position().x - 15.0f);
    // A heading shorter than a pixel is ignored.
    EXPECT_FALSE(art->update_heading({0.5f, 0.5f}));
    EXPECT_EQ(art->actor->get_rotation().y, float(yaw));
}

}  // namespace
}  // namespace qrv::models
