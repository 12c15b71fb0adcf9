/*
 * Moves a time cursor over the selected clip, poses the rig from it and turns hand edits of one
 * joint into keys. Nearly every change of time or clip data ends in seek, which samples the clip,
 * lays the weapon hold over the result and brings the fields, time label and key strip up to date.
 * Edits from the fields or the mouse change only the rig's bones until set_key writes them into
 * the clip; a seek before that samples the clip again and drops them. Operations that change the
 * clip stop playback first and mark the current skin as dirty.
 */
#include "game/labs/animation_lab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/sprite2d.h"
#include "engine/scene/input_event.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/item_list.h"
#include "engine/ui/label.h"
#include "engine/ui/menu_button.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/spin_box.h"
#include "game/rig/class_reload.h"
#include "game/rig/clips.h"
#include "game/rig/item_throw.h"
#include "game/rig/prone_mg.h"
#include "game/rig/rifle.h"
#include "game/rig/parts.h"
#include "game/rig/prone_mg_art.h"
#include "game/rig/ragdoll.h"
#include "game/rig/rig.h"
#include "game/rig/rig_art.h"

namespace qrv::labs {

namespace {

// Slack in seconds for time comparisons, so rounding noise neither hides the clip's end from
// toggle_play nor makes jump_key land on the key already under the cursor.
constexpr double EDGE = 0.0001;

// Snapped to the nearest hundredth of a second.
double hundredths(double seconds) {
    return std::round(seconds / AnimationLab::TIME_STEP) * AnimationLab::TIME_STEP;
}

std::string format_key_set(std::string_view title, double seconds) {
    char tail[48];
    std::snprintf(tail, sizeof tail, " · ключ на %.2f с", seconds);
    return std::string(title) + tail;
}

std::string format_time(double time, double length) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f / %.2f с", time, length);
    return text;
}

}  // namespace

AnimationLab::AnimationLab() : Control("AnimationLab"), weapon_entries_(build_weapon_entries()) {}
// Defined here because the header only forward-declares rig::Parts, and destroying the unique_ptr
// that owns it needs the complete type.
AnimationLab::~AnimationLab() = default;

const std::string& AnimationLab::message() const {
    return status->get_text();
}

// Covers the libraries of all skins, so an edit left on a skin that is no longer shown still
// counts.
bool AnimationLab::any_dirty() const {
    for (const auto& [skin_index, changed] : dirty)
        if (changed) return true;
    return false;
}

// --- editing ---

void AnimationLab::select_joint(rig::Joint j) {
    joint = j;
    if (joints_list) {
        joints_list->select(rig::index(j));
        joints_list->ensure_current_is_visible();
    }
    sync_pose_fields();
    overlay->queue_redraw();
    key_strip->queue_redraw();
}

void AnimationLab::seek(double seconds) {
    if (!motion || !rig->is_assembled()) return;
    // A NaN or infinite time goes to the start, since clamp alone would let NaN through.
    time = std::isfinite(seconds) ? std::clamp(seconds, 0.0, motion->length) : 0.0;
    // Stored grip poses belong to the previous time. Left in place, editable_pose would go on
    // returning them instead of the newly sampled pose.
    authored_grip_pose.clear();
    rig::Clips::sample_pose(*rig, *motion, time);
    apply_grip_pose();
    // Set without a signal, so the cursor's own movement is not reported as a change made on the
    // slider.
    timeline->set_value_no_signal(time);
    time_label->set_text(format_time(time, motion->length));
    sync_pose_fields();
    refresh_reference_frame();
    overlay->queue_redraw();
    key_strip->queue_redraw();
}

void AnimationLab::on_scrub(double seconds) {
    // The stop belongs here and not in seek, because advance calls seek on each frame of playback.
    stop();
    seek(seconds);
}

void AnimationLab::toggle_play() {
    if (playing) {
        stop();
        return;
    }
    if (!motion || ragdoll_running || in_game) return;
    // Playing from the end starts over; otherwise a clip that does not loop would stop again on
    // its first frame.
    if (time >= motion->length - EDGE) seek(0);
    play_button->set_text("Пауза");
    playing = true;
    set_process(true);
}

