// The animation lab's editing model: keys set, replaced, removed and jumped to on both tracks of the
// selected joint, the clip's length and loop, playback, the key strip and dragging, and the weapon
// hold that the preview lays over the pose never reaching a key.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "animation_lab_fixtures.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/input_event.h"
#include "engine/ui/check_box.h"
#include "engine/ui/item_list.h"
#include "engine/ui/spin_box.h"
#include "game/rig/attachment.h"
#include "game/rig/weapon_stance.h"

using namespace qrv;
using namespace qrv::labs;
using namespace qrv::labs::fixtures;

namespace {

using Lab = AnimationLab;

// Drives the lab through method calls, field values and input events, then reads back the cursor,
// key times, status message and unsaved mark. The first test walks a table: probe() installs a
// clip, act edits it, shared checks follow. The others cover joint selection, hand changes that a
// seek undoes, and a weapon hold kept apart from the authored pose. Order matters: a seek poses
// the rig from the clip again, so a field is set after the seek and before the key.
std::shared_ptr<InputEventMouseButton> left_press(Vector2 at) {
    return InputEventMouseButton::make(MouseButton::LEFT, true, at);
}

// A row starts from a clip with keys at `keys`, runs act once, and is compared with the want_
// values. A negative want_time skips the time check; check runs last and may go on changing the
// lab.
struct Case {
    const char* name;
    double length;
    bool looping;
    std::vector<double> keys;
    std::function<void(Lab&)> act;
    std::vector<double> want_keys;  // of the spine, on both tracks
    double want_time;
    std::string want_message;  // empty: not checked
    bool want_dirty;
    std::function<void(Lab&)> check = nullptr;
};

double spine_angle_at(const Lab& lab, double t) {
    return lab.motion->evaluate(rig::Clips::rotation_track(rig::SPINE), t).as_float(-999);
}

const Case CASES[] = {
    {"a key within 0.0051 s is replaced", 0.6, false, {0, 0.3, 0.6},
     [](Lab& lab) {
         // 0.304 is 0.004 s from the key at 0.3, inside the tolerance, so three keys remain, the
         // cursor goes to 0.3 and 33 degrees replace the spine's 10 there.
         lab.seek(0.304);
         lab.angle_field->set_value(33);
         lab.set_key();
     },
     {0, 0.3, 0.6}, 0.3, "Корпус · ключ на 0.30 с", true,
     [](Lab& lab) { EXPECT_DOUBLE_EQ(spine_angle_at(lab, 0.3), 33); }},
    {"beyond 0.0051 s a new key at the next hundredth", 0.6, false, {0, 0.3, 0.6},
     [](Lab& lab) {
         // 0.3062 lies 0.0062 s from the key at 0.3, so that key stays; the time rounds to 0.31,
         // and the cursor follows the new key.
         lab.seek(0.3062);
         lab.set_key();
     },
     {0, 0.3, 0.31, 0.6}, 0.31, "Корпус · ключ на 0.31 с", true},
    {"a key at the end of an uneven clip lands on the end", 0.645, false, {0},
     [](Lab& lab) {
         // 0.645 is not a whole hundredth: 0.65 would lie past the clip's end and 0.64 short of
         // it, so the end itself has to win over the rounding.
         lab.seek(0.645);
         lab.set_key();
     },
     {0, 0.645}, 0.645, "", true},
    {"the only key is kept", 0.6, false, {0},
     [](Lab& lab) {
         lab.seek(0);
         lab.remove_key();
     },
     {0}, 0, "Оставьте хотя бы один ключ у кости.", false},
    {"the key at 0 s goes from both tracks", 0.6, false, {0, 0.6},
     [](Lab& lab) {
         // 0.003 s is close enough to count as the key at 0. Unlike setting a key, removing one
         // leaves the cursor where it was. The spine then reads 10 degrees at 0 s, since the
         // remaining key is the second one and its value also holds before its time.
         lab.seek(0.003);
         lab.remove_key();
     },
     {0.6}, 0.003, "Ключ удалён.", true,
     [](Lab& lab) { EXPECT_DOUBLE_EQ(spine_angle_at(lab, 0), 10); }},
    {"no key at the cursor", 0.6, false, {0, 0.6},
     [](Lab& lab) {
         lab.seek(0.3);
         lab.remove_key();
     },
     {0, 0.6}, 0.3, "На этой отметке у кости нет ключа.", false},
    {"doubling the length doubles every key time and the cursor", 0.6, false, {0.1, 0.2, 0.4},
     [](Lab& lab) {
         lab.seek(0.3);
         lab.resize_clip(1.2);
     },
     {0.2, 0.4, 0.8}, 0.6, "", true,
     [](Lab& lab) {
         EXPECT_DOUBLE_EQ(lab.motion->length, 1.2);
         // The boot is not the selected joint, so this catches a resize that scales the selected
         // joint's keys alone.
         EXPECT_TRUE(same_times(track_times(*lab.motion, rig::Clips::position_track(rig::BOOT)), {0.2, 0.4, 0.8}));
     }},
    {"halving keeps every key in order", 0.6, false, {0, 0.2, 0.4, 0.6},
     [](Lab& lab) {
         lab.seek(0.6);
         lab.resize_clip(0.3);
     },
     {0, 0.1, 0.2, 0.3}, 0.3, "", true},
    {"a non-looping clip stops on its end", 0.6, false, {0, 0.6},
     [](Lab& lab) {
         lab.seek(0.2);
         lab.toggle_play();
         // 0.2 + 0.3 = 0.5 is still inside the clip; the second step would reach 0.8, so the
         // cursor stops at 0.6 and playback ends.
         lab.advance(0.3);
         EXPECT_TRUE(lab.playing);
         lab.advance(0.3);
     },
     {0, 0.6}, 0.6, "", false, [](Lab& lab) {
         EXPECT_FALSE(lab.playing);
         // Play again starts from the beginning.
         lab.toggle_play();
         EXPECT_TRUE(lab.playing);
         EXPECT_DOUBLE_EQ(lab.time, 0);
     }},
    {"a looping clip of 0.64 s carries on from the remainder", 0.64, true, {0, 0.32},
     [](Lab& lab) {
         lab.seek(0.6);
         lab.toggle_play();
         // 0.6 + 0.1 = 0.7, and 0.7 - 0.64 = 0.06. Starting again at 0 would drop that remainder
         // and make the loop run slow.
         lab.advance(0.1);
     },
     {0, 0.32}, 0.06, "", false, [](Lab& lab) { EXPECT_TRUE(lab.playing); }},
    {"the previous key of the first key is none", 0.6, false, {0, 0.3, 0.6},
     [](Lab& lab) {
         lab.seek(0);
         lab.jump_key(-1);
     },
     {0, 0.3, 0.6}, 0, "", false},
    {"the next key of the last key is none", 0.6, false, {0, 0.3, 0.6},
     [](Lab& lab) {
         lab.seek(0.6);
         lab.jump_key(1);
     },
     {0, 0.3, 0.6}, 0.6, "", false},
    {"jumps walk the keys both ways", 0.6, false, {0, 0.3, 0.6},
     [](Lab& lab) {
         lab.seek(0.35);
         // 0.35 lies between keys, so the first jump goes back to 0.3. From exactly 0.3 the next
         // jump must pass over the key under the cursor and reach 0.6.
         lab.jump_key(-1);
         EXPECT_DOUBLE_EQ(lab.time, 0.3);
         lab.jump_key(1);
     },
     {0, 0.3, 0.6}, 0.6, "", false},
    // A long clip, so that 5 and 7 pixels are several hundredths of a second.
    {"a strip click 5 px beside a key lands on the key", 6, false, {0, 3, 6},
     [](Lab& lab) { lab.on_marker_input(*left_press({lab.strip_x(3) + 5, 9})); },
     {0, 3, 6}, 3, "", false},
    {"a strip click 7 px beside a key lands on the clicked hundredth", 6, false, {0, 3, 6},
     [](Lab& lab) { lab.on_marker_input(*left_press({lab.strip_x(3) - 7, 9})); },
     {0, 3, 6}, -1, "", false, [](Lab& lab) {
         // One pixel is 6 / width seconds. On a strip 840 px wide, 7 px are 0.05 s and the click
         // lands on 2.95. The row gives -1 as its time because the width is known once the lab is
         // laid out.
         const double clicked = 3 - 6 * 7 / lab.strip_width();
         EXPECT_NEAR(lab.time, std::round(clicked * 100) / 100, 1e-9);
         EXPECT_LT(lab.time, 2.985);
     }},
    {"a strip click past the end lands on the end", 6, false, {0, 3},
     [](Lab& lab) { lab.on_marker_input(*left_press({lab.strip_x(6) + 40, 9})); },
     {0, 3}, 6, "", false},
    {"the loop box marks the clip", 0.6, false, {0},
     [](Lab& lab) { lab.change_loop(true); },
     {0}, 0, "", true, [](Lab& lab) { EXPECT_TRUE(lab.motion->is_looping()); }},
};

// Each row gets a stage of its own, so playback, cursor and marks do not carry over. The spine is
// selected before act because the key edits and lab.keys() work on the selected joint.
TEST(AnimationLabEditing, KeysLengthPlaybackAndTheStripOverTheEdgeCases) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        LabStage stage;
        Lab& lab = *stage.lab;
        stage.probe(c.length, c.looping, c.keys);
        lab.select_joint(rig::SPINE);
        c.act(lab);
        // Both tracks of every joint keep equal key times.
        for (rig::Joint j : rig::ALL_JOINTS)
            EXPECT_TRUE(same_times(track_times(*lab.motion, rig::Clips::position_track(j)),
                                   track_times(*lab.motion, rig::Clips::rotation_track(j))))
                << rig::JOINT_IDS[j];
        EXPECT_TRUE(same_times(lab.keys(), c.want_keys));
        if (c.want_time >= 0) { EXPECT_NEAR(lab.time, c.want_time, 1e-9); }
        EXPECT_LE(lab.time, lab.motion->length);
        if (!c.want_message.empty()) { EXPECT_EQ(lab.message(), c.want_message); }
        // probe() clears the marks after selecting its clip, so a mark found here comes from act.
        EXPECT_EQ(lab.dirty[lab.skin], c.want_dirty);
        if (c.check) c.check(lab);
    }
}

