/*
 * Builds and poses bone rigs inside an offscreen canvas and shows that canvas as one sprite.
 * present() is the main entry: it rebuilds the rigs when the weapon id changes, skips a pose key
 * already shown, otherwise samples a clip, places hands and weapon, and rebuilds the aim on the
 * rig that shows. Tracking then adds head and weapon angles to that stored pose, so it does
 * nothing before a present. Throws and falls take over from the posed rigs, and resetting
 * last_pose is how they make the next present draw again. Visible changes go through
 * request_render().
 */
#include "game/rig/rig_art.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/rigid_body2d.h"
#include "engine/render/image_texture.h"
#include "engine/render/sub_viewport.h"
#include "game/rig/attachment.h"
#include "game/rig/battle_throw.h"
#include "game/rig/bone.h"
#include "game/rig/class_reload.h"
#include "game/rig/clips.h"
#include "game/rig/item_throw.h"
#include "game/rig/manual.h"
#include "game/rig/march.h"
#include "game/rig/parts.h"
#include "game/rig/ragdoll.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/stances.h"
#include "game/rig/weapon_stance.h"

namespace qrv::rig {

namespace {

constexpr float PI = 3.14159265358979323846f;
// Sheet space to canvas space.
constexpr Vector2 SHEET_TO_CANVAS = RigArt::FLOOR_ORIGIN - RigArt::SHEET_ORIGIN;

bool is_tool(std::string_view id) {
    return id == "axe" || id == "shovel";
}
bool is_bare(std::string_view id) {
    return id == "unarmed" || id == "unarmed_ger" || id == "tea";
}
// An id added to is_bare is not picked up here by itself, while a new tool is. Present builds the
// aim as locked for these ids in each pose.
bool locks_tracking(std::string_view id) {
    return id == "tea" || id == "unarmed" || id == "unarmed_ger" || is_tool(id);
}

// When remove_child hands over ownership, the node dies at the end of this scope. When it returns
// null the node is still in the tree, so it is hidden at once and queued for deletion. A null or
// parentless node is left alone.
void free_node(Node* node) {
    if (!node || !node->get_parent()) return;
    std::unique_ptr<Node> gone = node->get_parent()->remove_child(node);
    if (gone) return;
    if (auto* item = dynamic_cast<CanvasItem*>(node)) item->hide();
    node->queue_free();
}

}  // namespace

void RigArt::dress_german(Rig& rig) {
    RigPictures& pictures = rig.pictures();
    for (const ManualPart& part : Manual::PARTS) {
        const bool head = part.bone == "Head";
        const Rect2i region(int(part.region.position.x), int(part.region.position.y), int(part.region.size.x),
                            int(part.region.size.y));
        // Pieces are recognised by texture identity, so this must yield the very texture object
        // the rig was dressed with. It therefore asks the rig's own picture store; a piece that
        // already wears another texture is passed over.
        const auto british = Manual::part_texture(pictures, part.region, head);
        const std::optional<Joint> joint = joint_named(part.bone);
        Bone* bone = joint ? rig.joint(*joint) : nullptr;
        if (!bone) continue;
        for (int i = 0; i < bone->get_child_count(); ++i) {
            auto* sprite = dynamic_cast<Sprite2D*>(bone->get_child(i));
            if (!sprite || sprite->get_texture() != british) continue;
            if (head) {
                sprite->set_texture(pictures.texture(RigArt::GERMAN_HEAD));
                sprite->set_flip_h(false);
                // The shift is relative to the current position, on top of the texture change. A
                // second call does not move the head again, because its texture no longer matches
                // the British one.
                sprite->set_position(sprite->get_position() + Vector2(-0.5f, -1.0f));
            } else {
                sprite->set_texture(pictures.cut(RigArt::GERMAN_ATLAS, region));
            }
        }
    }
}

RigArt::RigArt() : RigArt("RigArt") {}

RigArt::RigArt(std::string name) : Sprite2D(std::move(name)) {
    auto canvas = std::make_unique<SubViewport>("Canvas");
    canvas->set_size(VIEWPORT_SIZE);
    canvas->set_transparent_background(true);
    canvas->set_update_mode(SubViewport::UpdateMode::DISABLED);
    canvas_ = add_child(std::move(canvas));
    set_centered(false);
    // Canvas pixel (128, 112) lands on the sprite's own origin, which makes the feet the origin of
    // art space. Converting art to canvas is therefore adding FLOOR_ORIGIN, and the reverse is
    // subtracting it.
    set_offset(-FLOOR_ORIGIN);
    set_texture_filter(TextureFilterMode::NEAREST);
    set_texture(canvas_->get_texture());
}

RigArt::~RigArt() = default;

void RigArt::_enter_tree() {
    set_centered(false);
    set_offset(-FLOOR_ORIGIN);
    set_texture_filter(TextureFilterMode::NEAREST);
    if (get_texture() != canvas_texture()) set_texture(canvas_texture());
}

std::shared_ptr<Texture2D> RigArt::canvas_texture() const {
    return canvas_->get_texture();
}

// The counter rises on each call, but the ONCE mode is merely set again, so several requests
// before a draw still cost one render.
void RigArt::request_render() {
    ++render_requests_;
    canvas_->set_update_mode(SubViewport::UpdateMode::ONCE);
}

// Visibility is the only record of which rig is in use. During a throw both rigs are hidden and
// this gives the standing one, so a caller that needs the rig in use must end the throw first.
Rig* RigArt::active_rig() const {
    if (marching && marching->is_visible()) return marching;
    return standing;
}

bool RigArt::throw_showing() const {
    return throw_actor && throw_actor->is_visible();
}

// The raw rig pointers, the stored piece ids and the aim all refer to nodes under the canvas, so
// they are cleared together with them. The standing parts go first, while the rig they were built
// on still exists.
void RigArt::free_canvas_children() {
    standing_parts_.reset();
    while (canvas_->get_child_count() > 0) {
        Node* child = canvas_->get_child(canvas_->get_child_count() - 1);
        std::unique_ptr<Node> gone = canvas_->remove_child(child);
        if (!gone) {
            free_node(child);
            break;
        }
    }
    standing = marching = throw_actor = nullptr;
    ragdoll = nullptr;
    march_parts_.clear();
    throw_clips_.clear();
    throw_march_parts_.clear();
    throw_standing_legs_.clear();
    throw_item.clear();
    throw_resume_march = false;
    weapon_aim.reset();
}

// Each rig starts as the full Enfield soldier, and the id then decides what is changed on it. An
// id with no branch of its own goes to Attachment::equip.
Rig* RigArt::make_rig(std::string_view id, std::string_view name) {
    Rig* rig = canvas_->add_child(std::make_unique<Rig>(std::string(name)));
    rig->set_position(RIG_ORIGIN);
    rig->assemble(Rig::MANUAL_ENFIELD);
    if (id == "enfield") return rig;
    if (id.starts_with("mauser")) {
        (void)Attachment::fit(*rig, id, "enfield", true);
    } else if (id == "captured_wood") {
        (void)Attachment::fit(*rig, id, "webley", true);
    } else if (id == "unarmed_ger") {
        if (Sprite2D* w = Attachment::weapon_sprite(*rig)) w->hide();
        dress_german(*rig);
    } else if (is_tool(id)) {
        if (Sprite2D* w = Attachment::weapon_sprite(*rig)) {
            w->set_texture(rig->pictures().texture(id == "axe" ? AXE : SHOVEL));
            w->set_region_enabled(false);
            w->set_centered(false);
            w->set_flip_h(false);
            // With centring and the region off, the whole picture hangs from its top left corner
            // at (-5, -9), so its parent's origin falls 5 pixels right and 9 down inside the
            // picture.
            w->set_position(TOOL_CORNER);
            w->set_rotation(0);
            w->set_scale({1, 1});
            w->show();
        }
    } else {
        (void)Attachment::equip(*rig, id);
    }
    return rig;
}

// Builds both rigs for one weapon and leaves the standing one showing. The clips are made from the
// finished rigs, after the art is fitted, and assembled_weapon is set at the end, which lets
// present() skip this work while the id stays the same.
void RigArt::assemble(std::string_view id, bool rifle) {
    // A new weapon ends whatever the canvas showed, a fall included.
    falling = false;
    gaze_angle = aim_angle = 0;
    free_canvas_children();
    canvas_->set_update_mode(SubViewport::UpdateMode::DISABLED);
    const bool german = id == "unarmed_ger";
    standing = make_rig(id, "Standing");
    sidearm = WeaponStance::for_weapon(id) == WeaponStance::SIDEARM;
    standing->fit_enfield_art_to_qrv(!german, false);
    if (!german) standing_parts_ = std::make_unique<Parts>(*standing, Rifle::FIRST_CLIP, rifle, true);
    stand_motion_ = Clips::clip(*standing, Rifle::seconds(Rifle::FIRST_CLIP), false,
                                Rifle::keys(*standing, Rifle::FIRST_CLIP));

    marching = make_rig(id, "Marching");
    if (rifle || sidearm || id == "tea" || is_tool(id))
        marching->fit_enfield_art_to_qrv(true, false);
    else if (id == "unarmed" || german)
        marching->fit_enfield_art_to_qrv(false, false);
    if (rifle) {
        // The far glove is the last child of this bone, which get_child(-1) picks. Pieces appended
        // to the bone earlier would make this raise the wrong one.
        Bone* far = marching->joint(REAR_FOREARM);
        if (far && far->get_child_count() > 0)
            if (auto* glove = dynamic_cast<Sprite2D*>(far->get_child(-1))) glove->set_z_index(6);
    } else if (sidearm || is_bare(id) || is_tool(id)) {
        March::fit_free_hand(*marching, 4, german ? GERMAN_ATLAS : Manual::ATLAS);
    }
    if (german) {
        // The German runner gets no separate leg pieces, so march_parts_ stays empty as
        // free_canvas_children left it. Its run is sampled in fine steps instead of three frames.
        march_motion_ = Clips::clip(*marching, March::DURATION, true, March::unarmed_keys(*marching));
    } else {
        std::vector<ClipKey> keys = March::keys(*marching);
        march_parts_ = March::attach_leg_parts(*marching, keys, *marching->pictures().image(March::SHEET));
        march_motion_ = Clips::clip(*marching, March::DURATION, true, keys);
    }
    marching->hide();
    weapon_points = Attachment::points_in_weapon(*standing, id);
    assembled_weapon = std::string(id);
    rifle_ = rifle;
}

void RigArt::present(bool rifle, Pose pose, int frame, int stride_frame, std::string_view weapon_id,
                     float run_progress) {
    // Ending a throw also resets last_pose, so this must come before the key comparison below;
    // otherwise an unchanged pose would return early and leave the throw's picture on the canvas.
    stop_item_throw();
    std::string id = weapon_id.empty() ? std::string(rifle ? "enfield" : "lewis") : std::string(weapon_id);
    const int p = std::clamp(int(pose), 0, 2);
    pose = Pose(p);
    frame = std::clamp(frame, 0, pose == Pose::STAND ? 3 : 2);
    stride_frame = std::clamp(stride_frame, 0, 2);
    if (!std::isfinite(run_progress)) run_progress = 0.0f;
    if (id != assembled_weapon || !standing) {
        assemble(id, rifle);
        // No real key starts with -1, since the pose number is clamped to 0..2, so the new rigs
        // are posed for certain.
        last_pose = {-1, -1, -1};
    }
    // The key holds what makes two presents look different. The stride frame counts only while
    // running and firing; elsewhere it is zeroed so that a changing stride does not cause a
    // redraw.
    std::array<int, 3> key{p, frame, pose == Pose::RUN_FIRE ? stride_frame : 0};
    int unarmed_step = -1;
    // Tools use the third slot for the swing phase in steps of 1/40: phase 0.5 gives 20, and the
    // resting -1 gives -40. Smaller changes that round to the same step do not redraw.
    if (is_tool(id)) key[2] = int(std::lround(std::clamp(axe_phase, -10.0f, 10.0f) * 40.0f));
    if (id == "unarmed_ger" && pose == Pose::RUN) {
        const long step = std::lround(double(std::clamp(run_progress, -1e6f, 1e6f)) * UNARMED_RUN_SAMPLES);
        // The double remainder keeps the step in 0..15 for negative progress too. Progress 1.3
        // gives 21 and then 5; progress -0.1 gives -2 and then 14. The clamp before it keeps the
        // product well inside the integer range.
        unarmed_step = int(((step % UNARMED_RUN_SAMPLES) + UNARMED_RUN_SAMPLES) % UNARMED_RUN_SAMPLES);
        key = {p, 0, unarmed_step};
    }
    if (key == last_pose) return;
    last_pose = key;
    rifle_ = rifle;
    present_authored(rifle, pose, frame, stride_frame, unarmed_step);
    Rig* rig = active_rig();
    Bone* head = rig->joint(HEAD);
    // The clip's own head angle is stored before the gaze is added. Later tracking always rotates
    // from this base; reading the rotation back instead would add the gaze twice.
    head_pose_angle = head->get_rotation();
    head->set_rotation(head_pose_angle + gaze_angle);
    // Running, a rifle's standing frames 2 and 3, and the tool and bare-handed ids are locked. The
    // aim is rebuilt for the freshly posed rig and the current aim_angle applied again, so a frame
    // change does not lose the tracking.
    const bool locked = locks_tracking(id) || pose == Pose::RUN || (rifle && pose == Pose::STAND && frame >= 2);
    weapon_aim.emplace(*rig, weapon_points, locked, rifle && !locked);
    weapon_aim->apply(aim_angle);
    request_render();
}

void RigArt::mount(Rig& rig, Vector2 grip, float barrel) const {
    const float a = barrel * DEG;
    const Vector2 grip_anchor = weapon_points.get_or("grip", Vector2());
    const Vector2 at = grip + SHEET_TO_CANVAS;
    Transform2D pose(a, Vector2());
    // Solves for the bone origin that puts the rotated grip anchor exactly on the wanted point. A
    // sheet grip of (57, 78) becomes canvas (129, 97). Without a "grip" anchor the bone's own
    // pivot goes there.
    pose.origin = at - pose.basis_xform(grip_anchor);
    if (Bone* w = rig.joint(WEAPON)) w->set_global_transform(pose);
}

void RigArt::carry(Rig& rig, Vector2 grip, float barrel, float near_forearm, float far_forearm) const {
    // The mount is placed once to find the hands; the weapon hangs under the near forearm, so it is
    // placed again once the hands are set.
    mount(rig, grip, barrel);
    const Transform2D m = rig.joint(WEAPON)->get_global_transform();
    const Vector2 g = weapon_points.get_or("grip", Vector2());
    place_hand(rig, true, m.xform(g), near_forearm);
    // A weapon without a "support" point sends the far hand to the grip as well.
    place_hand(rig, false, m.xform(weapon_points.get_or("support", g)), far_forearm);
    mount(rig, grip, barrel);
}

void RigArt::place_hand(Rig& rig, bool near, Vector2 hand, float forearm_degrees) const {
    // The hand arrives in canvas space, while the stance solver is given rig space, so the rig's
    // position and any scale are taken out here.
    const Vector2 local = rig.get_global_transform().affine_inverse().xform(hand);
    if (near)
        WeaponStance::place_hand(rig, ARM, FOREARM, local, Stances::TRIGGER_WRIST, forearm_degrees);
    else
        WeaponStance::place_hand(rig, REAR_ARM, REAR_FOREARM, local, Stances::SUPPORT_WRIST, forearm_degrees);
}

void RigArt::hold_machine_gun(Rig& rig, Pose pose, int frame) const {
    Vector2 grip{54, 79};
    float barrel = 0;
    // Negative angles lift the muzzle, because y grows downward. Running without firing overrides
    // both grip and angle below.
    if (pose == Pose::RUN_FIRE || (pose == Pose::STAND && frame >= 1)) barrel = -2;
    if (pose == Pose::RUN) {
        grip = {53, 78};
        barrel = frame == 1 ? -5.0f : -10.0f;
    }
    carry(rig, grip, barrel, 30, 35);
}

void RigArt::hold_tool(Rig& rig, int frame) const {
    // The resting grip sinks 0.6 pixels per frame: y is 78, 78.6, then 79.2, and standing frame 3
    // starts over at 78.
    const Vector2 rest{61, 78 + 0.6f * float(frame % 3)};
    const float p = axe_phase;
    Vector2 grip = rest;
    float angle = -0.44f;
    auto ease = [](float a, float b, float x) { return WeaponAim::smoothstep(a, b, x); };
    // A negative phase means no swing. From 0 the tool is raised until 0.38, brought down until
    // 0.66 and returned to rest by 1. Each stage starts from the grip and angle where the one
    // before ends, so change such a pair together or the tool jumps. Halfway up, at 0.19 on frame
    // 0, the grip is (57.5, 70.5) and the angle -1.27 radians.
    if (p >= 0 && p < 0.38f) {
        const float t = ease(0, 0.38f, p);
        grip = rest.lerp({54, 63}, t), angle = -0.44f + (-2.1f + 0.44f) * t;
    } else if (p >= 0.38f && p < 0.66f) {
        const float t = ease(0.38f, 0.66f, p);
        grip = Vector2(54, 63).lerp({66, 77}, t), angle = -2.1f + (0.16f + 2.1f) * t;
    } else if (p >= 0.66f) {
        const float t = ease(0.66f, 1.0f, p);
        grip = Vector2(66, 77).lerp(rest, t), angle = 0.16f + (-0.44f - 0.16f) * t;
    }
    const Vector2 hand = grip + SHEET_TO_CANVAS;
    place_hand(rig, true, hand, 48);
    // The far hand sits 7 pixels along the handle, turned with it. The tool is placed last,
    // because moving the near arm would carry it along.
    place_hand(rig, false, hand + Vector2(7, 0).rotated(angle), 30);
    if (Bone* w = rig.joint(WEAPON)) w->set_global_transform(Transform2D(angle, hand));
}

void RigArt::present_authored(bool rifle, Pose pose, int frame, int stride_frame, int unarmed_step) {
    const std::string& id = assembled_weapon;
    // A rifleman who fires on the run is shown on the standing rig; other weapons use the running
    // rig for that pose.
    const bool running = pose == Pose::RUN || (pose == Pose::RUN_FIRE && !rifle);
    standing->set_visible(!running);
    marching->set_visible(running);
    // Step 4 of 16 samples the clip at a quarter of its length. The relaxed stance gets the same
    // fraction, which keeps arms and legs in step.
    if (unarmed_step >= 0) {
        const double t = double(unarmed_step) / UNARMED_RUN_SAMPLES;
        Clips::sample_pose(*marching, march_motion_, t * march_motion_.length);
        WeaponStance::apply_relaxed(*marching, false, "run", float(t));
        return;
    }
    Rig& rig = running ? *marching : *standing;
    if (running) {
        // While running and firing, the legs follow the stride, so the firing frame is dropped
        // here and the hand tables below are read by stride as well.
        if (pose == Pose::RUN_FIRE) frame = stride_frame;
        Clips::sample_pose(*marching, march_motion_, frame * March::FRAME_SECONDS);
        March::show_leg_frame(march_parts_, frame);
    } else {
        const int stand_frame = rifle ? frame : 0;
        const Rifle::Clip* clip = Rifle::find(Rifle::FIRST_CLIP);
        Clips::sample_pose(*standing, stand_motion_, stand_frame * clip->ms / 1000.0);
        if (standing_parts_) standing_parts_->seek(stand_frame);
    }
    // The order of these branches matters, since the last one gives the machine-gun hold to
    // whatever is not a rifle. A rifle that is not running matches none of them and keeps its
    // hands as the clip set them.
    if (is_tool(id)) {
        hold_tool(rig, frame);
    } else if (is_bare(id)) {
        if (!running)
            if (Bone* spine = standing->joint(SPINE))
                spine->set_position(spine->get_position() -
                                    Vector2(0, 0.6f * (1.0f - std::cos(float(frame) * 2.0f * PI / 4.0f))));
        WeaponStance::apply_relaxed(rig, id == "tea", running ? "run" : "idle", float(frame) / 3.0f);
    } else if (sidearm) {
        const SidearmCarry& c = WEBLEY_CARRY[size_t(std::clamp(frame, 0, 2))];
        if (pose == Pose::RUN) {
            mount(rig, c.grip, c.barrel);
            Transform2D m = rig.joint(WEAPON)->get_global_transform();
            place_hand(rig, true, m.xform(weapon_points.get_or("grip", Vector2())), c.near_forearm);
            // The free hand has its own target in the table and does not follow the pistol. The
            // weapon is mounted again afterwards because the near arm has moved it.
            place_hand(rig, false, c.free_hand + SHEET_TO_CANVAS, c.free_forearm);
            mount(rig, c.grip, c.barrel);
        } else {
            WeaponStance::apply(rig, WeaponStance::SIDEARM, "", 0.0f);
            // The stance sets both arms first; only then is the free hand moved to its stride
            // position, or the stance would overwrite it.
            if (pose == Pose::RUN_FIRE) place_hand(rig, false, c.free_hand + SHEET_TO_CANVAS, c.free_forearm);
        }
    } else if (rifle && pose == Pose::RUN) {
        const RifleCarry& c = RIFLE_CARRY[size_t(std::clamp(frame, 0, 2))];
        carry(rig, c.grip, c.barrel, c.near_forearm, c.far_forearm);
    } else if (!rifle) {
        hold_machine_gun(rig, pose, frame);
    }
}

void RigArt::look_toward(Vector2 point, double delta) {
    if (falling || !weapon_aim || !is_visible_in_tree() || throw_showing() || !point.is_finite() ||
        !std::isfinite(delta))
        return;
    Rig* rig = active_rig();
    const Vector2 head = rig->joint(HEAD)->get_global_position() - FLOOR_ORIGIN;
    const Vector2 to = point - head;
    float wanted_head = 0;
    // A point level with or behind the head eases it back to the pose angle. In front, the turn
    // fades in over the first 12 pixels, so the head does not snap when the point crosses
    // overhead.
    if (to.x > 0)
        wanted_head = std::clamp(std::atan2(to.y, to.x), -HEAD_TURN_LIMIT, HEAD_TURN_LIMIT) *
                      WeaponAim::smoothstep(0, 12, to.x);
    // The exponential makes the easing independent of the frame rate: at 1/60 second about 18
    // percent of the remaining angle is covered, and two half steps reach the same angle as one
    // whole. A negative delta gives no movement.
    const float w = 1.0f - std::exp(-HEAD_FOLLOW_SPEED * float(std::max(delta, 0.0)));
    const float next_head = gaze_angle + (wanted_head - gaze_angle) * w;
    const float wanted_weapon = weapon_aim->desired_offset(point + FLOOR_ORIGIN, WEAPON_TURN_LIMIT);
    float next_weapon = aim_angle + (wanted_weapon - aim_angle) * w;
    // Easing alone only creeps toward zero and would ask for a render on each call, so a tiny rest
    // is cut to exactly zero.
    if (wanted_weapon == 0.0f && std::fabs(next_weapon) < 0.005f) next_weapon = 0.0f;
    if (std::fabs(next_head - gaze_angle) < 0.001f && next_weapon == aim_angle) return;
    set_tracking_angles(next_head, next_weapon);
}

void RigArt::set_tracking_angles(float head, float weapon) {
    if (falling || !weapon_aim || throw_showing() || !std::isfinite(head) || !std::isfinite(weapon)) return;
    head = std::clamp(head, -HEAD_TURN_LIMIT, HEAD_TURN_LIMIT);
    weapon = std::clamp(weapon, -WEAPON_TURN_LIMIT, WEAPON_TURN_LIMIT);
    // The comparison comes after clamping, so pushing further against a limit costs no render.
    if (head == gaze_angle && weapon == aim_angle) return;
    gaze_angle = head;
    aim_angle = weapon;
    active_rig()->joint(HEAD)->set_rotation(head_pose_angle + gaze_angle);
    weapon_aim->apply(aim_angle);
    request_render();
}

// Skips the easing so that the muzzle points the right way at the moment of the shot. The head
// keeps its angle.
void RigArt::aim_for_shot(Vector2 point) {
    if (falling || !weapon_aim || throw_showing() || !point.is_finite()) return;
    aim_angle = weapon_aim->desired_offset(point + FLOOR_ORIGIN, WEAPON_TURN_LIMIT);
    weapon_aim->apply(aim_angle);
    request_render();
}

Vector2 RigArt::point_in_art(std::string_view id) const {
    if (!weapon_aim) return {};
    return weapon_aim->point(id) - FLOOR_ORIGIN;
}

bool RigArt::start_fall() {
    // The throw has to end first: it brings back the rig that was showing before it, and
    // begin_fall hands over whichever rig active_rig() finds.
    stop_item_throw();
    if (!standing) return false;
    if (!falling) {
        falling = true;
        // The deferred call holds an id and not a pointer, so it does nothing if this node is gone
        // by then. Calling again during a fall queues nothing new and still returns true.
        ObjectId self = get_instance_id();
        call_deferred([self] {
            if (auto* art = ObjectDB::get_as<RigArt>(self)) art->begin_fall();
        });
    }
    return true;
}

void RigArt::begin_fall() {
    // The state is checked again because clear_fall may have run since the call was queued. The
    // ragdoll test also covers a fall that was cleared and restarted, where two queued calls
    // arrive and only one may build.
    if (!falling || ragdoll || !is_inside_tree() || !active_rig()) return;
    Rig* rig = active_rig();
    ragdoll = canvas_->add_child(std::make_unique<Ragdoll>("DeathRagdoll"));
    Ragdoll::GripPoints grips{weapon_aim ? weapon_aim->right_target : Manual::RIFLE_GRIP, Stances::TRIGGER_WRIST};
    ragdoll->start(*rig, Vector2(VIEWPORT_SIZE), FLOOR_ORIGIN.y, DEATH_MOTION_SCALE, grips);
    ObjectId self = get_instance_id();
    ragdoll->pose_changed.connect([self] {
        auto* art = ObjectDB::get_as<RigArt>(self);
        // A ragdoll at rest changes no pixel: the last picture stands.
        if (art && art->ragdoll && !art->ragdoll->is_resting()) art->request_render();
    });
    request_render();
}

void RigArt::clear_fall() {
    if (!falling) return;
    falling = false;
    gaze_angle = aim_angle = 0;
    if (ragdoll) {
        // Deletion may only be queued, so physics is stopped first to keep the ragdoll from
        // stepping in the meantime.
        ragdoll->set_physics_process(false);
        free_node(ragdoll);
        ragdoll = nullptr;
    }
    last_pose = {-1, -1, -1};
    // This drops a render still waiting. The canvas keeps its last picture until the next present,
    // which the reset key above forces to draw.
    canvas_->set_update_mode(SubViewport::UpdateMode::DISABLED);
}

float RigArt::fall_offset_x() const {
    if (!ragdoll || !ragdoll->bodies[PELVIS]) return 0.0f;
    // Subtracting the floor point turns canvas x into art space: a pelvis at 140 gives 12, to the
    // front of the soldier.
    return ragdoll->bodies[PELVIS]->get_position().x - FLOOR_ORIGIN.x;
}

void RigArt::build_throw_rig() {
    throw_actor = canvas_->add_child(std::make_unique<Rig>("ThrowActor"));
    throw_actor->set_position(RIG_ORIGIN);
    throw_actor->assemble(Rig::MANUAL_ENFIELD);
    throw_actor->fit_enfield_art_to_qrv(true, false);
    // Backpack and collar only: the throw keeps its own sleeves and legs. The pieces live on the rig.
    Parts details(*throw_actor, Rifle::FIRST_CLIP, false, false);
    // The standing leg pieces are collected before the marching ones are attached, or both sets
    // would end up in this list. Hidden pieces are left out, so that showing the list again later
    // does not reveal them.
    for (Joint j : March::LEG_JOINTS) {
        Bone* bone = throw_actor->joint(j);
        for (int i = 0; i < bone->get_child_count(); ++i)
            if (auto* s = dynamic_cast<Sprite2D*>(bone->get_child(i)); s && s->is_visible())
                throw_standing_legs_.push_back(s->get_instance_id());
    }
    std::vector<ClipKey> keys = March::keys(*throw_actor);
    throw_march_parts_ =
        March::attach_leg_parts(*throw_actor, keys, *throw_actor->pictures().image(March::SHEET), false);
    March::show_leg_frame(throw_march_parts_, -1);
    throw_stride_motion_ = Clips::clip(*throw_actor, March::DURATION, true, keys);
    throw_actor->hide();
}

void RigArt::present_item_throw(bool underfoot, double time, bool medic, float stride_phase) {
    if (!standing || falling || !std::isfinite(time)) return;
    if (!throw_actor) build_throw_rig();
    if (!throw_showing()) {
        // Recorded only when the throw begins; on later calls the marching rig is already hidden
        // and the answer would be lost.
        throw_resume_march = marching && marching->is_visible();
        standing->hide();
        marching->hide();
        throw_actor->show();
    }
    const std::string item(BattleThrow::item_id(medic));
    if (item != throw_item) {
        (void)Attachment::fit(*throw_actor, item, item, false);
        throw_item = item;
    }
    const std::string clip_id(underfoot ? ItemThrow::UNDERHAND : ItemThrow::OVERHAND);
    // Clips are built once per throw kind and kept until the rigs are rebuilt. A clip ends at the
    // time of its last key.
    auto it = throw_clips_.find(clip_id);
    if (it == throw_clips_.end()) {
        std::vector<ClipKey> keys = ItemThrow::keys(*throw_actor, clip_id);
        it = throw_clips_.emplace(clip_id, Clips::clip(*throw_actor, keys.back().time, false, keys)).first;
    }
    Clips::sample_pose(*throw_actor, it->second, time);
    if (std::isfinite(stride_phase) && stride_phase >= 0) {
        // Maps the phase to one of three stride frames: 0.5 gives frame 1, and 1.0 would give 3
        // but is held at 2. A negative phase, the default, keeps the standing legs.
        const int f = std::clamp(int(std::floor(stride_phase * 3.0f)), 0, 2);
        March::show_leg_frame(throw_march_parts_, f);
        for (ObjectId leg : throw_standing_legs_)
            if (auto* s = ObjectDB::get_as<Sprite2D>(leg)) s->hide();
        // The leg bones are overwritten after the throw is sampled, so the upper body throws while
        // the legs run. A track without a usable value leaves the bone as the throw set it.
        for (Joint j : March::LEG_JOINTS) {
            Bone* bone = throw_actor->joint(j);
            Variant p = throw_stride_motion_.evaluate(Clips::position_track(j), f * March::FRAME_SECONDS);
            Variant r = throw_stride_motion_.evaluate(Clips::rotation_track(j), f * March::FRAME_SECONDS);
            if (const Vector2* v = p.get_if<Vector2>()) bone->set_position(*v);
            if (r.is_number()) bone->set_rotation_degrees(float(r.as_float()));
        }
    } else {
        March::show_leg_frame(throw_march_parts_, -1);
        for (ObjectId leg : throw_standing_legs_)
            if (auto* s = ObjectDB::get_as<Sprite2D>(leg)) s->show();
    }
    ClassReload::keep_grip(*throw_actor);
    // From the moment of release the item has left the hand, so its picture is hidden.
    if (Sprite2D* w = Attachment::weapon_sprite(*throw_actor)) w->set_visible(time < ItemThrow::release(clip_id));
    request_render();
}

void RigArt::stop_item_throw() {
    if (!throw_showing()) return;
    throw_actor->hide();
    if (throw_resume_march && marching)
        marching->show();
    else if (standing)
        standing->show();
    // No render is requested here, so the canvas shows the throw until something else draws. The
    // reset key makes sure the next present does.
    last_pose = {-1, -1, -1};
}

}  // namespace qrv::rig