void AnimationLab::stop() {
    playing = false;
    if (play_button) play_button->set_text("Играть");
    // The in-game preview shares the per-frame update.
    set_process(in_game && gameplay_playing);
}

void AnimationLab::_process(double delta) {
    // The in-game preview takes over the frame completely, so the edited clip does not advance
    // while it is shown.
    if (in_game) {
        if (!gameplay_playing) return;
        gameplay_time += delta;
        update_gameplay_pose();
        return;
    }
    if (playing) advance(delta);
}

void AnimationLab::advance(double delta) {
    if (!playing || !motion) return;
    double next = time + delta;
    if (next >= motion->length) {
        if (motion->is_looping()) {
            // Keeps the overshoot so the loop's rhythm stays even: in a 1.0 s clip, 0.95 plus a
            // frame of 0.1 continues at 0.05.
            next = std::fmod(next, motion->length);
        } else {
            stop();
            next = motion->length;
        }
    }
    seek(next);
}

rig::Bone::LocalParts AnimationLab::editable_pose(rig::Joint j) const {
    // While the hold overrides a joint, its bone carries the display pose, so the stored authored
    // pose is preferred. Other joints are read straight from the rig.
    if (auto it = authored_grip_pose.find(j); it != authored_grip_pose.end()) return it->second.local;
    return rig->joint(j)->local_parts();
}

float AnimationLab::editable_angle(rig::Joint j) const {
    if (auto it = authored_grip_pose.find(j); it != authored_grip_pose.end()) return it->second.degrees;
    return rig->joint(j)->get_rotation_degrees();
}

void AnimationLab::sync_pose_fields() {
    if (!rig->is_assembled()) return;
    // The fields show the offset from the rest position, so 0, 0 means at rest. on_pose_changed
    // adds the rest offset back.
    const Vector2 offset = editable_pose(joint).position - rig->joint(joint)->rest_offset();
    angle_field->set_value_no_signal(editable_angle(joint));
    offset_x_field->set_value_no_signal(offset.x);
    offset_y_field->set_value_no_signal(offset.y);
}

void AnimationLab::on_pose_changed(double) {
    if (!rig->is_assembled()) return;
    stop();
    // The authored pose must be back on the bones before the edit, and the hold laid over it
    // afterwards. In another order the hold's own pose could be taken for the authored one.
    restore_grip_pose();
    rig::Bone& bone = *rig->joint(joint);
    bone.set_rotation_degrees(float(angle_field->get_value()));
    bone.set_position(bone.rest_offset() +
                      Vector2(float(offset_x_field->get_value()), float(offset_y_field->get_value())));
    apply_grip_pose();
    status->set_text(std::string(HINT_SET_KEY));
    overlay->queue_redraw();
}

void AnimationLab::reset_joint() {
    if (!rig->is_assembled()) return;
    stop();
    restore_grip_pose();
    rig->joint(joint)->apply_rest();
    apply_grip_pose();
    sync_pose_fields();
    status->set_text(std::string(HINT_SET_KEY));
    overlay->queue_redraw();
}

std::vector<double> AnimationLab::keys() const {
    std::vector<double> out;
    if (!motion) return out;
    // Only the position track is read; set_key and remove_key change both tracks together, so it
    // stands for the rotation keys too. A joint without a track gives an empty list.
    const int track = rig::Clips::position_track(joint);
    if (track >= int(motion->tracks.size())) return out;
    for (const rig::RigClip::Key& key : motion->tracks[size_t(track)].keys) out.push_back(key.time);
    std::sort(out.begin(), out.end());
    return out;
}

