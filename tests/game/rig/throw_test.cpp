// Reload and throw clips built from hand samples, the flight preview, and the battle throw rules.
#include <gtest/gtest.h>

#include <cmath>

#include "game/rig/attachment.h"
#include "game/rig/battle_throw.h"
#include "game/rig/class_reload.h"
#include "game/rig/clips.h"
#include "game/rig/item_throw.h"
#include "game/rig/manual.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/rig_fixtures.h"
#include "game/rig/stances.h"
#include "game/shell/core/arena.h"

using namespace qrv;
using namespace qrv::rig;

namespace {

// Radians per degree: multiply to get radians, divide to get back to degrees. Samples and clip
// keys hold degrees, transforms hold radians.
constexpr float DEG = 3.14159265358979323846f / 180.0f;

// Frame space of the sheets to rig space.
Vector2 rig_point(Vector2 frame_point) {
    // Stance points and hand places are written in the sheets' frame; taking off the art origin
    // puts them in the space of the rig's transforms.
    return frame_point - Rifle::ART_ORIGIN;
}

// Pairs a table of samples with the function that turns it into keys, so one test can walk reloads
// and throws alike. The span only views the table, and the lambdas capture nothing, which lets
// them convert to plain function pointers.
struct HandClip {
    const char* id;
    std::span<const HandSample> samples;
    std::vector<ClipKey> (*make)(const PerJoint<Vector2>&);
};

const HandClip HAND_CLIPS[] = {
    {"reload_sidearm", ClassReload::PISTOL_FRAMES,
     [](const PerJoint<Vector2>& r) {
         // The samples are fetched by id here, while the entry names the table directly. An id
         // that led to another table would fail against the entry's own samples.
         return ClassReload::keys_for_pose(r, Rifle::STANDING, ClassReload::frames("reload_sidearm"));
     }},
    {"reload_hip", ClassReload::MG_FRAMES,
     [](const PerJoint<Vector2>& r) {
         return ClassReload::keys_for_pose(r, Rifle::STANDING, ClassReload::frames("reload_hip"));
     }},
    {"throw_overhand", ItemThrow::OVERHAND_FRAMES,
     [](const PerJoint<Vector2>& r) { return ItemThrow::keys(r, "throw_overhand"); }},
    {"throw_underhand", ItemThrow::UNDERHAND_FRAMES,
     [](const PerJoint<Vector2>& r) { return ItemThrow::keys(r, "throw_underhand"); }},
};

}  // namespace

// At every sample the posed rig's near wrist holds the item's grip at the sample's place and angle,
// the far wrist sits where the sample puts it, and the body keeps the standing stance.
TEST(HandSampleClips, EveryKeyHoldsItsSample) {
    const PerJoint<Vector2> rest = fixtures::atlas_rest();
    // Near-hand samples are offsets from the near shoulder, and far-hand samples may be offsets
    // from the far one, so both shoulders of the standing stance are needed.
    const Vector2 near_shoulder = Rifle::STANDING.points[ARM],
                  far_shoulder = Rifle::STANDING.points[REAR_ARM];
    for (const HandClip& c : HAND_CLIPS) {
        SCOPED_TRACE(c.id);
        std::vector<ClipKey> keys = c.make(rest);
        // One key per sample. It has to stop the test on failure, because the loop below uses the
        // key's index to read the samples.
        ASSERT_EQ(keys.size(), c.samples.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(i);
            const HandSample& s = c.samples[i];
            EXPECT_DOUBLE_EQ(keys[i].time, s.time);
            PerJoint<Transform2D> world = fixtures::key_frames(rest, keys[i]);
            Vector2 hand = rig_point(near_shoulder + s.near_hand);
            // The far hand has two possible bases. Held to the item, its offset turns with the
            // item: (10, 0) at 90 degrees becomes (0, 10), below the near hand. Otherwise it is a
            // plain offset from the far shoulder.
            Vector2 far = s.far_from == HandSample::FarFrom::ITEM
                              ? hand + s.far_hand.rotated(s.item_angle * DEG)
                              : rig_point(far_shoulder + s.far_hand);
            EXPECT_TRUE(fixtures::near(world[FOREARM].xform(Stances::TRIGGER_WRIST), hand, 2e-3f));
            EXPECT_TRUE(fixtures::near(world[REAR_FOREARM].xform(Stances::SUPPORT_WRIST), far, 2e-3f));
            // The wrist and the grip are both tested against the same hand point. Either one
            // drifting would show the item floating beside the hand.
            EXPECT_TRUE(fixtures::near(world[WEAPON].xform(Manual::RIFLE_GRIP), hand, 2e-3f));
            // Angles are compared modulo a full turn: -170 and 190 are the same direction, and the
            // remainder of their difference, -360, is 0.
            EXPECT_NEAR(std::remainder(world[WEAPON].get_rotation() / DEG - s.item_angle, 360.0f), 0.0f,
                        1e-3f);
            EXPECT_NEAR(std::remainder(world[FOREARM].get_rotation() / DEG - s.forearms.x, 360.0f), 0.0f,
                        1e-3f);
            // The body must not follow the arms: pelvis and head stay on their standing points
            // through the whole clip.
            EXPECT_TRUE(
                fixtures::near(world[PELVIS].origin, rig_point(Rifle::STANDING.points[PELVIS]), 1e-3f));
            EXPECT_TRUE(fixtures::near(world[HEAD].origin, rig_point(Rifle::STANDING.points[HEAD]), 1e-3f));
        }
        // Every clip starts and ends in the same pose.
        EXPECT_EQ(c.samples.front().near_hand, c.samples.back().near_hand);
        // Equal first and last samples let the clip begin and finish in one pose without a jump.
        EXPECT_EQ(c.samples.front().forearms, c.samples.back().forearms);
    }
    EXPECT_DOUBLE_EQ(ClassReload::frames("reload_sidearm").back().time, 1.14);
    // An id without samples of its own still gets a usable table, here one that ends at 1.4
    // seconds.
    EXPECT_DOUBLE_EQ(ClassReload::frames("anything").back().time, 1.4);
}

