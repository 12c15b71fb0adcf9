/*
 * Checks how keyed tracks are stored and read back, first on small hand-made clips and then on a
 * clip built from whole poses. The first two tests share a one-track builder and go through key
 * insertion and evaluation alone, so a failure there points at the clip type rather than at the
 * pose builder. The last test turns two poses into tracks, compares the stored keys with the rest
 * positions and angles, samples between them, and then overwrites one joint's keys in place.
 */
#include "game/rig/rig_clip.h"

#include <gtest/gtest.h>

#include "game/rig/clips.h"
#include "game/rig/rig_fixtures.h"

using namespace qrv;
using namespace qrv::rig;

namespace {

// Keys go in through insert_key in the order given, so a caller may list them unsorted and the
// clip has to order them itself.
RigClip one_track(double length, bool looping, RigClip::Interpolation interpolation,
                  std::initializer_list<std::pair<double, double>> keys) {
    RigClip c;
    c.length = length;
    c.loop_mode = looping ? RigClip::LoopMode::LINEAR : RigClip::LoopMode::NONE;
    int t = c.add_track("Skeleton/Root:rotation_degrees");
    c.tracks[size_t(t)].interpolation = interpolation;
    for (const auto& [time, value] : keys)
        c.insert_key(t, time, Variant(value));
    return c;
}

// The -999 fallback matches no wanted value in the table, so a nil result cannot pass for a real
// 0.
double at(const RigClip& c, double time) {
    return c.evaluate(0, time).as_float(-999);
}

}  // namespace

