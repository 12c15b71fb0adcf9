/*
 * Poses a jointed figure inside its own viewport and shows that picture as the sprite's texture.
 * The tree entry builds viewport and rig once; advance then runs the stride or fall clock and
 * redraws only when a new pose is due. All posing goes through render: walk clip first, then arms
 * and weapon, then the fall, and last a request for a single viewport update.
 */
#include "game/trials/arcade_actor_rig.h"

#include <algorithm>
#include <cmath>

#include "engine/render/sub_viewport.h"
#include "game/flanders/landscape.h"
#include "game/rig/attachment.h"
#include "game/rig/clips.h"
#include "game/rig/march.h"
#include "game/rig/rig.h"
#include "game/rig/stances.h"
#include "game/rig/weapon_stance.h"

namespace qrv::trials {

using rig::Rig;

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;

}  // namespace

// The phase sets where in the stride the figure starts, so figures given different phases do not
// step in unison.
arcade_actor_rig::arcade_actor_rig(bool is_officer, double phase) : Sprite2D("ArcadeActorRig"), officer(is_officer) {
    stride_time = std::clamp(phase, 0.0, 1.0) * STRIDE_SECONDS;
}

void arcade_actor_rig::_enter_tree() {
    // Entering the tree again keeps the viewport and rig already built.
    if (view_) return;
    set_centered(false);
    // Puts the view's FLOOR point on the node's origin; shot_muzzle subtracts FLOOR for the same
    // reason.
    set_offset(-FLOOR);
    set_texture_filter(TextureFilterMode::NEAREST);
    auto view = std::make_unique<SubViewport>("View");
    view->set_size(VIEW_SIZE);
    view->set_transparent_background(true);
    view->set_update_mode(SubViewport::UpdateMode::DISABLED);
    view_ = add_child(std::move(view));
    set_texture(view_->get_texture());
    rig_ = view_->add_child(std::make_unique<Rig>("Rig"));
    rig_->set_position(FLOOR - Vector2{3.0f, 4.0f});
    if (!rig_->assemble(Rig::MANUAL_ENFIELD)) return;
    const char* weapon = officer ? "webley" : "enfield";
    (void)rig::Attachment::equip(*rig_, weapon);
    points_ = rig::Attachment::points_in_weapon(*rig_, weapon);
    if (officer) {
        rig::March::fit_free_hand(*rig_, 4);
    } else if (rig::Bone* far = rig_->joint(rig::REAR_FOREARM); far && far->get_child_count() > 0) {
        if (auto* last = dynamic_cast<CanvasItem*>(far->get_child(far->get_child_count() - 1))) last->set_z_index(6);
    }
    walk_ = rig::Clips::clip(*rig_, rig::March::DURATION, true, rig::March::unarmed_keys(*rig_));
    render(false);
}

void arcade_actor_rig::advance(double delta, bool firing, bool downed, bool on_screen) {
    if (downed) {
        // Only render sets settled, so a figure that finished falling off screen is still drawn
        // lying down once it comes into view.
        if (settled) return;
        fall_time = std::min(fall_time + delta, FALL_SECONDS);
    } else {
        stride_time = std::fmod(stride_time + delta, STRIDE_SECONDS);
    }
    next_frame -= delta;
    if (!on_screen) return;
    // A change of firing and the end of the fall do not wait for the interval.
    if (next_frame <= 0.0 || firing != fired || (downed && fall_time >= FALL_SECONDS)) {
        render(firing);
        next_frame = POSE_INTERVAL;
    }
}

// Poses the figure as firing first, so the muzzle matches the shot and not an older frame. The
// result is relative to the node's origin, or zero without a weapon joint.
Vector2 arcade_actor_rig::shot_muzzle() {
    render(true);
    rig::Bone* weapon = rig_ ? rig_->joint(rig::WEAPON) : nullptr;
    if (!weapon) return {};
    return weapon->get_global_transform().xform(points_.get_or("muzzle", {})) - FLOOR;
}