TEST(HandSampleClips, ThrowAnglesTurnTheShortWay) {
    const PerJoint<Vector2> rest = fixtures::atlas_rest();
    for (const char* id : {"throw_overhand", "throw_underhand"}) {
        std::vector<ClipKey> keys = ItemThrow::keys(rest, id);
        // The converter's own angles for the same samples, before they are carried on from key to
        // key; they are the reference for direction.
        std::vector<ClipKey> raw = ClassReload::keys_for_pose(rest, Rifle::STANDING, ItemThrow::frames(id));
        ASSERT_EQ(keys.size(), raw.size());
        for (size_t k = 1; k < keys.size(); ++k)
            for (Joint j : ALL_JOINTS) {
                // Keys are blended linearly, so a step from 170 to -170 would swing 340 degrees
                // backwards. Carried on, the second key is 190 and the step is 20.
                EXPECT_LE(std::fabs(keys[k].angle(j) - keys[k - 1].angle(j)), 180.0f) << id << " key " << k;
                // The same direction as the converter's angle, only carried on.
                EXPECT_NEAR(std::remainder(keys[k].angle(j) - raw[k].angle(j), 360.0f), 0.0f, 1e-3f);
            }
    }
}

TEST(HandSampleClips, NonFiniteSamplesAreLeftOut) {
    const PerJoint<Vector2> rest = fixtures::atlas_rest();
    // A copy, because the shared table is constant and the test needs to spoil some entries.
    std::vector<HandSample> samples(ClassReload::MG_FRAMES.begin(), ClassReload::MG_FRAMES.end());
    // Three different samples are spoiled in three different fields: an angle, the time, and one
    // coordinate of a hand. One bad number is enough to drop its sample.
    samples[2].item_angle = NAN;
    samples[4].time = INFINITY;
    samples[5].far_hand.x = -INFINITY;
    std::vector<ClipKey> keys = ClassReload::keys_for_pose(rest, Rifle::STANDING, samples);
    // The spoiled samples are left out whole, neither repaired nor replaced, and their neighbours
    // stay.
    ASSERT_EQ(keys.size(), samples.size() - 3);
    for (const ClipKey& k : keys) {
        EXPECT_TRUE(std::isfinite(k.time));
        for (Joint j : ALL_JOINTS) {
            EXPECT_TRUE(std::isfinite(k.angle(j)));
            EXPECT_TRUE(k.offset(j).is_finite());
        }
    }
}

