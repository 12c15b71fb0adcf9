// The built-in clip library of each skin, its builders, the validity rule for stored libraries,
// clip equality and the move of old libraries onto the parts-atlas rig.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/rig/clips.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_fixtures.h"
#include "game/rig/stances.h"

using namespace qrv;
using namespace qrv::rig;

namespace {}  // namespace

// Runs Clips end to end: a rig of one skin goes in, a ClipLibrary comes out, and its clips are
// sampled back onto the rig, compared, validated or moved to another rest. Each test assembles its
// own rig, so no pose leaks from one test into the next. Expected values come either from figures
// written in the tables or from the authored keys, turned into joint transforms by
// fixtures::key_frames. The clip builder, the validity rule and the equality check lean on one
// another: a built clip has parallel tracks with matching key times, and that is what the rule
// accepts.
TEST(ClipLibraryDefaults, EachSkinHoldsItsClipsInOrder) {
    auto british = fixtures::rig_of(Rig::MANUAL_ENFIELD);
    ClipLibrary atlas = Clips::defaults(*british);
    const std::vector<std::string> atlas_ids = {"idle",
                                                "run",
                                                "fire",
                                                "reload",
                                                "aim_standing",
                                                "kneel",
                                                "prone",
                                                "qrv_fire_standing",
                                                "qrv_fire_kneeling",
                                                "qrv_fire_prone",
                                                "reload_sidearm",
                                                "reload_hip",
                                                "fire_hip_prone",
                                                "reload_hip_prone",
                                                "throw_overhand",
                                                "throw_underhand"};
    // Comparing whole vectors pins the order as well as the content, so a clip inserted in the
    // middle fails here even if every old id is still present.
    EXPECT_EQ(atlas.ids(), atlas_ids);
    // The cut skins get five clips, with "aim" where the atlas skin has "aim_standing"; code that
    // looks up an id must therefore know which skin it is on.
    for (int skin : {2, 3}) {
        auto cut = fixtures::rig_of(skin);
        EXPECT_EQ(Clips::defaults(*cut).ids(),
                  (std::vector<std::string>{"idle", "run", "aim", "fire", "reload"}));
    }
    // Lengths and loop modes.
    const struct {
        const char* id;
        double length;
        bool loops;
    } cases[] = {{"idle", 1.2, true},
                 {"run", 0.64, true},
                 {"fire", 0.24, false},
                 {"reload", 1.04, false},
                 {"aim_standing", 0.42, false},
                 {"kneel", 0.62, false},
                 {"prone", 1.0, false},
                 {"qrv_fire_standing", 0.64, false},
                 {"qrv_fire_kneeling", 0.72, false},
                 {"qrv_fire_prone", 0.54, false},
                 {"reload_sidearm", 1.14, false},
                 {"reload_hip", 1.4, false},
                 {"fire_hip_prone", 0.54, true},
                 {"reload_hip_prone", 1.42, false},
                 {"throw_overhand", 1.27, false},
                 {"throw_underhand", 0.96, false}};
    for (const auto& c : cases) {
        // find gives a pointer that is null for an unknown id; ASSERT ends the test before the
        // lines below would dereference it.
        const RigClip* clip = atlas.find(c.id);
        ASSERT_NE(clip, nullptr) << c.id;
        EXPECT_NEAR(clip->length, c.length, 1e-9) << c.id;
        EXPECT_EQ(clip->is_looping(), c.loops) << c.id;
        EXPECT_FALSE(Clips::title(c.id).empty()) << c.id;
    }
    EXPECT_TRUE(Clips::compatible(atlas, *british));
    EXPECT_EQ(Clips::title("prone"), "Лёжа");
    EXPECT_EQ(Clips::title("throw_underhand"), "Предмет · Бросок под ноги");
    // An unknown id yields an empty title, which is why the loop above can use a non-empty title
    // as proof that an id is known.
    EXPECT_TRUE(Clips::title("nothing").empty());
}