void AnimationLab::set_key() {
    if (!motion || !rig->is_assembled()) return;
    stop();
    const Vector2 position = editable_pose(joint).position;
    const float angle = editable_angle(joint);
    // Rounding can pass the end: in a clip of 0.996 s a cursor at the end rounds to 1.00 and is
    // brought back to 0.996.
    double at = std::min(motion->length, hundredths(time));
    // A key beside the cursor takes the new pose, rather than a second key next to it.
    for (double t : keys())
        if (std::fabs(t - time) < KEY_REACH) {
            at = t;
            break;
        }
    rig::Clips::insert_pose(*motion, joint, at, position, angle);
    dirty[skin] = true;
    // Samples the clip again with the new key and moves the cursor exactly onto it. The pose was
    // read above, before this could overwrite it.
    seek(at);
    status->set_text(format_key_set(rig::JOINT_NAMES[joint], at));
}

void AnimationLab::remove_key() {
    if (!motion) return;
    stop();
    const int position_track = rig::Clips::position_track(joint);
    const int rotation_track = rig::Clips::rotation_track(joint);
    if (rotation_track >= int(motion->tracks.size())) return;
    auto& position_keys = motion->tracks[size_t(position_track)].keys;
    auto& rotation_keys = motion->tracks[size_t(rotation_track)].keys;
    // Checked before looking for a key at the cursor, so a joint's last key is kept wherever the
    // cursor stands.
    if (position_keys.size() < 2) {
        status->set_text(std::string(KEEP_ONE_KEY));
        return;
    }
    for (size_t i = 0; i < position_keys.size(); ++i) {
        if (std::fabs(position_keys[i].time - time) >= KEY_REACH) continue;
        position_keys.erase(position_keys.begin() + long(i));
        // The rotation key is matched by index, not by time, so both tracks must keep their keys
        // in the same order.
        if (i < rotation_keys.size()) rotation_keys.erase(rotation_keys.begin() + long(i));
        dirty[skin] = true;
        seek(time);
        status->set_text(std::string(KEY_REMOVED));
        return;
    }
    status->set_text(std::string(NO_KEY_HERE));
}

void AnimationLab::jump_key(int direction) {
    stop();
    std::vector<double> times = keys();
    if (direction < 0) std::reverse(times.begin(), times.end());
    for (double t : times)
        if ((t - time) * direction > EDGE) {
            seek(t);
            return;
        }
}

void AnimationLab::change_loop(bool enabled) {
    if (!motion) return;
    stop();
    motion->loop_mode = enabled ? rig::RigClip::LoopMode::LINEAR : rig::RigClip::LoopMode::NONE;
    dirty[skin] = true;
}

void AnimationLab::resize_clip(double seconds) {
    if (!motion || !std::isfinite(seconds)) return;
    stop();
    // Stored libraries must keep their lengths in range; the field does too.
    seconds = std::clamp(seconds, rig::Clips::MIN_LENGTH, rig::Clips::MAX_LENGTH);
    // Taken before the length is overwritten. Keys and cursor scale alike: going from 1 s to 2 s
    // moves a key at 0.3 to 0.6 and a cursor at 0.5 to 1.0.
    const double ratio = seconds / motion->length;
    motion->length = seconds;
    for (rig::RigClip::Track& track : motion->tracks) {
        // Growing moves the last key first, shrinking the first: no key passes one not yet moved.
        if (ratio > 1)
            for (auto key = track.keys.rbegin(); key != track.keys.rend(); ++key) key->time *= ratio;
        else
            for (auto& key : track.keys) key.time *= ratio;
    }
    // The slider needs its new range before seek sets the scaled time on it.
    timeline->set_range(0, seconds, TIME_STEP, false);
    dirty[skin] = true;
    seek(time * ratio);
}

float AnimationLab::strip_width() const {
    // At least one pixel, because on_marker_input divides by this width and the strip may have no
    // size yet.
    return std::max(key_strip->get_size().x - 2 * STRIP_MARGIN, 1.0f);
}

float AnimationLab::strip_x(double seconds) const {
    // Needs a selected clip. On a strip 216 wide, 200 are drawn on, so 0.5 s of a 2 s clip lies at
    // 8 + 50 = 58.
    return STRIP_MARGIN + strip_width() * float(seconds / motion->length);
}