// Solves for the origin that lands the weapon's own grip point on `grip` after turning. With the
// point at (4, 0), angle 0 and grip (20, 30), the origin is (16, 30).
Transform2D arcade_actor_rig::mount(Vector2 grip, float angle) {
    const Vector2 anchor = points_.get_or("grip", {});
    mount_grip_ = grip;
    mount_angle_ = angle;
    return Transform2D(angle * DEG, grip - anchor.rotated(angle * DEG));
}

void arcade_actor_rig::rifle_pose(float swing) {
    const Vector2 shoulder = rig_->joint(rig::ARM)->get_global_transform().origin;
    const float barrel = -18.0f + 6.0f * swing;
    const Vector2 grip = shoulder + Vector2{5.0f + swing, 9.0f};
    const Transform2D at = mount(grip, barrel);
    const Vector2 base = rig_->get_position();
    rig::WeaponStance::place_hand(*rig_, rig::ARM, rig::FOREARM, grip - base, rig::Stances::TRIGGER_WRIST,
                                  18.0f + 4.0f * swing);
    // The support hand's target comes from the mounted weapon, so it follows the barrel as that
    // sways between -24 and -12 degrees. Hand targets are relative to the rig's position, hence
    // the subtraction.
    rig::WeaponStance::place_hand(*rig_, rig::REAR_ARM, rig::REAR_FOREARM, at.xform(points_.get_or("support", {})) - base,
                                  rig::Stances::SUPPORT_WRIST, -30.0f + 5.0f * swing);
    rig_->joint(rig::WEAPON)->set_global_transform(at);
}

void arcade_actor_rig::sidearm_pose(float swing, bool firing) {
    const Vector2 shoulder = rig_->joint(rig::ARM)->get_global_transform().origin;
    Vector2 grip = shoulder + Vector2{5.0f + 2.0f * swing, 11.0f};
    float barrel = 23.0f + 7.0f * swing, wrist = 48.0f + 9.0f * swing;
    if (firing) {
        // The revolver held out level.
        grip = FLOOR + Vector2{10.0f, -25.0f};
        barrel = 0.0f;
        wrist = -14.0f;
    }
    const Vector2 base = rig_->get_position();
    rig::WeaponStance::place_hand(*rig_, rig::ARM, rig::FOREARM, grip - base, rig::Stances::TRIGGER_WRIST, wrist);
    rig::WeaponStance::swing_arm(*rig_, rig::REAR_ARM, rig::REAR_FOREARM, 0.5f - 0.5f * swing, {123.0f, 77.0f},
                                 {100.0f, -35.0f});
    rig_->joint(rig::WEAPON)->set_global_transform(mount(grip, barrel));
}

void arcade_actor_rig::render(bool firing) {
    if (!rig_ || !rig_->is_assembled() || !view_) return;
    const double phase = stride_time / STRIDE_SECONDS;
    // Runs from 1 at the start of the stride to -1 at its middle and back.
    const float swing = float(std::cos(2.0 * 3.14159265358979 * phase));
    rig::Clips::sample_pose(*rig_, walk_, phase * walk_.length);
    if (officer) {
        sidearm_pose(swing, firing);
    } else {
        rifle_pose(swing);
    }
    if (fall_time > 0.0) {
        const float roll = float(flanders::Landscape::smoothstep(0.0, FALL_SECONDS, fall_time));
        rig::Bone* pelvis = rig_->joint(rig::PELVIS);
        // Taken before the root turns: the pelvis is then put back here plus a small shift, so the
        // body tips about the hip. Halfway through the fall that is -41.5 degrees and (-2, 4).
        const Vector2 p = pelvis->get_global_transform().origin;
        rig::Bone* root = rig_->joint(rig::ROOT);
        Transform2D r = root->get_global_transform();
        root->set_global_transform(Transform2D(-83.0f * DEG * roll, r.origin));
        Transform2D moved = pelvis->get_global_transform();
        moved.origin = p + Vector2{-4.0f, 8.0f} * roll;
        pelvis->set_global_transform(moved);
    }
    settled = fall_time >= FALL_SECONDS;
    fired = firing;
    view_->set_update_mode(SubViewport::UpdateMode::ONCE);
    ++renders_;
}

}  // namespace qrv::trials