// Compares sampled joints with authored keys for three kinds of clip: a blended table clip, a
// stepping fire clip and a stance clip.
TEST(ClipLibraryDefaults, TableStanceAndFireClipsSampleAsAuthored) {
    auto rig = fixtures::rig_of(Rig::MANUAL_ENFIELD);
    ClipLibrary library = Clips::defaults(*rig);
    // "run": the near arm swings 6, 0 (left out of that key), -6; halfway to the second key it is 3.
    const struct {
        double time;
        float arm;
    } run[] = {{0, 6}, {0.08, 3}, {0.16, 0}, {0.32, -6}};
    for (const auto& c : run) {
        // sample_pose writes onto the rig's joints, so the angle must be read before the next
        // sample replaces it. At 0.08 s the arm is halfway between the keys at 0 and 0.16, and (6
        // + 0) / 2 gives 3.
        Clips::sample_pose(*rig, *library.find("run"), c.time);
        EXPECT_NEAR(rig->joint(ARM)->get_rotation_degrees(), c.arm, 1e-4f) << c.time;
    }
    // A fire clip steps: between two keys it shows the earlier key exactly.
    const RigClip& fire = *library.find("qrv_fire_standing");
    // 0.3 s lies after the second key and before the third, so the whole pose must equal keys[1];
    // a linear blend would show a mix of the two.
    std::vector<ClipKey> keys = Rifle::keys(*rig, "qrv_fire_standing");
    PerJoint<Transform2D> want = fixtures::key_frames(rig->rest_offsets(), keys[1]);
    Clips::sample_pose(*rig, fire, 0.3);
    for (Joint j : {WEAPON, FOREARM, HEAD})
        EXPECT_TRUE(fixtures::near(rig->rig_transform(j).origin, want[j].origin, 1e-3f)) << JOINT_IDS[j];
    // "prone" ends on the prone stance: its last key is the full blend.
    const RigClip& prone = *library.find("prone");
    // The expected angle is taken from the stance itself, not from a written number, so retuning
    // the stance does not break this check.
    ClipKey end = Stances::frame(*rig, 1.0, Stances::PRONE);
    Clips::sample_pose(*rig, prone, 1.0);
    EXPECT_NEAR(rig->joint(THIGH)->get_rotation_degrees(), end.angle(THIGH), 1e-3f);
    // Key times agree across the tracks of a valid clip, so track 0 can speak for the timing of
    // them all.
    EXPECT_EQ(prone.tracks[0].keys.size(), 5u);
    EXPECT_NEAR(prone.tracks[0].keys[3].time, 0.81, 1e-9);
}

// A builder fills gaps: it must leave a clip that is already stored alone, and do nothing on a cut
// skin.
TEST(ClipLibraryBuilders, AddOnlyMissingIdsAndOnlyOnTheAtlasSkin) {
    auto rig = fixtures::rig_of(Rig::MANUAL_ENFIELD);
    ClipLibrary loaded;
    // Two seconds and a single key differ plainly from the built-in 0.62 s kneel, so an overwrite
    // could not pass unnoticed.
    RigClip mine = Clips::clip(*rig, 2.0, false, {ClipKey{}});
    loaded.set("kneel", mine);
    Clips::add_enfield_stances(loaded, *rig);
    Clips::add_item_throws(loaded, *rig);
    EXPECT_TRUE(Clips::same_clip(*loaded.find("kneel"), mine));
    // "kneel" leads because it was stored first; the missing clips follow in the order the
    // builders add them.
    EXPECT_EQ(loaded.ids(), (std::vector<std::string>{"kneel", "aim_standing", "prone", "throw_overhand",
                                                      "throw_underhand"}));
    auto cut = fixtures::rig_of(3);
    ClipLibrary none;
    Clips::add_enfield_stances(none, *cut);
    Clips::add_qrv_rifle_clips(none, *cut);
    Clips::add_class_reloads(none, *cut);
    Clips::add_prone_mg(none, *cut);
    Clips::add_item_throws(none, *cut);
    EXPECT_TRUE(none.empty());
}