TEST(AnimationLabEditing, OnlyARowOfTheJointsListSelectsAJoint) {
    LabStage stage;
    Lab& lab = *stage.lab;
    ASSERT_NE(lab.joints_list, nullptr);
    // Row order matters: HEAD is chosen first, then three rows outside the list must leave it
    // alone. 0 and JOINT_COUNT - 1 are the two ends that are still valid.
    const struct {
        int row;
        rig::Joint want;
    } rows[] = {{rig::index(rig::HEAD), rig::HEAD},
                {-1, rig::HEAD},
                {rig::JOINT_COUNT, rig::HEAD},
                {1 << 30, rig::HEAD},
                {0, rig::ROOT},
                {rig::JOINT_COUNT - 1, rig::BOOT}};
    for (const auto& r : rows) {
        lab.joints_list->item_selected.emit(r.row);
        EXPECT_EQ(lab.joint, r.want) << r.row;
    }
}

TEST(AnimationLabEditing, AHandChangeLivesOnlyUntilTheCursorMoves) {
    LabStage stage;
    Lab& lab = *stage.lab;
    // The second key turns the spine by 10 degrees at 0.3, which gives the reset something to
    // change.
    stage.probe(0.6, false, {0, 0.3, 0.6});
    lab.seek(0.3);
    lab.select_joint(rig::SPINE);
    const auto keyed = lab.rig->joint(rig::SPINE)->local_parts();
    struct Edit {
        const char* name;
        std::function<void()> change;
    };
    const Edit edits[] = {
        {"drag",
         [&] {
             lab.select_joint(rig::BOOT);
             const Vector2 at = lab.joint_in_preview(rig::SPINE);
             // The press is 1 px beside the joint and the motion ends 21 px beside it, so the
             // joint moves 20 px: the offset at the press is kept instead of the joint jumping to
             // the pointer.
             lab.on_preview_input(*left_press(at + Vector2(1, 0)));
             ASSERT_TRUE(lab.dragging());
             EXPECT_EQ(lab.joint, rig::SPINE);
             lab.on_preview_input(*InputEventMouseMotion::make(at + Vector2(1 + 20, 10)));
             // Moved by the pointer's way in the parent's space, never turned.
             const Vector2 moved = lab.joint_in_preview(rig::SPINE);
             EXPECT_FLOAT_EQ(lab.rig->joint(rig::SPINE)->get_rotation(), keyed.rotation);
             EXPECT_NEAR(moved.x - at.x, 20, 1e-2);
             EXPECT_NEAR(moved.y - at.y, 10, 1e-2);
             // Released back at the starting point, yet the change check below still has to hold:
             // a release ends the drag without moving the bone.
             lab.on_preview_input(*InputEventMouseButton::make(MouseButton::LEFT, false, at));
             EXPECT_FALSE(lab.dragging());
         }},
        {"fields",
         [&] {
             // The fields act on the selected joint, which is the spine since the drag above
             // picked it.
             lab.offset_x_field->set_value(4.25);
             lab.angle_field->set_value(-20);
         }},
        {"reset", [&] { lab.reset_joint(); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.change();
        EXPECT_EQ(lab.message(), Lab::HINT_SET_KEY);
        const auto changed = lab.rig->joint(rig::SPINE)->local_parts();
        EXPECT_TRUE(!changed.position.is_equal_approx(keyed.position) || changed.rotation != keyed.rotation);
        EXPECT_FALSE(lab.dirty[lab.skin]);
        // Seeking to the time the cursor is already at must still pose the rig from the clip;
        // treating it as no move would keep the hand change.
        lab.seek(lab.time);
        const auto back = lab.rig->joint(rig::SPINE)->local_parts();
        EXPECT_TRUE(back.position.is_equal_approx(keyed.position));
        EXPECT_FLOAT_EQ(back.rotation, keyed.rotation);
    }
    // Far from every joint a press picks nothing; with "Кости" off nothing is picked at all.
    lab.on_preview_input(*left_press({1, 1}));
    EXPECT_FALSE(lab.dragging());
    lab.bones_box->set_pressed(false);
    lab.on_preview_input(*left_press(lab.joint_in_preview(rig::BOOT)));
    EXPECT_FALSE(lab.dragging());
    EXPECT_EQ(lab.joint, rig::SPINE);
}

// Choosing the Webley on "idle" lays the pistol hold over the arms; a key set on the near forearm
// stores the authored forearm, and the Enfield then shows that authored forearm.
TEST(AnimationLabEditing, APistolHoldShownInThePreviewNeverReachesAKey) {
    LabStage stage;
    Lab& lab = *stage.lab;
    lab.select_clip("idle");
    lab.seek(0.4);
    lab.select_joint(rig::FOREARM);
    const rig::Bone& forearm = *lab.rig->joint(rig::FOREARM);
    // Read while the Enfield is held and no hold is laid over the arms, so it is the clip's own
    // angle.
    const float authored = forearm.get_rotation_degrees();

    int webley = -1;
    for (size_t i = 0; i < lab.weapon_entries().size(); ++i)
        if (lab.weapon_entries()[i].weapon_id == "webley") webley = int(i);
    ASSERT_GE(webley, 0);
    lab.select_weapon(webley);
    ASSERT_EQ(lab.weapon_hold, rig::WeaponStance::SIDEARM);
    // The preview shows the hold; the fields show the authored pose.
    ASSERT_FALSE(lab.authored_grip_pose.empty());
    EXPECT_GT(std::fabs(forearm.get_rotation_degrees() - authored), 1.0f);
    EXPECT_NEAR(lab.angle_field->get_value(), authored, 0.25);

    // Edit the authored forearm and key it: the key holds the edit, not the hold.
    lab.angle_field->set_value(41.5);
    EXPECT_GT(std::fabs(forearm.get_rotation_degrees() - 41.5f), 1.0f);  // still shown in the hold
    lab.set_key();
    // Read after set_key, which may move the cursor onto the key's hundredth.
    const double at = lab.time;
    EXPECT_DOUBLE_EQ(lab.motion->evaluate(rig::Clips::rotation_track(rig::FOREARM), at).as_float(), 41.5);
    const Vector2 keyed = lab.motion->evaluate(rig::Clips::position_track(rig::FOREARM), at).get<Vector2>();
    EXPECT_TRUE(keyed.is_equal_approx(lab.editable_pose(rig::FOREARM).position));
    EXPECT_NEAR(lab.angle_field->get_value(), 41.5, 1e-9);

    // Back on the Enfield no hold is laid over "idle": the bone shows the authored, keyed forearm.
    lab.select_weapon(0);
    EXPECT_EQ(lab.weapon_hold, rig::WeaponStance::RIFLE);
    EXPECT_TRUE(lab.authored_grip_pose.empty());
    EXPECT_FLOAT_EQ(forearm.get_rotation_degrees(), 41.5f);
    EXPECT_TRUE(forearm.get_position().is_equal_approx(keyed));
}

}  // namespace
