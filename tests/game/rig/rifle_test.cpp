// The art-matched rifle fire clips: every key puts the rig where the drawn sheet frame stands.
#include <gtest/gtest.h>

#include <cmath>

#include "game/rig/clips.h"
#include "game/rig/manual.h"
#include "game/rig/rifle.h"
#include "game/rig/rig_fixtures.h"
#include "game/rig/stances.h"

using namespace qrv;
using namespace qrv::rig;

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;

}  // namespace

// At every sample's key time the posed weapon's muzzle and both wrists lie on that sample's measured
// points, the barrel and forearms point at their measured angles, and the last key repeats the first
// at the clip's length.
TEST(RifleClips, EveryKeyStandsOnItsSheetFrame) {
    const PerJoint<Vector2> rest = fixtures::atlas_rest();
    const struct {
        const char* id;
        double seconds;
        std::vector<double> times;
    } cases[] = {{"qrv_fire_standing", 0.64, {0, 0.16, 0.32, 0.48, 0.64}},
                 {"qrv_fire_kneeling", 0.72, {0, 0.18, 0.36, 0.54, 0.72}},
                 {"qrv_fire_prone", 0.54, {0, 0.18, 0.36, 0.54}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Rifle::Clip* clip = Rifle::find(c.id);
        ASSERT_NE(clip, nullptr);
        EXPECT_NEAR(Rifle::seconds(c.id), c.seconds, 1e-12);
        std::vector<ClipKey> keys = Rifle::keys(rest, c.id);
        ASSERT_EQ(keys.size(), c.times.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(keys[i].time, c.times[i], 1e-9);
            const Rifle::Sample& s = clip->frames[i % clip->frames.size()];
            PerJoint<Transform2D> world = fixtures::key_frames(rest, keys[i]);
            auto frame_point = [](Vector2 rig_point) { return rig_point + Rifle::ART_ORIGIN; };
            EXPECT_TRUE(fixtures::near(frame_point(world[WEAPON].xform(Manual::rifle_anchor("muzzle"))),
                                       s.muzzle, 2e-3f));
            EXPECT_TRUE(fixtures::near(frame_point(world[FOREARM].xform(Stances::TRIGGER_WRIST)),
                                       s.near_wrist, 2e-3f));
            EXPECT_TRUE(fixtures::near(frame_point(world[REAR_FOREARM].xform(Stances::SUPPORT_WRIST)),
                                       s.far_wrist, 2e-3f));
            EXPECT_NEAR(std::remainder(world[WEAPON].get_rotation() / DEG - s.barrel, 360.0f), 0.0f, 1e-3f);
            EXPECT_NEAR(std::remainder(world[FOREARM].get_rotation() / DEG - s.forearms.x, 360.0f), 0.0f,
                        1e-3f);
            EXPECT_NEAR(std::remainder(world[REAR_FOREARM].get_rotation() / DEG - s.forearms.y, 360.0f), 0.0f,
                        1e-3f);
            // The head carries its shift; a joint without an angle stands at absolute angle 0.
            const WorldStance& stance = Rifle::stance(clip->stance);
            EXPECT_TRUE(fixtures::near(frame_point(world[HEAD].origin), stance.points[HEAD] + s.head, 1e-3f));
            EXPECT_NEAR(std::remainder(world[PELVIS].get_rotation() / DEG, 360.0f), 0.0f, 1e-3f);
        }
        ClipKey first = keys.front(), last = keys.back();
        last.time = first.time;
        EXPECT_EQ(first, last);
    }
    // Standing frame 0 puts the weapon bone at (69, 67), unturned.
    PerJoint<Transform2D> world = fixtures::key_frames(rest, Rifle::keys(rest, Rifle::FIRST_CLIP)[0]);
    EXPECT_TRUE(fixtures::near(world[WEAPON].origin + Rifle::ART_ORIGIN, {69, 67}, 1e-3f));
    for (const Rifle::Sample& s : Rifle::PRONE_FRAMES)
        EXPECT_EQ(s.barrel, 0.0f);
}

// The built-in library's stepped fire clips, sampled at each sample's key time onto a real rig, put
// the drawn muzzle and both wrists on the measured points.
TEST(RifleClips, SampledClipsHoldTheMeasuredPoints) {
    auto rig = fixtures::rig_of();
    ClipLibrary library = Clips::defaults(*rig);
    for (const Rifle::Clip& clip : Rifle::CLIPS) {
        SCOPED_TRACE(clip.id);
        const RigClip* made = library.find(clip.id);
        ASSERT_NE(made, nullptr);
        for (size_t i = 0; i < clip.frames.size(); ++i) {
            const double t = double(i) * clip.ms / 1000.0;
            Clips::sample_pose(*rig, *made, t);
            const Rifle::Sample& s = clip.frames[i];
            auto at = [&](Joint j, Vector2 p) { return rig->rig_transform(j).xform(p) + Rifle::ART_ORIGIN; };
            EXPECT_TRUE(fixtures::near(at(WEAPON, Manual::rifle_anchor("muzzle")), s.muzzle, 2e-3f)) << i;
            EXPECT_TRUE(fixtures::near(at(FOREARM, Stances::TRIGGER_WRIST), s.near_wrist, 2e-3f)) << i;
            EXPECT_TRUE(fixtures::near(at(REAR_FOREARM, Stances::SUPPORT_WRIST), s.far_wrist, 2e-3f)) << i;
            EXPECT_EQ(Rifle::frame_number(clip.id, t), int(i));
        }
    }
}

TEST(RifleClips, FrameNumbers) {
    const struct {
        double time;
        int frame;
    } cases[] = {{0.159, 0}, {0.16, 1}, {0.32, 2}, {0.6399, 3}, {0.64, 0}, {5.0, 0}, {-0.2, 0}, {NAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Rifle::frame_number(Rifle::FIRST_CLIP, c.time), c.frame) << c.time;
    EXPECT_EQ(Rifle::frame_number("qrv_fire_prone", 0.36), 2);
    EXPECT_EQ(Rifle::frame_number("qrv_fire_kneeling", 0.539), 2);
    EXPECT_EQ(Rifle::frame_number("nothing", 0.3), 0);
}

TEST(RifleClips, NonFiniteSampleGivesTheRestPose) {
    const PerJoint<Vector2> rest = fixtures::atlas_rest();
    Rifle::Sample bad = Rifle::STANDING_FRAMES[1];
    bad.barrel = NAN;
    ClipKey k = Rifle::pose(rest, Rifle::STANDING, bad, 0.16);
    EXPECT_EQ(k.time, 0.16);
    for (Joint j : ALL_JOINTS) {
        EXPECT_EQ(k.angle(j), 0.0f);
        EXPECT_EQ(k.offset(j), Vector2());
    }
}