TEST(HandSampleClips, KeepGripPutsTheGripOnTheWristBetweenKeys) {
    auto rig = fixtures::rig_of();
    std::vector<ClipKey> keys = ClassReload::keys(*rig, "reload_hip");
    RigClip clip = Clips::clip(*rig, keys.back().time, false, keys);
    Clips::sample_pose(*rig, clip, 0.25);  // between two keys: the linear blend drifts off the hand
    // Has to follow the sampling: it works from the forearm as just posed and sets the weapon to
    // match. Sampling again would bring the drift back.
    ClassReload::keep_grip(*rig);
    Transform2D weapon = rig->rig_transform(WEAPON), forearm = rig->rig_transform(FOREARM);
    EXPECT_TRUE(
        fixtures::near(weapon.xform(Manual::RIFLE_GRIP), forearm.xform(Stances::TRIGGER_WRIST), 1e-3f));
    // pose_at reads the same frames off the clip that sampling writes onto the bones.
    for (Joint j : {SPINE, FOREARM, REAR_FOREARM, BOOT}) {
        // The weapon is not in this list because keep_grip has moved it off its sampled frame. The
        // forearm is, which also shows that keep_grip leaves the arm alone.
        Transform2D a = ItemThrow::pose_at(*rig, clip, j, 0.25), b = rig->rig_transform(j);
        EXPECT_TRUE(fixtures::near(a.origin, b.origin, 1e-3f)) << JOINT_IDS[j];
        EXPECT_NEAR(a.get_rotation(), b.get_rotation(), 1e-4f) << JOINT_IDS[j];
    }
}

TEST(ItemThrowPreview, ReleaseScalesAndTheItemLandsOnTheGround) {
    auto rig = fixtures::rig_of();
    // The flight needs an item in the hand: the landing checks below measure its sprite.
    ASSERT_TRUE(Attachment::equip(*rig, "grenade"));
    std::vector<ClipKey> keys = ItemThrow::keys(*rig, "throw_overhand");
    RigClip clip = Clips::clip(*rig, 1.27, false, keys);
    EXPECT_DOUBLE_EQ(ItemThrow::release_time(clip, "throw_overhand"), 0.48);
    RigClip longer = clip;
    // Only the length changes, not the keys. The release keeps its share of the clip: 0.48 * 2.54
    // / 1.27 = 0.96.
    longer.length = 2.54;
    EXPECT_NEAR(ItemThrow::release_time(longer, "throw_overhand"), 0.96, 1e-12);

    struct Case {
        const char* id;
        double length, release, landing;
        float spin;
    };
    for (const Case& c : {Case{"throw_overhand", 1.27, 0.48, 1.1, 360.0f},
                          Case{"throw_underhand", 0.96, 0.35, 0.76, 99.0f}}) {
        SCOPED_TRACE(c.id);
        RigClip clip = Clips::clip(*rig, c.length, false, ItemThrow::keys(*rig, c.id));
        // Taken from the clip at the release, not from the bones, so it stays valid as the hand's
        // starting point while the bones are posed at later times.
        Transform2D forearm = ItemThrow::pose_at(*rig, clip, FOREARM, c.release);
        const Vector2 start = forearm.xform(Stances::TRIGGER_WRIST);
        // At the release itself the item is still held.
        Clips::sample_pose(*rig, clip, c.release);
        ItemThrow::preview(*rig, clip, c.id, c.release);
        EXPECT_TRUE(fixtures::near(rig->rig_transform(WEAPON).xform(Manual::RIFLE_GRIP), start, 1e-3f));
        // Just after it the grip has left the hand along the path.
        Clips::sample_pose(*rig, clip, c.release + 0.02);
        // The preview moves the weapon bone, so each time is sampled afresh before it; sampling
        // afterwards would put the item back in the hand.
        ItemThrow::preview(*rig, clip, c.id, c.release + 0.02);
        Vector2 grip = rig->rig_transform(WEAPON).xform(Manual::RIFLE_GRIP);
        EXPECT_GT(grip.x, start.x);
        // From the landing on the item lies still, its lowest corner on the ground line, turned by the
        // whole spin.
        for (double t : {c.landing, c.length}) {
            // The landing and the end of the clip must give the same result, which shows that the
            // item stops once it is down.
            Clips::sample_pose(*rig, clip, t);
            ItemThrow::preview(*rig, clip, c.id, t);
            Transform2D item = rig->rig_transform(WEAPON);
            Sprite2D* sprite = Attachment::weapon_sprite(*rig);
            Vector2 half = sprite->get_texture()->get_sizev() * 0.5f;
            float lowest = -1e9f;
            // With y growing downward the lowest corner has the largest y. All four are tried
            // because the item's turn decides which one touches the ground.
            for (Vector2 corner :
                 {Vector2(-half.x, -half.y), Vector2(half.x, -half.y), Vector2(-half.x, half.y), half})
                lowest = std::max(lowest, item.xform(sprite->get_transform().xform(corner)).y);
            EXPECT_NEAR(lowest, ItemThrow::GROUND_Y, 1e-3f);
            // The weapon's angle in the clip is relative to the forearm, so its direction at the
            // release is the sum of the two, and the spin is added to that.
            float weapon_turn = float(clip.evaluate(Clips::rotation_track(WEAPON), c.release).as_float());
            float expected = forearm.get_rotation() / DEG + weapon_turn + c.spin;
            // The remainder swallows the overhand's full turn of 360, so it is the underhand's 99
            // degrees that shows the spin being applied.
            EXPECT_NEAR(std::remainder(item.get_rotation() / DEG - expected, 360.0f), 0.0f, 1e-2f);
        }
    }
}

