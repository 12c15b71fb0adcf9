// The animation lab's two other preview modes: the ragdoll, which drops the shown pose into physics
// that the pointer can drag and puts the pose back when it ends, and the in-game preview, which
// shows the game's own rig art for four loadouts in six poses in place of the edited rig. Neither
// writes a clip or marks a library dirty.
#include <algorithm>
#include <cmath>

#include "engine/physics/rigid_body2d.h"
#include "engine/ui/base_button.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/check_button.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/slider.h"
#include "engine/ui/spin_box.h"
#include "game/labs/animation_lab.h"
#include "game/rig/attachment.h"
#include "game/rig/class_reload.h"
#include "game/rig/item_throw.h"
#include "game/rig/prone_mg.h"
#include "game/rig/ragdoll.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_art.h"

namespace qrv::labs {

namespace {

// Seconds per run step; three steps make a cycle of 0.42 s.
constexpr double RUN_STEP = 0.14;
// The firing frame shows for the first 0.12 s of each 0.5 s.
constexpr double FIRE_CYCLE = 0.5, FIRE_FLASH = 0.12;
// Frames 0, 1 and 2 last 0.21 s each; frame 3 holds from 0.63 s to the end of the 1.1 s cycle.
constexpr double RELOAD_CYCLE = 1.1, RELOAD_FRAME = 0.21;
// Four frames of 0.3 s make a breath of 1.2 s.
constexpr double BREATH_FRAME = 0.3;

}  // namespace

// Null when no ragdoll node exists under the stored id, so callers have to check it even while
// ragdoll_running is set.
rig::Ragdoll* AnimationLab::running_ragdoll() const {
    return ObjectDB::get_as<rig::Ragdoll>(ragdoll);
}

// The three kinds of control are switched off in different ways: buttons are disabled, while spin
// boxes and sliders stop being editable. A control of another kind in the list is left alone.
void AnimationLab::set_animation_controls_enabled(bool enabled) {
    for (Control* control : animation_controls) {
        if (auto* b = dynamic_cast<BaseButton*>(control))
            b->set_disabled(!enabled);
        else if (auto* box = dynamic_cast<SpinBox*>(control))
            box->set_editable(enabled);
        else if (auto* slider = dynamic_cast<Slider*>(control))
            slider->set_editable(enabled);
    }
}

// Enters or leaves the ragdoll mode. A request that changes nothing, or that comes without an
// assembled rig, just sets the check box back to the real state, without a signal that would call
// this again.
void AnimationLab::set_ragdoll(bool enabled) {
    if (enabled == ragdoll_running || !rig->is_assembled()) {
        if (ragdoll_box) ragdoll_box->set_pressed_no_signal(ragdoll_running);
        return;
    }
    // Playback ends first, so the pose saved below is the one that stands still on screen.
    stop();
    dragging_ = false;
    if (enabled) {
        saved_status = message();
        saved_pose.clear();
        // Saved in the order of ALL_JOINTS with no joint stored beside the pose; the way back
        // matches them by index and must walk the same array.
        for (rig::Joint j : rig::ALL_JOINTS) {
            const rig::Bone& bone = *rig->joint(j);
            saved_pose.push_back({bone.local_parts(), bone.get_rotation_degrees()});
        }
        // Runs after the pose is saved, so what it changes in the joints is undone with the rest
        // when the mode ends.
        if (clip_id == rig::ItemThrow::OVERHAND || clip_id == rig::ItemThrow::UNDERHAND)
            rig::ClassReload::keep_grip(*rig);
        auto* body = preview->make_child<rig::Ragdoll>("Ragdoll");
        body->pose_changed.connect(this, [this] { overlay->queue_redraw(); });
        ragdoll = body->get_instance_id();
        // Set before frame_preview, because comparing() reads it and the rig leaves its comparison
        // place and scale. start() below takes the rig's y, so the framing must be settled by
        // then.
        ragdoll_running = true;
        frame_preview();
        std::optional<rig::Ragdoll::GripPoints> grips;
        const std::string& weapon_id = weapon_entries_[size_t(equipped_weapon_index)].weapon_id;
        // The grip stays unset for entry 0, the Enfield, and for bare hands; start() then receives
        // no grip points. The same happens when the weapon has no "grip" anchor.
        if (equipped_weapon_index != 0 && weapon_hold != rig::WeaponStance::UNARMED) {
            const rig::AnchorPoints points = rig::Attachment::points_in_weapon(*rig, weapon_id, anchors_path);
            if (std::optional<Vector2> grip = points.get("grip")) {
                // The same point seen from the hand: out of the weapon's space into global space,
                // then into the forearm's. It is taken before physics moves either bone, so the
                // two points coincide at the start.
                const Vector2 in_hand = rig->joint(rig::FOREARM)->to_local(rig->joint(rig::WEAPON)->to_global(*grip));
                grips = rig::Ragdoll::GripPoints{*grip, in_hand};
            }
        }
        body->start(*rig, preview->get_size(), rig->get_position().y, 1.0f, grips);
        status->set_text(std::string(RAGDOLL_ON));
    } else {
        if (rig::Ragdoll* body = running_ragdoll()) {
            // Freed at once, so no later physics step moves the bones that come back below.
            if (std::unique_ptr<Node> gone = body->get_parent()->remove_child(body)) gone.reset();
        }
        ragdoll = {};
        // Cleared before the frame_preview below, so the comparison view can come back if its box
        // is still ticked.
        ragdoll_running = false;
        for (size_t j = 0; j < saved_pose.size() && j < rig::ALL_JOINTS.size(); ++j) {
            rig::Bone& bone = *rig->joint(rig::ALL_JOINTS[j]);
            bone.set_local_parts(saved_pose[j].local);
            // The degrees are written only if they still differ by more than 0.0001 once the local
            // parts are back. Otherwise the restored parts stay exactly as saved, without a
            // needless conversion.
            if (std::fabs(bone.get_rotation_degrees() - saved_pose[j].degrees) > 1e-4f)
                bone.set_rotation_degrees(saved_pose[j].degrees);
        }
        saved_pose.clear();
        status->set_text(saved_status);
        // The pose fields are filled from the bones, so they are read after the bones have their
        // old pose again.
        sync_pose_fields();
        frame_preview();
    }
    if (ragdoll_box) ragdoll_box->set_pressed_no_signal(ragdoll_running);
    // Both this and refresh_weapon_picker depend on ragdoll_running, which has its new value in
    // either branch by now.
    set_animation_controls_enabled(!ragdoll_running);
    refresh_weapon_picker();
    refresh_prone_flash();
}

// Swaps the edited rig for the game's art and back. Asking for the mode already shown only
// corrects the switch.
void AnimationLab::set_gameplay_preview(bool enabled) {
    if (enabled == in_game) {
        if (in_game_switch) in_game_switch->set_pressed_no_signal(in_game);
        return;
    }
    stop();
    // The ragdoll is ended through its own path, so the saved pose and status return to the edited
    // rig before it is hidden.
    if (ragdoll_running) set_ragdoll(false);
    if (ragdoll_box) ragdoll_box->set_pressed_no_signal(false);
    dragging_ = false;
    in_game = enabled;
    for (Control* control : gameplay_controls) control->set_visible(!enabled);
    if (in_game_row) in_game_row->set_visible(enabled);
    rig->set_visible(!enabled);
    game_art->set_visible(enabled);
    if (enabled) {
        gameplay_playing = true;
        if (gameplay_play_button) gameplay_play_button->set_text("Пауза");
        // With nothing selected the picker reports a negative index, which counts as loadout 0.
        // The refill also restarts the pose from time 0.
        refresh_gameplay_poses(loadout_picker ? std::max(0, loadout_picker->get_selected()) : 0);
        // stop() above ended playback, so processing has to be switched on again for the preview
        // to move.
        set_process(true);
    } else {
        gameplay_playing = false;
        set_process(false);
        game_art->clear_fall();
        const bool manual = rig->uses_manual_parts;
        // Set again after the loop above has shown the control group, because this box depends on
        // the clip. The test has to agree with the one in select_clip.
        compare_box->set_visible((rig::Rifle::find(clip_id) && manual) || clip_id == rig::ProneMG::FIRE);
        // Poses the edited rig at its old playhead again.
        seek(time);
    }
    if (in_game_switch) in_game_switch->set_pressed_no_signal(enabled);
    frame_preview();
}

// Pausing stops processing, but a fall is moved by physics and would go on; its bodies are
// therefore frozen and released along with the clock.
void AnimationLab::toggle_gameplay_playback() {
    gameplay_playing = !gameplay_playing;
    set_process(in_game && gameplay_playing);
    // A fall paused mid-way holds still.
    if (rig::Ragdoll* fall = game_art->ragdoll)
        for (RigidBody2D* body : fall->bodies)
            if (body) body->set_freeze_enabled(!gameplay_playing);
    if (gameplay_play_button) gameplay_play_button->set_text(gameplay_playing ? "Пауза" : "Играть");
}

// Loadout 0 offers all the poses. Loadouts 1 and 2 lose the reload, and loadout 3, the bare one,
// also loses firing and throwing, which leaves standing, running and falling.
std::vector<AnimationLab::GameplayPose> AnimationLab::gameplay_poses_for(int loadout) {
    std::vector<GameplayPose> out;
    const bool bare = loadout == 3;
    for (int i = 0; i < GAMEPLAY_POSE_COUNT; ++i) {
        const GameplayPose id = GameplayPose(i);
        if (bare && (id == FIRE_POSE || id == RELOAD_POSE || id == THROW_POSE)) continue;
        if (id == RELOAD_POSE && loadout != 0) continue;
        out.push_back(id);
    }
    return out;
}

AnimationLab::GameplayPose AnimationLab::gameplay_pose() const {
    if (!pose_picker || pose_picker->get_selected() < 0) return STAND_POSE;
    // The picker's ids are the poses it was filled with; anything else stands.
    const int64_t id = pose_picker->get_selected_id();
    return id >= 0 && id < GAMEPLAY_POSE_COUNT ? GameplayPose(id) : STAND_POSE;
}

void AnimationLab::refresh_gameplay_poses(int loadout) {
    // Read before the picker is cleared, since the current pose is known only from its selection.
    const GameplayPose remembered = gameplay_pose();
    gameplay_pose_ids = gameplay_poses_for(std::clamp(loadout, 0, int(GAMEPLAY_WEAPONS.size()) - 1));
    pose_picker->clear();
    for (GameplayPose id : gameplay_pose_ids)
        pose_picker->add_item(std::string(GAMEPLAY_POSES[size_t(id)]), int64_t(id));
    const bool listed = std::find(gameplay_pose_ids.begin(), gameplay_pose_ids.end(), remembered) !=
                        gameplay_pose_ids.end();
    // The pose is kept across a change of loadout if the new one has it. Going from loadout 0 to 1
    // while reloading falls back to the first row.
    pose_picker->select(listed ? pose_picker->get_item_index(int64_t(remembered)) : 0);
    restart_gameplay_pose();
}

// The clock goes back to zero before the update, which derives the picture from it.
void AnimationLab::restart_gameplay_pose() {
    gameplay_time = 0;
    game_art->clear_fall();
    update_gameplay_pose();
}

// Works out the frame from gameplay_time alone, so it can be called at any moment and as often as
// needed. The fall is the exception: once started, it lives on in game_art between calls.
void AnimationLab::update_gameplay_pose() {
    const int loadout = loadout_picker ? std::clamp(loadout_picker->get_selected(), 0, 3) : 0;
    const std::string_view id = GAMEPLAY_WEAPONS[size_t(loadout)];
    const bool rifle = id == "enfield_scoped";
    const GameplayPose pose = gameplay_pose();
    double t = gameplay_time;
    // A fall left from another pose, or from outside its time window, is removed before anything
    // else is presented.
    if (!(pose == FALL_POSE && t >= FALL_START && t < FALL_END)) game_art->clear_fall();
    using P = rig::RigArt::Pose;
    const auto stand = [&](int frame) { game_art->present(rifle, P::STAND, frame, 0, id); };
    switch (pose) {
        case RUN_POSE: {
            // At t = 0.3 the quotient is 2.14, step 2; at t = 0.45 it is 3.2, which wraps to step
            // 0.
            const int step = int(std::floor(t / RUN_STEP)) % 3;
            game_art->present(rifle, P::RUN, step, step, id);
            break;
        }
        case FIRE_POSE:
            stand(std::fmod(t, FIRE_CYCLE) < FIRE_FLASH ? 1 : 0);
            break;
        case RELOAD_POSE:
            // The cap holds the last frame: at t = 1.0 the quotient is 4.76, so 4 is cut to 3. At
            // t = 1.3 the cycle has restarted at 0.2, which gives frame 0.
            stand(std::min(3, int(std::floor(std::fmod(t, RELOAD_CYCLE) / RELOAD_FRAME))));
            break;
        case THROW_POSE: {
            const double e = std::fmod(t, THROW_CYCLE);
            if (e < THROW_TIME) {
                // The throw is laid over standing art that already holds this loadout's weapon. It
                // is presented afresh only if that is not what is shown, not on each update of the
                // throw.
                if (!game_art->standing || game_art->assembled_weapon != id) stand(0);
                // The medic throws his medkit underhand, the others a grenade overhand.
                const bool medic = id == "webley";
                game_art->present_item_throw(medic, e, medic);
            } else {
                // The rest of the cycle, after THROW_TIME, is spent standing until the next throw.
                stand(0);
            }
            break;
        }
        case FALL_POSE:
            if (t >= FALL_END) {
                // Both the stored clock and the local copy go back to zero; the test below would
                // otherwise still use the old time and start another fall instead of standing.
                gameplay_time = t = 0;
                game_art->clear_fall();
            }
            if (t < FALL_START)
                stand(0);
            else
                (void)game_art->start_fall();
            // Reached on each update inside the fall's window, not just on the first.
            break;
        default:
            // Bare hands breathe through four frames: t = 1.0 gives frame 3, and t = 1.3 gives 4,
            // which wraps to 0. With a weapon the figure keeps to frame 0.
            stand(id == "unarmed" ? int(std::floor(t / BREATH_FRAME)) % 4 : 0);
            break;
    }
}

}  // namespace qrv::labs