void AnimationLab::draw_markers() {
    if (!motion) return;
    const float w = strip_width();
    key_strip->draw_line({STRIP_MARGIN, STRIP_LINE_Y}, {STRIP_MARGIN + w, STRIP_LINE_Y},
                         Color::from_rgba8(0x57, 0x70, 0x75), 2.0f);
    for (double t : keys()) {
        const Vector2 c(strip_x(t), STRIP_LINE_Y);
        const std::array<Vector2, 4> diamond = {c + Vector2(0, -DIAMOND), c + Vector2(DIAMOND, 0),
                                                c + Vector2(0, DIAMOND), c + Vector2(-DIAMOND, 0)};
        // Uses the same reach as set_key and remove_key, so a highlighted diamond marks a key at
        // the cursor for them too.
        const bool current = std::fabs(time - t) < KEY_REACH;
        key_strip->draw_colored_polygon(diamond, current ? ACCENT : Color::from_rgba8(0x91, 0xcb, 0xc4));
    }
    const float x = strip_x(time);
    key_strip->draw_line({x, 0}, {x, STRIP_HEIGHT}, ACCENT, 1.0f);
}

void AnimationLab::on_marker_input(InputEvent& event) {
    if (ragdoll_running || !motion) return;
    auto* press = event.as<InputEventMouseButton>();
    if (!press || !press->pressed || press->button_index != MouseButton::LEFT) return;
    const float w = strip_width();
    // Clicks in the margins clamp to the clip's start or end.
    const double s = motion->length * std::clamp(double((press->position.x - STRIP_MARGIN) / w), 0.0, 1.0);
    for (double t : keys())
        if (std::fabs(t - s) * w / motion->length < STRIP_REACH) {
            on_scrub(t);
            return;
        }
    on_scrub(hundredths(s));
}

Vector2 AnimationLab::joint_in_preview(rig::Joint j) const {
    return preview->get_global_transform().affine_inverse().xform(rig->joint(j)->get_global_position());
}

void AnimationLab::on_preview_input(InputEvent& event) {
    if (in_game || !rig->is_assembled()) return;
    if (ragdoll_running) {
        // The body is dragged, never a joint.
        dragging_ = false;
        if (rig::Ragdoll* body = running_ragdoll()) body->drag(event, preview->get_global_transform());
        return;
    }
    if (auto* button = event.as<InputEventMouseButton>()) {
        if (button->button_index != MouseButton::LEFT) return;
        // A left release ends the drag here, and so does a press that picks no joint.
        dragging_ = false;
        if (!button->pressed || !bones_box->is_pressed()) return;
        std::optional<rig::Joint> chosen;
        // Starting from the pick radius makes the nearest joint win and ignores joints 11 pixels
        // away or more.
        float best = PICK_RADIUS;
        for (rig::Joint j : rig::ALL_JOINTS) {
            const float d = joint_in_preview(j).distance_to(button->position);
            if (d < best) {
                best = d;
                chosen = j;
            }
        }
        if (!chosen) return;
        stop();
        select_joint(*chosen);
        dragging_ = true;
        // The press point is kept in global space and the origin in the bone's parent space, from
        // the authored pose rather than the displayed hold.
        press_point_ = preview->get_global_transform().xform(button->position);
        drag_origin_ = editable_pose(*chosen).position;
        preview->accept_event();
        return;
    }
    auto* motion_event = event.as<InputEventMouseMotion>();
    if (!motion_event || !dragging_) return;
    restore_grip_pose();
    rig::Bone& bone = *rig->joint(joint);
    auto* parent = dynamic_cast<Node2D*>(bone.get_parent());
    const Vector2 pointer = preview->get_global_transform().xform(motion_event->position);
    // Converting both points into the parent's space cancels its position and accounts for its
    // rotation and scale: under a global scale of 5, ten pixels move the bone 2 units. Measuring
    // from the press point each time keeps small errors from adding up.
    const Vector2 shift = parent ? parent->to_local(pointer) - parent->to_local(press_point_) : pointer - press_point_;
    bone.set_position(drag_origin_ + shift);
    apply_grip_pose();
    sync_pose_fields();
    status->set_text(std::string(HINT_SET_KEY));
    overlay->queue_redraw();
}

}  // namespace qrv::labs