// The looping blend treats the first key as repeated one length later: with keys 0 at 0 s and 10
// at 0.5 s in a 1 s clip, 0.75 s is halfway from 0.5 to 1.0 and gives 5. Angles blend as plain
// numbers, so 170 to -170 passes through 0 instead of taking the short way round.
TEST(RigClipEvaluate, LinearStepSingleKeyAndLooping) {
    using I = RigClip::Interpolation;
    struct Case {
        const char* name;
        RigClip clip;
        double time;
        double want;
    } cases[] = {
        {"linear between keys", one_track(1, false, I::LINEAR, {{0, 0}, {1, 10}}), 0.25, 2.5},
        {"turns are plain numbers", one_track(1, false, I::LINEAR, {{0, 170}, {1, -170}}), 0.5, 0},
        {"before the first key", one_track(1, false, I::LINEAR, {{0.5, 4}, {1, 8}}), 0.1, 4},
        {"after the last key", one_track(2, false, I::LINEAR, {{0, 4}, {1, 8}}), 1.7, 8},
        {"a single key holds", one_track(1, false, I::LINEAR, {{0.5, 7}}), 0.0, 7},
        {"keys past the length do not count", one_track(0.2, false, I::LINEAR, {{0, 1}, {0.72, 9}}), 0.1, 1},
        {"step holds the earlier key", one_track(1, false, I::NEAREST, {{0, 1}, {0.5, 5}, {1, 9}}), 0.49, 1},
        {"step on a key", one_track(1, false, I::NEAREST, {{0, 1}, {0.5, 5}, {1, 9}}), 0.5, 5},
        {"step before the first key", one_track(1, false, I::NEAREST, {{0.3, 2}, {0.6, 5}}), 0.1, 2},
        {"looping blends from the last key to the first one length later",
         one_track(1, true, I::LINEAR, {{0, 0}, {0.5, 10}}), 0.75, 5},
        {"looping before the first key holds it", one_track(1, true, I::LINEAR, {{0.5, 10}, {0.8, 4}}), 0.25,
         10},
        {"looping wraps the time", one_track(1, true, I::LINEAR, {{0, 0}, {1, 10}}), 1.25, 2.5},
        {"not looping does not wrap", one_track(1, false, I::LINEAR, {{0, 0}, {1, 10}}), 1.25, 10},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(at(c.clip, c.time), c.want, 1e-9) << c.name;
    // With no key inside the length the result is nil, not zero: here the only key is at 1.5 s in
    // a 1 s clip.
    EXPECT_TRUE(one_track(1, false, I::LINEAR, {{1.5, 3}}).evaluate(0, 0).is_nil());
    EXPECT_TRUE(one_track(1, false, I::LINEAR, {}).evaluate(0, 0).is_nil());
}

TEST(RigClipEvaluate, InsertKeepsOrderAndReplacesWithinTolerance) {
    RigClip c = one_track(1, false, RigClip::Interpolation::LINEAR, {{0.5, 1}, {0.1, 2}, {0.9, 3}});
    ASSERT_EQ(c.tracks[0].keys.size(), 3u);
    EXPECT_EQ(c.tracks[0].keys[0].time, 0.1);
    EXPECT_EQ(c.tracks[0].keys[2].time, 0.9);
    // 4e-6 s from the key at 0.5 counts as the same time, so the value is replaced and the count
    // stays at 3.
    c.insert_key(0, 0.5 + 4e-6, Variant(7.0));
    ASSERT_EQ(c.tracks[0].keys.size(), 3u);
    EXPECT_EQ(c.tracks[0].keys[1].value, Variant(7.0));
    // 2e-5 s away is outside the tolerance and makes a separate key.
    c.insert_key(0, 0.5 + 2e-5, Variant(8.0));
    EXPECT_EQ(c.tracks[0].keys.size(), 4u);
    // A time that is not a number, or a track index that does not exist, is refused with -1.
    EXPECT_EQ(c.insert_key(0, std::nan(""), Variant(1.0)), -1);
    EXPECT_EQ(c.insert_key(5, 0.0, Variant(1.0)), -1);
}

TEST(ClipsBuild, TracksPathsAndKeyValues) {
    const PerJoint<Vector2> rest = fixtures::atlas_rest();
    ClipKey rest_key;  // three entries: no offsets at all
    ClipKey moved;
    moved.time = 0.6;
    moved.root_offset = {0, -0.7f};
    moved.angles.set(SPINE, -3);
    moved.offsets.emplace();
    moved.offsets->set(HEAD, {1, 2});
    RigClip clip = Clips::clip(rest, 1.2, true, {rest_key, moved});

    EXPECT_EQ(clip.length, 1.2);
    EXPECT_TRUE(clip.is_looping());
    // Each joint has two tracks, position at twice its index and rotation right after it, and the
    // lookups below depend on that layout.
    ASSERT_EQ(clip.tracks.size(), 30u);
    EXPECT_EQ(clip.tracks[0].path, "Skeleton/Root:position");
    EXPECT_EQ(clip.tracks[1].path, "Skeleton/Root:rotation_degrees");
    EXPECT_EQ(clip.tracks[2 * index(WEAPON)].path, "Skeleton/Root/Pelvis/Spine/Arm/Forearm/Weapon:position");
    EXPECT_EQ(clip.tracks[2 * index(BOOT) + 1].path, "Skeleton/Root/Pelvis/Thigh/Shin/Boot:rotation_degrees");
    for (const RigClip::Track& t : clip.tracks) {
        EXPECT_EQ(t.keys.size(), 2u);
        EXPECT_EQ(t.update, RigClip::UpdateMode::CONTINUOUS);
        EXPECT_EQ(t.interpolation, RigClip::Interpolation::LINEAR);
    }
    // The first pose has no offsets, so its position keys must equal the rest positions exactly.
    for (Joint j : ALL_JOINTS) {
        EXPECT_EQ(clip.tracks[size_t(2 * index(j))].keys[0].value, Variant(rest[j])) << JOINT_IDS[j];
        EXPECT_EQ(clip.tracks[size_t(2 * index(j) + 1)].keys[0].value, Variant(0.0)) << JOINT_IDS[j];
    }
    EXPECT_EQ(clip.tracks[0].keys[1].value, Variant(rest[ROOT] + Vector2(0, -0.7f)));
    EXPECT_EQ(clip.tracks[2 * index(HEAD)].keys[1].value, Variant(rest[HEAD] + Vector2(1, 2)));
    EXPECT_EQ(clip.tracks[2 * index(SPINE) + 1].keys[1].value, Variant(-3.0));
    // Halfway in time is halfway in value.
    EXPECT_NEAR(clip.evaluate(2 * index(SPINE) + 1, 0.3).as_float(), -1.5, 1e-9);
    // 0.3 s is half of the 0.6 s between the keys, so half of the -0.7 root offset applies.
    EXPECT_TRUE(fixtures::near(clip.evaluate(0, 0.3).as_vector2(), rest[ROOT] + Vector2(0, -0.35f)));

    // insert_pose stores the position as given, without adding the rest position, and a key
    // already at 0.6 s is replaced, so the count stays at 2.
    Clips::insert_pose(clip, SPINE, 0.6, {5, 5}, 12);
    EXPECT_EQ(clip.tracks[2 * index(SPINE)].keys.size(), 2u);
    EXPECT_EQ(clip.tracks[2 * index(SPINE)].keys[1].value, Variant(Vector2(5, 5)));
    EXPECT_EQ(clip.tracks[2 * index(SPINE) + 1].keys[1].value, Variant(12.0));
}
