// The animation lab's ragdoll and in-game preview: the ragdoll putting every bone and the status back
// and holding the equipped item by its grip, the in-game pose lists per loadout, the fall's and the
// throw's timing, and what each mode shows and hides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation_lab_fixtures.h"
#include "engine/physics/rigid_body2d.h"
#include "engine/scene/input_event.h"
#include "engine/ui/base_button.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/check_button.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/spin_box.h"
#include "game/rig/attachment.h"
#include "game/rig/manual.h"
#include "game/rig/ragdoll.h"
#include "game/rig/rig_art.h"

using namespace qrv;
using namespace qrv::labs;
using namespace qrv::labs::fixtures;

namespace {

// Puts the lab into its ragdoll and in-game modes and checks both what changes and what has to
// come back on leaving. Time moves in two ways: run_frames sends steps of 1/60 s through the scene
// tree, while the pose tests also write gameplay_time and call update_gameplay_pose to reach a
// moment at once. The pose list depends on the loadout, so a change of loadout is followed by a
// refresh before a pose is selected. weapon_entry finds a picker index by weapon id and gives -1
// when there is none.
int weapon_entry(const AnimationLab& lab, std::string_view id) {
    for (size_t i = 0; i < lab.weapon_entries().size(); ++i)
        if (lab.weapon_entries()[i].weapon_id == id) return int(i);
    return -1;
}

void run_frames(LabStage& stage, int n) {
    for (int i = 0; i < n; ++i) stage.tree.process_frame(1.0 / 60.0);
}

TEST(AnimationLabRagdoll, ThePoseAndTheStatusComeBackWhenItEnds) {
    LabStage stage;
    AnimationLab& lab = *stage.lab;
    lab.select_clip(std::string_view("idle"));
    lab.seek(0.4);
    // Written by hand so there is a known message for the ragdoll's own to replace and then give
    // back.
    lab.status->set_text("Корпус · ключ на 0.40 с");
    // Copied before the ragdoll starts, because the simulation moves these same bones.
    rig::PerJoint<rig::Bone::LocalParts> before;
    for (rig::Joint j : rig::ALL_JOINTS)
        before[j] = lab.rig->joint(j)->local_parts();

    lab.set_ragdoll(true);
    ASSERT_TRUE(lab.ragdoll_running);
    ASSERT_NE(lab.running_ragdoll(), nullptr);
    EXPECT_EQ(lab.message(), AnimationLab::RAGDOLL_ON);
    EXPECT_TRUE(lab.ragdoll_box->is_pressed());
    EXPECT_FALSE(lab.comparing());
    // The list mixes kinds of control: buttons are locked by disabling them, number fields by
    // making them read-only. A control that is neither passes unchecked.
    for (Control* c : lab.animation_controls) {
        if (auto* b = dynamic_cast<BaseButton*>(c)) { EXPECT_TRUE(b->is_disabled()) << c->get_name(); }
        if (auto* s = dynamic_cast<SpinBox*>(c)) { EXPECT_FALSE(s->is_editable()) << c->get_name(); }
    }
    for (BaseButton* usable : {static_cast<BaseButton*>(lab.save_button), static_cast<BaseButton*>(lab.exit_button),
                               static_cast<BaseButton*>(lab.in_game_switch), static_cast<BaseButton*>(lab.ragdoll_box)})
        EXPECT_FALSE(usable->is_disabled());
    // Half a second of simulation. Without a pelvis that has moved, comparing the bones after the
    // ragdoll would prove nothing.
    run_frames(stage, 30);
    EXPECT_NE(lab.rig->joint(rig::PELVIS)->local_parts().position, before[rig::PELVIS].position);
    // Space and K do nothing while it runs; a press in the preview selects no joint.
    lab.handle_key(Key::SPACE);
    lab.handle_key(Key::K);
    EXPECT_FALSE(lab.playing);
    // Aimed right at the head, so a press that did pick joints would hit. The test selects no
    // joint itself: SPINE is the lab's starting choice.
    auto press = InputEventMouseButton::make(MouseButton::LEFT, true, lab.joint_in_preview(rig::HEAD));
    lab.on_preview_input(*press);
    EXPECT_EQ(lab.joint, rig::SPINE);
    EXPECT_FALSE(lab.dragging());

    lab.set_ragdoll(false);
    EXPECT_EQ(lab.running_ragdoll(), nullptr);
    EXPECT_EQ(lab.message(), "Корпус · ключ на 0.40 с");
    for (rig::Joint j : rig::ALL_JOINTS) {
        const rig::Bone::LocalParts now = lab.rig->joint(j)->local_parts();
        EXPECT_EQ(now.position, before[j].position) << rig::JOINT_IDS[j];
        EXPECT_FLOAT_EQ(now.rotation, before[j].rotation) << rig::JOINT_IDS[j];
    }
    EXPECT_FALSE(lab.clip_picker->is_disabled());
    EXPECT_TRUE(lab.length_field->is_editable());
    EXPECT_FALSE(lab.dirty[lab.skin]);
}

TEST(AnimationLabRagdoll, ItHoldsThePistolByItsGripAndTheEnfieldByTheDefault) {
    struct Case {
        const char* weapon;
        bool own_grip;
    };
    for (const Case& c : {Case{"enfield", false}, Case{"webley", true}, Case{"unarmed", false}}) {
        SCOPED_TRACE(c.weapon);
        LabStage stage;
        AnimationLab& lab = *stage.lab;
        lab.select_clip(std::string_view("idle"));
        lab.select_weapon(weapon_entry(lab, c.weapon));
        lab.set_ragdoll(true);
        const rig::HeldWeapon* held = lab.running_ragdoll()->held_weapon();
        // Nothing in the hands means no held weapon at all, so own_grip plays no part in this row.
        if (std::string_view(c.weapon) == "unarmed") {
            EXPECT_EQ(held, nullptr);
            continue;
        }
        ASSERT_NE(held, nullptr);
        // A weapon with a grip of its own must be held there; the point is read with the lab's
        // anchors_path, so the test does not bring in a different anchor file. The Enfield takes
        // the common RIFLE_GRIP.
        const Vector2 want = c.own_grip ? *rig::Attachment::points_in_weapon(*lab.rig, c.weapon, lab.anchors_path).get("grip")
                                        : rig::Manual::RIFLE_GRIP;
        EXPECT_EQ(held->weapon_grip, want);
    }
}

TEST(AnimationLabGameplay, ThePoseListFollowsTheLoadout) {
    LabStage stage;
    AnimationLab& lab = *stage.lab;
    lab.in_game_switch->set_pressed(true);
    ASSERT_TRUE(lab.in_game);
    struct Case {
        int loadout;
        std::vector<std::string> poses;
    };
    // Reloading is offered to loadout 0 alone, and loadout 3 has neither shot nor throw. The order
    // counts as well as the content, since the steps below select by index.
    const Case cases[] = {
        {0, {"Стойка", "Бег", "Выстрел", "Перезарядка", "Бросок", "Падение"}},
        {1, {"Стойка", "Бег", "Выстрел", "Бросок", "Падение"}},
        {2, {"Стойка", "Бег", "Выстрел", "Бросок", "Падение"}},
        {3, {"Стойка", "Бег", "Падение"}},
    };
    for (const Case& c : cases) {
        lab.loadout_picker->select(c.loadout);
        lab.refresh_gameplay_poses(c.loadout);
        std::vector<std::string> got;
        for (int i = 0; i < lab.pose_picker->get_item_count(); ++i) got.push_back(lab.pose_picker->get_item_text(i));
        EXPECT_EQ(got, c.poses) << c.loadout;
    }
    // A reload chosen for the sniper gives way to the stand for the machine gunner; a run stays.
    lab.loadout_picker->select(0);
    lab.refresh_gameplay_poses(0);
    // Index 3 is the reload in loadout 0's list but the throw in loadout 1's. Landing on the stand
    // shows that the choice is carried over by pose, not by index.
    lab.pose_picker->select(3);
    lab.loadout_picker->select(1);
    lab.refresh_gameplay_poses(1);
    EXPECT_EQ(lab.gameplay_pose(), AnimationLab::STAND_POSE);
    lab.pose_picker->select(1);
    lab.refresh_gameplay_poses(2);
    EXPECT_EQ(lab.gameplay_pose(), AnimationLab::RUN_POSE);
}

TEST(AnimationLabGameplay, TheFallStandsFallsAndStartsAgainAndAPauseFreezesIt) {
    LabStage stage;
    AnimationLab& lab = *stage.lab;
    lab.set_gameplay_preview(true);
    // Looked up by the pose's id, because its index differs between loadouts: 5 for loadout 0, 2
    // for loadout 3.
    lab.pose_picker->select(lab.pose_picker->get_item_index(int64_t(AnimationLab::FALL_POSE)));
    lab.restart_gameplay_pose();
    run_frames(stage, 12);  // 0.2 s
    EXPECT_FALSE(lab.game_art->falling);
    run_frames(stage, 30);  // 0.7 s
    EXPECT_TRUE(lab.game_art->falling);
    // Two more frames give the falling figure time to have its ragdoll before its bodies are read.
    run_frames(stage, 2);
    ASSERT_NE(lab.game_art->ragdoll, nullptr);
    lab.handle_key(Key::SPACE);
    EXPECT_FALSE(lab.gameplay_playing);
    for (RigidBody2D* body : lab.game_art->ragdoll->bodies)
        if (body) { EXPECT_TRUE(body->is_freeze_enabled()); }
    // Ten frames would add about 0.17 s if the pause held the bodies but not the clock.
    const double paused_at = lab.gameplay_time;
    run_frames(stage, 10);
    EXPECT_DOUBLE_EQ(lab.gameplay_time, paused_at);
    lab.toggle_gameplay_playback();
    for (RigidBody2D* body : lab.game_art->ragdoll->bodies)
        if (body) { EXPECT_FALSE(body->is_freeze_enabled()); }
    // Past 2.65 s it stands again from the start.
    lab.gameplay_time = 2.66;
    lab.update_gameplay_pose();
    EXPECT_LT(lab.gameplay_time, 0.01);
    EXPECT_FALSE(lab.game_art->falling);
}

TEST(AnimationLabGameplay, TheMedicThrowsHisMedkitAndTheOthersAGrenadeForPartOfEachCycle) {
    struct Case {
        int loadout;
        const char* item;
    };
    LabStage stage;
    AnimationLab& lab = *stage.lab;
    lab.set_gameplay_preview(true);
    // Loadout 3 is left out because its pose list has no throw.
    for (const Case& c : {Case{0, "grenade"}, Case{1, "grenade"}, Case{2, "medkit"}}) {
        SCOPED_TRACE(c.loadout);
        lab.loadout_picker->select(c.loadout);
        lab.refresh_gameplay_poses(c.loadout);
        lab.pose_picker->select(lab.pose_picker->get_item_index(int64_t(AnimationLab::THROW_POSE)));
        lab.gameplay_time = 0.3;
        lab.update_gameplay_pose();
        ASSERT_NE(lab.game_art->throw_actor, nullptr);
        EXPECT_TRUE(lab.game_art->throw_actor->is_visible());
        EXPECT_EQ(lab.game_art->throw_item, c.item);
        // From 0.68 s of the 1.45 s cycle the fighter stands; the next cycle throws again.
        lab.gameplay_time = 0.9;
        lab.update_gameplay_pose();
        EXPECT_FALSE(lab.game_art->throw_actor->is_visible());
        // 1.65 - 1.45 = 0.2 s, again before 0.68, so a time beyond one cycle has to wrap rather
        // than leave the figure standing.
        lab.gameplay_time = 1.45 + 0.2;
        lab.update_gameplay_pose();
        EXPECT_TRUE(lab.game_art->throw_actor->is_visible());
    }
}

TEST(AnimationLabGameplay, ItHidesTheEditorAndGivesTheRigBackAtTheCursor) {
    LabStage stage;
    AnimationLab& lab = *stage.lab;
    lab.seek(0.2);
    // Playback and then the ragdoll are started first, so that going in game has something to end.
    lab.toggle_play();
    lab.set_ragdoll(true);
    lab.in_game_switch->set_pressed(true);
    EXPECT_FALSE(lab.playing);
    EXPECT_FALSE(lab.ragdoll_running);
    EXPECT_FALSE(lab.ragdoll_box->is_pressed());
    EXPECT_FALSE(lab.rig->is_visible());
    EXPECT_TRUE(lab.game_art->is_visible());
    EXPECT_TRUE(lab.in_game_row->is_visible());
    // Despite the name, these are the controls that the in-game preview hides; the exit button and
    // the mirror box below must stay within reach.
    for (Control* c : lab.gameplay_controls) EXPECT_FALSE(c->is_visible()) << c->get_name();
    EXPECT_TRUE(lab.exit_button->is_visible());
    EXPECT_TRUE(lab.mirror_box->is_visible());
    EXPECT_FALSE(lab.comparing());
    EXPECT_EQ(lab.gameplay_play_button->get_text(), "Пауза");
    // K sets no key here; Space pauses the pose.
    lab.handle_key(Key::K);
    EXPECT_FALSE(lab.dirty[lab.skin]);
    lab.handle_key(Key::SPACE);
    EXPECT_EQ(lab.gameplay_play_button->get_text(), "Играть");
    // Space went to the pose and did not start the clip behind it.
    EXPECT_FALSE(lab.playing);

    const double cursor = lab.time;
    lab.in_game_switch->set_pressed(false);
    EXPECT_TRUE(lab.rig->is_visible());
    EXPECT_FALSE(lab.game_art->is_visible());
    EXPECT_FALSE(lab.in_game_row->is_visible());
    EXPECT_TRUE(lab.compare_box->is_visible());  // "qrv_fire_standing" has its comparison
    // The comparison comes back without its box being pressed again.
    EXPECT_TRUE(lab.comparing());
    EXPECT_DOUBLE_EQ(lab.time, cursor);
    EXPECT_FALSE(lab.dirty[lab.skin]);
}

}  // namespace