TEST(BattleThrowRules, ReleaseOffsetsAnglesAndClips) {
    EXPECT_EQ(BattleThrow::clip(false), "throw_overhand");
    EXPECT_EQ(BattleThrow::clip(true), "throw_underhand");
    // Measured from the feet for a thrower facing right; negative y is above the ground.
    EXPECT_TRUE(fixtures::near(BattleThrow::release_offset(false), {14, -31}));
    EXPECT_TRUE(fixtures::near(BattleThrow::release_offset(true), {10, -14}));
    // Radians: 0.1047 is 6 degrees and 0.2094 is 12.
    EXPECT_NEAR(BattleThrow::release_rotation(false), 0.1047f, 1e-4f);
    EXPECT_NEAR(BattleThrow::release_rotation(true), 0.2094f, 1e-4f);
    EXPECT_EQ(BattleThrow::item_id(true), "medkit");
    EXPECT_EQ(BattleThrow::item_id(false), "grenade");
    EXPECT_EQ(BattleThrow::arc_height(false), 52.0f);
    EXPECT_EQ(BattleThrow::arc_height(true), 10.0f);
    // The lift takes the flight's progress from 0 to 1. It reaches the full arc height halfway and
    // is back to zero at the landing.
    EXPECT_NEAR(BattleThrow::arc_lift(0.5f, false), 52.0f, 1e-4f);
    EXPECT_NEAR(BattleThrow::arc_lift(1.0f, true), 0.0f, 1e-4f);
    // Facing left mirrors x only; the art scale then scales both.
    const Vector2 feet{300, 200};
    EXPECT_TRUE(fixtures::near(BattleThrow::release_point(feet, -1, 1, false), feet + Vector2(-14, -31)));
    EXPECT_TRUE(fixtures::near(BattleThrow::release_point(feet, -1, 1, true), feet + Vector2(-10, -14)));
    // The scale applies to the offset, not to the feet: (14, -31) * 1.55 is (21.7, -48.05), giving
    // (321.7, 151.95).
    EXPECT_TRUE(
        fixtures::near(BattleThrow::release_point(feet, 1, 1.55f, false), feet + Vector2(14, -31) * 1.55f));
}

// At 60 physics steps a second the clip clock runs 1.7 / 60 per step: the grenade leaves the hand in
// step 17 and the throw ends in step 32; the medkit in steps 13 and 26. The side the thrower faces
// changes nothing of the timing.
TEST(BattleThrowRules, ReleaseAndRecoveryStepsAtSixtyStepsASecond) {
    struct Case {
        bool underfoot;
        int release_step, end_step;
    };
    for (const Case& c : {Case{false, 17, 32}, Case{true, 13, 26}}) {
        for (float facing : {1.0f, -1.0f}) {
            double clock = 0.0;
            int released = -1, ended = -1, releases = 0;
            Vector2 origin;
            // Runs until the throw has recovered, with a limit of one second. If it never does,
            // ended stays -1 and fails the comparison below.
            for (int step = 1; step <= 60 && ended < 0; ++step) {
                double before = clock;
                clock = BattleThrow::advance(clock, 1.0 / 60.0);
                // The release is judged from the clock before and after the step, so it fires in
                // the step that crosses it. Step 16 ends at 0.4533 and step 17 at 0.4817, either
                // side of 0.48.
                if (BattleThrow::releases(before, clock, c.underfoot)) {
                    ++releases;
                    released = step;
                    origin = BattleThrow::release_point({0, 0}, facing, 1.0f, c.underfoot);
                }
                if (BattleThrow::recovered(clock, c.underfoot)) ended = step;
            }
            // Counted separately, since released would hold just the last step if the item left
            // the hand more than once.
            EXPECT_EQ(releases, 1);
            EXPECT_EQ(released, c.release_step) << c.underfoot;
            EXPECT_EQ(ended, c.end_step) << c.underfoot;
            EXPECT_EQ(origin.x > 0, facing > 0);
        }
    }
    EXPECT_NEAR(17 * 1.7 / 60, 0.4817, 1e-4);
}