// Each case changes one thing in a valid clip, so a refusal can be traced to that change.
TEST(ClipLibraryCompatible, AcceptsAndRefusals) {
    auto rig = fixtures::rig_of(Rig::MANUAL_ENFIELD);
    // Two keys, at 0 and at 1.0, are the least that lets a case shorten a track or shift a later
    // key.
    const RigClip base = Clips::clip(*rig, 1.0, false, {ClipKey{}, ClipKey{1.0, {}, {}, {}}});
    // Works on a copy of base, so no case sees another's change.
    auto with = [&](std::function<void(RigClip&)> change) {
        RigClip c = base;
        change(c);
        ClipLibrary l;
        l.set("x", c);
        return l;
    };
    // Both length limits are inclusive: 0.04 s and 30 s pass, 0.03 s and 30.5 s do not. The 0.04 s
    // case still has its second key at 1.0, so a key beyond the clip's end is no ground for
    // refusal. Removing one track leaves 29, so a full clip has 30.
    const struct {
        const char* what;
        ClipLibrary library;
        bool ok;
    } cases[] = {
        {"a plain clip", with([](RigClip&) {}), true},
        {"exactly 30 s", with([](RigClip& c) { c.length = 30.0; }), true},
        {"exactly 0.04 s", with([](RigClip& c) { c.length = 0.04; }), true},
        {"an empty library", ClipLibrary{}, false},
        {"29 tracks", with([](RigClip& c) { c.tracks.pop_back(); }), false},
        {"0.03 s", with([](RigClip& c) { c.length = 0.03; }), false},
        {"30.5 s", with([](RigClip& c) { c.length = 30.5; }), false},
        {"a non-finite length", with([](RigClip& c) { c.length = NAN; }), false},
        {"a Spine turn key short",
         with([](RigClip& c) { c.tracks[size_t(Clips::rotation_track(SPINE))].keys.pop_back(); }), false},
        {"no position keys", with([](RigClip& c) {
             // Both tracks are emptied, so their key counts still match each other and the refusal
             // has to come from the missing keys.
             c.tracks[2].keys.clear();
             c.tracks[3].keys.clear();
         }),
         false},
        {"a turn key at another time", with([](RigClip& c) { c.tracks[5].keys[1].time = 0.9; }), false},
        {"a key time a hair apart", with([](RigClip& c) { c.tracks[5].keys[1].time = 1.000001; }), true},
        {"a wrong bone path",
         with([](RigClip& c) { c.tracks[4].path = "Skeleton/Root/Pelvis/Spine/Arm:position"; }), false},
        {"tracks swapped", with([](RigClip& c) { std::swap(c.tracks[0], c.tracks[1]); }), false},
    };
    // Key times are compared with a small tolerance: 1.000001 against 1.0 passes, 0.9 does not.
    for (const auto& c : cases)
        EXPECT_EQ(Clips::compatible(c.library, *rig), c.ok) << c.what;
    // One bad clip spoils the library.
    ClipLibrary mixed = Clips::defaults(*rig);
    // The defaults are valid by themselves, so the 0.01 s clip alone must turn the answer to
    // false.
    RigClip short_clip = base;
    short_clip.length = 0.01;
    mixed.set("short", short_clip);
    EXPECT_FALSE(Clips::compatible(mixed, *rig));
}