TEST(BattleThrowRules, LandingKeepsUnderhandThrowsWithinReach) {
    using shell::Arena;
    const Vector2 feet_layout{400, 300};
    const Vector2 feet = Arena::to_world(feet_layout);
    // A unit vector, (0.6, 0.8), so the case's distance is the exact length in layout units.
    const Vector2 direction = Vector2(3, 4) / 5.0f;
    struct Case {
        float distance;
        float landed;
    };
    // Under, at and over the reach of 64. Aimed at 200, the target is (520, 460) and the item
    // comes down at (438.4, 351.2), on the same line from the feet.
    for (const Case& c : {Case{40, 40}, Case{64, 64}, Case{200, 64}}) {
        Vector2 target = Arena::to_world(feet_layout + direction * c.distance);
        // The throw takes world points, but the reach is held in layout units, so the result is
        // converted back before it is measured.
        Vector2 down = Arena::to_layout(BattleThrow::landing(feet, target, true));
        EXPECT_NEAR((down - feet_layout).length(), c.landed, 1e-2f) << c.distance;
        EXPECT_TRUE(fixtures::near((down - feet_layout) / c.landed, direction, 1e-4f));
        // Overhand lands on the aimed point whatever the distance.
        EXPECT_EQ(BattleThrow::landing(feet, target, false), target);
    }
    // A target on the feet has no direction: the item lands on the feet, finite.
    Vector2 at_feet = BattleThrow::landing(feet, feet, true);
    EXPECT_TRUE(at_feet.is_finite());
    EXPECT_EQ(at_feet, feet);
    // A target that is not finite also falls back to the feet, in both kinds of throw, so no NaN
    // or infinity reaches the item's position.
    EXPECT_EQ(BattleThrow::landing(feet, Vector2(NAN, 3), true), feet);
    EXPECT_EQ(BattleThrow::landing(feet, Vector2(INFINITY, 3), false), feet);
}

TEST(BattleThrowRules, ProjectileArtReadsTheCatalogAndSavedGrips) {
    const std::filesystem::path dir = fixtures::scratch_dir("throw");
    // Names a file that does not exist, so the grips come from the catalog alone and not from
    // saved anchors.
    const std::filesystem::path none = dir / "missing.json";
    RigPictures pictures;
    BattleThrow::ProjectileArt grenade = BattleThrow::projectile_art(pictures, false, none);
    EXPECT_EQ(grenade.texture, "assets/qrv/weapons/grenade.png");
    EXPECT_EQ(grenade.grip, Vector2(5, 6));
    EXPECT_EQ(grenade.density, 1.0f);
    BattleThrow::ProjectileArt medkit = BattleThrow::projectile_art(pictures, true, none);
    EXPECT_EQ(medkit.texture, "assets/props/medkit_dressing_pouch_34.png");
    EXPECT_EQ(medkit.grip, Vector2(15, 4));
    EXPECT_EQ(medkit.density, 3.0f);
    // A saved override is clamped and made whole as the catalog does.
    const std::filesystem::path file = dir / "anchors.json";
    fixtures::write_text(file, R"({"version": 1, "anchors": {"grenade/profile": {"grip": [6.5, -900]}}})");
    BattleThrow::ProjectileArt moved = BattleThrow::projectile_art(pictures, false, file);
    // Both repairs in one grip: 6.5 is rounded to 7, and -900 is held at the limit of -32.
    EXPECT_EQ(moved.grip, Vector2(7, -32));
    // The saved file names just the grenade, so the medkit read through it keeps its catalog grip.
    EXPECT_EQ(BattleThrow::projectile_art(pictures, true, file).grip, Vector2(15, 4));
}