// Equality is by value over everything a clip stores, so two separate builds match and any single
// edit listed below breaks the match.
TEST(ClipLibrarySameClip, EveryStoredSettingCounts) {
    auto rig = fixtures::rig_of(Rig::MANUAL_ENFIELD);
    ClipLibrary a = Clips::defaults(*rig), b = Clips::defaults(*rig);
    for (const auto& [id, clip] : a)
        EXPECT_TRUE(Clips::same_clip(clip, *b.find(id))) << id;
    const RigClip& run = *a.find("run");
    // Each entry edits one setting of "run". That clip loops, so setting LoopMode::NONE is a real
    // change. The 0.001 s key shift must count as well.
    std::vector<std::function<void(RigClip&)>> changes = {
        [](RigClip& c) { c.length += 0.01; },
        [](RigClip& c) { c.loop_mode = RigClip::LoopMode::NONE; },
        [](RigClip& c) { c.step = 0.1; },
        [](RigClip& c) { c.tracks[3].interpolation = RigClip::Interpolation::NEAREST; },
        [](RigClip& c) { c.tracks[3].enabled = false; },
        [](RigClip& c) { c.tracks[3].loop_wrap = false; },
        [](RigClip& c) { c.tracks[3].keys[1].time += 0.001; },
        [](RigClip& c) { c.tracks[3].keys[1].value = Variant(1.5); },
        [](RigClip& c) { c.tracks[3].keys[1].transition = 2.0; },
        [](RigClip& c) { c.tracks[3].path += "x"; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // A fresh copy each round keeps the edits from adding up; otherwise a change that
        // same_clip missed would be hidden by an earlier one.
        RigClip other = run;
        changes[i](other);
        EXPECT_FALSE(Clips::same_clip(run, other)) << i;
    }
}

// Position keys have the rest of the rig they were built on baked in, so a library from the cut
// skin must be shifted before it suits the atlas rig.
TEST(ClipLibraryRebase, PositionKeysMoveOntoTheAtlasRest) {
    auto rig = fixtures::rig_of(Rig::MANUAL_ENFIELD);
    auto old = fixtures::rig_of(3);  // the earlier cut skin, rifle geometry
    ClipLibrary library;
    library.set("idle", Clips::clip(*old, 1.2, true, Clips::table_keys("idle")));
    // Taken by value before the rebase, because the library is edited in place.
    const Vector2 before =
        library.find("idle")->tracks[size_t(Clips::position_track(PELVIS))].keys[1].value.as_vector2();
    const float turn =
        float(library.find("idle")->tracks[size_t(Clips::rotation_track(SPINE))].keys[1].value.as_float());
    Clips::rebase_british_positions(library, *rig, true);
    const RigClip& moved = *library.find("idle");
    EXPECT_TRUE(fixtures::near(moved.tracks[size_t(Clips::position_track(PELVIS))].keys[1].value.as_vector2(),
                               before + Vector2(1, 2)));
    // Compared exactly, without a tolerance: a turn does not depend on where a bone rests, so the
    // rebase has to leave this key untouched.
    EXPECT_EQ(float(moved.tracks[size_t(Clips::rotation_track(SPINE))].keys[1].value.as_float()), turn);
    // Every bone now rests where the atlas rig rests.
    PerJoint<Vector2> rest = rig->rest_offsets();
    // The first "idle" key carries no offset, so after the move its positions must equal the atlas
    // rest itself.
    for (Joint j : ALL_JOINTS)
        EXPECT_TRUE(fixtures::near(moved.tracks[size_t(Clips::position_track(j))].keys[0].value.as_vector2(),
                                   rest[j]))
            << JOINT_IDS[j];
}

// Non-finite input is dropped key by key while the clip is built, so that none reaches a track.
TEST(ClipsBuild, NonFiniteKeysAreLeftOut) {
    auto rig = fixtures::rig_of(Rig::MANUAL_ENFIELD);
    ClipKey nan_time;
    nan_time.time = NAN;
    ClipKey nan_angle;
    nan_angle.time = 0.5;
    nan_angle.angles.set(SPINE, INFINITY);
    ClipKey nan_offset;
    nan_offset.time = 0.6;
    // offsets is optional and starts empty; it has to be created before a joint can be set through
    // it.
    nan_offset.offsets.emplace();
    nan_offset.offsets->set(HEAD, Vector2(NAN, 0));
    RigClip c =
        Clips::clip(*rig, 1.0, false, {ClipKey{}, nan_time, nan_angle, nan_offset, ClipKey{1.0, {}, {}, {}}});
    for (const RigClip::Track& t : c.tracks) {
        // Five keys go in and two remain. The bad angle concerns only SPINE and the bad offset
        // only HEAD, yet every track loses those keys, which keeps the key counts equal across
        // tracks.
        ASSERT_EQ(t.keys.size(), 2u) << t.path;
        for (const RigClip::Key& k : t.keys) {
            EXPECT_TRUE(std::isfinite(k.time));
            // Position tracks hold a Vector2 and turn tracks a number; get_if returns null for the
            // other type, which selects the right check.
            if (const Vector2* p = k.value.get_if<Vector2>())
                EXPECT_TRUE(p->is_finite());
            else
                EXPECT_TRUE(std::isfinite(k.value.as_float()));
        }
    }
    // An infinite length is replaced by a finite one, but the clip is still refused as a stored
    // clip.
    RigClip no_length = Clips::clip(*rig, INFINITY, false, {ClipKey{}});
    EXPECT_TRUE(std::isfinite(no_length.length));
    EXPECT_FALSE(Clips::compatible(
        [&] {
            ClipLibrary l;
            l.set("x", no_length);
            return l;
        }(),
        *rig));
}
