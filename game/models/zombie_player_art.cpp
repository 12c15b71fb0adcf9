#include "game/models/zombie_player_art.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object_db.h"
#include "engine/render/sub_viewport.h"
#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/skeleton3d.h"
#include "engine/render3d/sphere_mesh.h"
#include "engine/render3d/standard_material3d.h"
#include "game/combat/runner.h"
#include "game/rig/battle_throw.h"

namespace qrv::models {

namespace {

constexpr double PI = std::numbers::pi;
constexpr float INF = std::numeric_limits<float>::infinity();

bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

double wrap_angle(double a) { return std::remainder(a, 2.0 * PI); }

double smooth(double a, double b, double x) { return ArsenalGrip::smoothstep(a, b, x); }

// The last underscore-separated part of a bone name, which sets how far it follows the aim.
std::string_view last_part(std::string_view name) {
    const size_t at = name.rfind('_');
    return at == std::string_view::npos ? name : name.substr(at + 1);
}

double run_aim_weight(std::string_view bone) {
    const std::string_view part = last_part(bone);
    if (part == "Spine") return 0.2;
    if (part == "Spine1" || part == "Spine4" || part == "Neck1" || part == "Head1") return 0.4;
    if (part == "Spine2") return 0.6;
    if (part == "Clavicle") return 0.8;
    return 1.0;
}

bool contains_any(std::string_view name, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts)
        if (name.find(p) != std::string_view::npos) return true;
    return false;
}

}  // namespace

zombie_player_art::zombie_player_art() : zombie_player_art("zombie_player_art") {}
zombie_player_art::zombie_player_art(std::string name) : live_soldier(std::move(name)) {}
zombie_player_art::~zombie_player_art() = default;

ModelSceneRef zombie_player_art::model_scene() { return load_model(ARSENAL_MODEL); }

bool zombie_player_art::configure(combat::Runner* fighter, bool directional) {
    auto refuse = [this](const char* why) {
        log_warning("Arsenal art %s: %s; the art stays hidden", get_name().c_str(), why);
        configured_ = false;
        hide();
        set_process(false);
        return false;
    };
    if (!fighter) return refuse("no fighter to follow");
    if (!directional || !sidearm) log_warning("Arsenal art %s: it always turns to its heading and runs in pistol mode",
                                              get_name().c_str());
    sidearm = true;
    runner = fighter;
    const double scale = PORT_BASE_ART_SCALE * PORT_SIZE_FACTOR * double(combat::Runner::ART_SCALE);
    if (!setup(FRAME_SIZE, scale, PORT_STYLE, DIRECTIONAL_SIDE_PADDING)) return refuse("the model could not be set up");
    set_z_index(0);

    upper_body.clear();
    torso_bones.clear();
    for (int b = 0; b < skeleton->get_bone_count(); ++b) {
        const std::string& name = skeleton->get_bone_name(b);
        if (b == socket || contains_any(name, {"_Spine", "_Neck", "_Head", "_Clavicle", "_UpperArm", "_Forearm",
                                               "_Hand", "_Finger"}))
            upper_body.push_back(b);
    }
    for (int b : upper_body)
        if (contains_any(skeleton->get_bone_name(b), {"Spine", "Head", "Neck"})) torso_bones.push_back(b);
    for (int side = 0; side < 2; ++side) {
        const std::string prefix = std::string("ValveBiped.Bip01_") + (side == 0 ? "L" : "R") + "_";
        arms[size_t(side)] = {skeleton->find_bone(prefix + "UpperArm"), skeleton->find_bone(prefix + "Forearm"),
                              skeleton->find_bone(prefix + "Hand")};
        for (int b : arms[size_t(side)])
            if (b < 0) return refuse("the skeleton lacks an arm bone");
    }
    support_finger = skeleton->find_bone(SUPPORT_FINGER);
    throw_finger = skeleton->find_bone(THROW_FINGER);
    if (support_finger < 0 || throw_finger < 0) return refuse("the skeleton lacks a finger bone");

    // The pistol: its grip marker, its clips and the two aim poses.
    const auto colt = props.find("colt");
    if (colt == props.end()) return refuse("the model has no Colt");
    auto* grip = dynamic_cast<Node3D*>(colt->second->find_child("ColtGrip", true));
    if (!grip) return refuse("the Colt has no \"ColtGrip\" marker");
    colt_palm_anchor = colt->second->to_local(grip->get_global_position());
    const Animation3DRef shoot = animator->get_animation("pistol_shoot");
    const Animation3DRef run = animator->get_animation("pistol_run");
    if (!shoot || !run || !animator->has_animation("pistol_aim") || !animator->has_animation("pistol_aim_run") ||
        !animator->has_animation("pistol_idle"))
        return refuse("the model lacks a pistol clip");
    colt_recoil_length = shoot->get_length();
    colt_run_length = run->get_length();
    for (std::string_view stride : COLT_STRIDES)
        if (!animator->has_animation(stride)) return refuse("the model lacks a pistol stride clip");
    sample_pose("pistol_aim", 0.0);
    colt_standing_aim_ = record(upper_body);
    sample_pose("pistol_aim_run", 0.0);
    colt_running_aim_ = record(upper_body);
    colt_run_aim_weights_.clear();
    for (int b : upper_body) colt_run_aim_weights_.push_back(run_aim_weight(skeleton->get_bone_name(b)));

    colt_interval = double(fighter->sidearm_interval);
    // The arsenal's weapons replace the props that the set-up found under the same keys.
    for (int64_t w = 1; w < Gear::WEAPON_COUNT; ++w) {
        const std::string node(Gear::NODES[size_t(w)]);
        auto* prop = dynamic_cast<Node3D*>(actor->find_child(node, true));
        if (!prop) return refuse("the arsenal lacks a weapon");
        prop->hide();
        props[std::string(Gear::IDS[size_t(w)])] = prop;
        std::array<std::optional<Vector3>, 4> marks;
        for (size_t m = 0; m < Gear::MARKERS.size(); ++m) {
            if (auto* marker = dynamic_cast<Node3D*>(prop->find_child(node + std::string(Gear::MARKERS[m]), true)))
                marks[m] = prop->to_local(marker->get_global_position());
        }
        markers_[std::string(Gear::IDS[size_t(w)])] = marks;
        const std::string fam(Gear::clip_family(w));
        for (const char* suffix : {"_run", "_fire", "_idle", "_aim"}) {
            const Animation3DRef clip = animator->get_animation(fam + suffix);
            if (!clip) return refuse("the arsenal lacks a weapon clip");
            action_lengths[fam + suffix] = clip->get_length();
        }
    }
    auto marker_set = [&](int64_t w) {
        const auto& m = markers_[std::string(Gear::IDS[size_t(w)])];
        return ArsenalGrip::Markers{m[2], m[0], m[3], m[1]};
    };
    class_poses.clear();
    for (int64_t g = 0; g < 6; ++g) {
        const int64_t ref = ArsenalGrip::GRIP_REFERENCE[size_t(g)];
        if (ref < 0) continue;
        if (auto pose = ArsenalGrip::class_pose(Gear::Grip(g), marker_set(ref))) class_poses[g] = *pose;
        else return refuse("a reference weapon lacks a marker");
    }
    prop_fits.clear();
    for (int64_t w = 1; w < Gear::WEAPON_COUNT; ++w) {
        std::optional<ArsenalGrip::GripPose> pose;
        if (auto it = class_poses.find(int64_t(Gear::GRIPS[size_t(w)])); it != class_poses.end()) pose = it->second;
        prop_fits[std::string(Gear::IDS[size_t(w)])] = ArsenalGrip::prop_fit(w, marker_set(w), pose);
    }

    // The grenade in the throwing hand: plain colour, never restyled.
    auto sphere = SphereMesh::create();
    sphere->set_radius(0.045f);
    sphere->set_height(0.11f);
    sphere->set_radial_segments(8);
    sphere->set_rings(5);
    held_grenade = skeleton->make_child<MeshInstance3D>(std::string(HELD_GRENADE));
    held_grenade->set_mesh(sphere);
    auto paint = StandardMaterial3D::create(Color::html("#504c2a"));
    paint->roughness = 0.86f;
    held_grenade->set_surface_override_material(0, paint);
    held_grenade->hide();
    limb_solver = std::make_unique<DeathPose>(*this);

    // The fighter's hooks reach the art by id, so a freed art is never called.
    const ObjectId self = get_instance_id();
    fighter->weapon_visual_anchor = [self](std::string_view id) -> std::optional<Vector2> {
        auto* art = ObjectDB::get_as<zombie_player_art>(self);
        return art ? art->effect_anchor(id) : std::nullopt;
    };
    fighter->weapon_visual_shot_started = [self](Vector2 target, bool moving) {
        if (auto* art = ObjectDB::get_as<zombie_player_art>(self)) art->begin_shot(target, moving);
    };
    fighter->trace_from_visual_muzzle = true;
    fighter->external_throw_origin = [self](double time) -> std::optional<Vector2> {
        auto* art = ObjectDB::get_as<zombie_player_art>(self);
        return art ? art->release_grenade(time) : std::nullopt;
    };
    // The modes that use the arsenal play the weapons' sounds themselves.
    fighter->weapon_shot_report = [] { return std::string(); };

    configured_ = true;
    weapon_stage = 0;
    refresh_pose(false);
    set_process(true);
    return true;
}

// ------------------------------------------------------------------------------------------------
// Poses on the skeleton

std::vector<zombie_player_art::Local> zombie_player_art::record(const std::vector<int>& bones) const {
    std::vector<Local> out;
    out.reserve(bones.size());
    for (int b : bones)
        out.push_back({skeleton->get_bone_pose_position(b), skeleton->get_bone_pose_rotation(b),
                       skeleton->get_bone_pose_scale(b)});
    return out;
}

void zombie_player_art::blend_toward(const std::vector<int>& bones, const std::vector<Local>& to,
                                     const std::vector<double>& weights) {
    for (size_t i = 0; i < bones.size() && i < to.size() && i < weights.size(); ++i) {
        const float w = float(std::clamp(weights[i], 0.0, 1.0));
        if (w <= 0.0f) continue;
        const int b = bones[i];
        skeleton->set_bone_pose_position(b, skeleton->get_bone_pose_position(b).lerp(to[i].position, w));
        skeleton->set_bone_pose_rotation(b, skeleton->get_bone_pose_rotation(b).slerp(to[i].rotation, w));
        skeleton->set_bone_pose_scale(b, skeleton->get_bone_pose_scale(b).lerp(to[i].scale, w));
    }
    skeleton->force_update_all_bone_transforms();
}

bool zombie_player_art::is_torso(int bone) const {
    return std::find(torso_bones.begin(), torso_bones.end(), bone) != torso_bones.end();
}

void zombie_player_art::sample_pose(std::string_view clip, double time) {
    // Every bone from rest first, so fitting from the previous pose never accumulates.
    if (skeleton) skeleton->reset_bone_poses();
    live_soldier::sample_pose(clip, time);
}

void zombie_player_art::fit_arm(int upper, int forearm, int hand, Vector3 offset) {
    if (!limb_solver || !limb_solver->is_ready() || !std::isfinite(offset.x) || !std::isfinite(offset.y) ||
        !std::isfinite(offset.z))
        return;
    // The solver works in the model root's frame; the offset is a skeleton-space vector.
    const Transform3D to_model = actor->get_global_transform().affine_inverse() * skeleton->get_global_transform();
    const Transform3D hand_pose = limb_solver->model_pose(hand);
    const Vector3 target = hand_pose.origin + to_model.basis.xform(offset);
    const Vector3 bend = limb_solver->model_pose(forearm).origin - limb_solver->model_pose(upper).origin;
    limb_solver->solve_limb(upper, forearm, hand, target, bend, 0.0);
    Transform3D moved = limb_solver->model_pose(hand);
    moved.basis = hand_pose.basis;
    limb_solver->set_model_pose(hand, moved);
}

void zombie_player_art::sample_colt_stride(double t) {
    const double heading = std::clamp(colt_stride_heading, 0.0, 8.0);
    const int sector = int(std::floor(heading)) % 8;
    const double mix = heading - std::floor(heading);
    const std::string_view next = COLT_STRIDES[size_t((sector + 1) % 8)];
    if (mix >= 0.995) {
        sample_pose(next, t);
        return;
    }
    sample_pose(COLT_STRIDES[size_t(sector)], t);
    if (mix <= 0.005) return;
    std::vector<int> all(size_t(skeleton->get_bone_count()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    const std::vector<Local> first = record(all);
    sample_pose(next, t);
    const std::vector<Local> second = record(all);
    // Back to the first clip's pose, then part of the way toward the second.
    for (size_t i = 0; i < all.size(); ++i) {
        skeleton->set_bone_pose_position(all[i], first[i].position.lerp(second[i].position, float(mix)));
        skeleton->set_bone_pose_rotation(all[i], first[i].rotation.slerp(second[i].rotation, float(mix)));
        skeleton->set_bone_pose_scale(all[i], first[i].scale.lerp(second[i].scale, float(mix)));
    }
    skeleton->force_update_all_bone_transforms();
}

std::string zombie_player_art::family() const { return std::string(Gear::clip_family(weapon_stage)); }

void zombie_player_art::sample_locomotion(bool moving) {
    if (weapon_stage == Gear::COLT) {
        if (colt_run_weight <= 1e-4 || colt_run_length <= 0) {
            sample_pose("pistol_idle", 0.0);
            return;
        }
        const double t = std::fmod(gait_time, colt_run_length);
        if (colt_run_weight >= 1.0 - 1e-4) {
            sample_colt_stride(t);
            return;
        }
        std::vector<int> all(size_t(skeleton->get_bone_count()));
        for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
        sample_pose("pistol_idle", 0.0);
        const std::vector<Local> idle = record(all);
        sample_colt_stride(t);
        const std::vector<Local> stride = record(all);
        const float w = float(smooth(0, 1, colt_run_weight));
        for (size_t i = 0; i < all.size(); ++i) {
            skeleton->set_bone_pose_position(all[i], idle[i].position.lerp(stride[i].position, w));
            skeleton->set_bone_pose_rotation(all[i], idle[i].rotation.slerp(stride[i].rotation, w));
            skeleton->set_bone_pose_scale(all[i], idle[i].scale.lerp(stride[i].scale, w));
        }
        skeleton->force_update_all_bone_transforms();
        return;
    }
    const std::string fam = family();
    if (!moving) {
        sample_pose(fam + "_idle", 0.0);
        return;
    }
    // Arms and weapon carry the family's run; the legs follow the direction of travel; the torso
    // follows the run when running forward and the stride when running sideways or backward.
    const double run_length = action_lengths[fam + "_run"];
    sample_pose(fam + "_run", run_length > 0 ? std::fmod(gait_time, run_length) : 0.0);
    const std::vector<Local> carry = record(upper_body);
    sample_colt_stride(colt_run_length > 0 ? std::fmod(gait_time, colt_run_length) : 0.0);
    const double torso = smooth(-0.24, 0.72, std::cos(colt_stride_heading * OCTANT));
    std::vector<double> weights;
    for (int b : upper_body) weights.push_back(is_torso(b) ? torso : 1.0);
    blend_toward(upper_body, carry, weights);
}

// ------------------------------------------------------------------------------------------------
// Weapons

Transform3D zombie_player_art::class_socket() const {
    if (!skeleton || socket < 0) return {};
    return skeleton->get_bone_global_pose(socket) * socket_axes;
}

Transform3D zombie_player_art::colt_mount_pose() const {
    const Vector3 dims = Vector3{1, 1, 1} * float(colt_scale);
    return Transform3D(Basis::from_scale(dims), colt_palm_anchor - COLT_GRIP * dims);
}

void zombie_player_art::present_prop(std::string_view held) {
    if (!skeleton) return;
    if (held == "colt") {
        for (auto& [key, prop] : props) prop->set_visible(key == "colt");
        props["colt"]->set_global_transform(skeleton->get_global_transform() * class_socket() * colt_mount_pose());
        request_render();
        return;
    }
    const auto fit = prop_fits.find(held);
    if (fit == prop_fits.end()) {
        live_soldier::present_prop(held);
        return;
    }
    for (auto& [key, prop] : props) prop->set_visible(key == held);
    props[std::string(held)]->set_global_transform(skeleton->get_global_transform() * class_socket() * fit->second);
    request_render();
}

void zombie_player_art::equip(int64_t stage) {
    if (!Gear::is_weapon(stage)) {
        log_warning("Arsenal art %s: %lld is no weapon", get_name().c_str(), static_cast<long long>(stage));
        return;
    }
    if (stage == weapon_stage) return;
    weapon_stage = stage;
    if (runner) ArsenalGrip::arm(*runner, stage, colt_interval);
    shot_age = std::numeric_limits<double>::infinity();
    const Vector2 v = runner ? runner->get_real_velocity() : Vector2{};
    refresh_pose(v.length() > MOVING_SPEED, v.length());
}

void zombie_player_art::set_colt_scale(double value) {
    if (!std::isfinite(value) || value <= 0) return;
    colt_scale = value;
    const Vector2 v = motion();
    refresh_pose(v.length() > MOVING_SPEED, v.length());
}

void zombie_player_art::apply_class_pose(double blend) {
    const auto it = class_poses.find(int64_t(Gear::GRIPS[size_t(weapon_stage)]));
    if (it == class_poses.end()) return;
    // The support palm, between the hand and the support finger, onto the class's fore-end.
    const Transform3D socket_frame = class_socket();
    const Vector3 hand = skeleton->get_bone_global_pose(arms[0][2]).origin;
    const Vector3 finger = skeleton->get_bone_global_pose(support_finger).origin;
    const Vector3 palm = (hand + finger) * 0.5f;
    const Vector3 correction = socket_frame.xform(it->second.support) - palm;
    (void)blend;
    if (correction.length_squared() <= 0.00001f) return;
    fit_arm(arms[0][0], arms[0][1], arms[0][2], correction);
}

void zombie_player_art::weapon_pose(bool moving) {
    const std::string fam = family();
    const double blend = smooth(0, 1, raise_weight);
    std::vector<Local> action;
    if (blend > 0) {
        const double length = action_lengths[fam + "_fire"];
        const double interval = runner && runner->sidearm_interval > 0 ? double(runner->sidearm_interval) : 1.0;
        const double recoil = shot_age / interval * length;
        if (recoil < length)
            sample_pose(fam + "_fire", recoil);
        else
            sample_pose(fam + "_aim", 0.0);
        action = record(upper_body);
    }
    sample_locomotion(moving);
    if (blend > 0) {
        std::vector<double> weights;
        for (int b : upper_body) weights.push_back(blend * (moving && is_torso(b) ? 0.45 : 1.0));
        blend_toward(upper_body, action, weights);
    }
    apply_class_pose(blend);
    present_prop(mounted_weapon);
}

void zombie_player_art::pistol_pose(bool moving) {
    (void)moving;
    sample_locomotion(moving);
    const double raised = smooth(0, 1, raise_weight);
    if (raised > 0 && colt_standing_aim_.size() == upper_body.size()) {
        const double running = smooth(0, 1, colt_run_weight);
        std::vector<Local> aim = colt_standing_aim_;
        for (size_t i = 0; i < aim.size() && i < colt_running_aim_.size(); ++i) {
            aim[i].position = aim[i].position.lerp(colt_running_aim_[i].position, float(running));
            aim[i].rotation = aim[i].rotation.slerp(colt_running_aim_[i].rotation, float(running));
        }
        std::vector<double> weights;
        for (double w : colt_run_aim_weights_) weights.push_back(raised * (1.0 + (w - 1.0) * running));
        blend_toward(upper_body, aim, weights);
    }
    present_prop("colt");
}

void zombie_player_art::refresh_pose(bool moving, double speed) {
    (void)speed;
    if (!configured_) return;
    if (throwing_grenade()) {
        (void)render_throw_pose(runner->throw_elapsed, moving);
        return;
    }
    if (held_grenade) held_grenade->hide();
    if (!eligible()) {
        show_style(false);
        return;
    }
    show_style(true);
    mounted_weapon = std::string(Gear::IDS[size_t(weapon_stage)]);
    if (weapon_stage == Gear::COLT)
        pistol_pose(moving);
    else
        weapon_pose(moving);
}

std::optional<Vector2> zombie_player_art::effect_anchor(std::string_view id) {
    if (!configured_ || !is_visible() || !eligible() || weapon_stage == Gear::SPADE) return std::nullopt;
    if (weapon_stage == Gear::COLT) return project_weapon_point("colt", id == "muzzle" ? COLT_MUZZLE : COLT_EJECTION);
    const auto m = markers_.find(mounted_weapon);
    if (m == markers_.end()) return std::nullopt;
    const std::optional<Vector3>& point = id == "muzzle" ? m->second[0] : m->second[1];
    if (!point) return std::nullopt;
    return project_weapon_point(mounted_weapon, *point);
}

// ------------------------------------------------------------------------------------------------
// Heading, trigger, shots

bool zombie_player_art::update_heading(Vector2 direction) {
    if (!finite(direction) || direction.length() < 1.0f) return false;
    wanted_yaw = screen_direction_yaw(direction);
    return true;
}

double zombie_player_art::visual_yaw() const { return snapped_yaw(wanted_yaw); }

void zombie_player_art::set_trigger(double step, bool active, Vector2 target) {
    if (!std::isfinite(step) || step < 0) return;
    trigger_active = active;
    if (active && finite(target)) {
        colt_aim_target = target;
        if (runner) (void)update_heading(target - (runner->get_global_position() - Vector2{0, CHEST_HEIGHT}));
    }
    const bool keep = active || shot_age < recoil_window();
    raise_weight = keep ? std::min(1.0, raise_weight + step / RAISE_TIME) : std::max(0.0, raise_weight - step / LOWER_TIME);
}

bool zombie_player_art::ready_to_fire() const {
    if (!actor) return false;
    return raise_weight >= 0.999 && std::abs(wrap_angle(double(actor->get_rotation().y) - visual_yaw())) <= FIRE_ANGLE;
}

bool zombie_player_art::eligible() const { return runner && runner->held_prop.empty() && !runner->downed; }

void zombie_player_art::show_style(bool enabled) { set_visible(enabled && is_ready()); }

void zombie_player_art::begin_shot(Vector2 target, bool moving) {
    if (!configured_ || !eligible() || !finite(target)) return;
    colt_aim_target = target;
    shot_age = 0.0;
    shot_target = target;
    moving_shot = moving;
    if (runner) (void)update_heading(target - (runner->get_global_position() - Vector2{0, CHEST_HEIGHT}));
    const Vector2 v = motion();
    refresh_pose(moving, v.length());
}

void zombie_player_art::set_animation_fps(int64_t rate) {
    live_soldier::set_animation_fps(rate);
    pose_clock = 0;
    if (!configured_) return;
    const Vector2 v = motion();
    refresh_pose(v.length() > MOVING_SPEED, v.length());
}

void zombie_player_art::set_facing_steps(int64_t steps) {
    facing_steps = std::max<int64_t>(0, steps);
    if (actor && facing_steps > 0) actor->set_rotation({0, float(visual_yaw()), 0});
    request_render();
}

// ------------------------------------------------------------------------------------------------
// Throws

bool zombie_player_art::throwing_grenade() const {
    return configured_ && held_grenade && runner && runner->throw_elapsed >= 0.0 && eligible();
}

Vector2 zombie_player_art::render_throw_pose(double t, bool moving) {
    show_style(true);
    sample_locomotion(moving);
    const double weight = ArsenalGrip::throw_weight(t);
    const Vector3 left_shoulder = skeleton->get_bone_global_pose(arms[0][0]).origin;
    const Vector3 right_shoulder = skeleton->get_bone_global_pose(arms[1][0]).origin;
    const float outward = right_shoulder.x - left_shoulder.x >= 0 ? 1.0f : -1.0f;
    if (weight > 0) {
        const Vector3 wrist = right_shoulder + ArsenalGrip::throw_wrist_offset(t, outward);
        const Vector3 right_hand = skeleton->get_bone_global_pose(arms[1][2]).origin;
        fit_arm(arms[1][0], arms[1][1], arms[1][2], (wrist - right_hand) * float(weight));
        Vector3 counter = ArsenalGrip::THROW_COUNTERWEIGHT;
        counter.x *= outward;
        const Vector3 left_hand = skeleton->get_bone_global_pose(arms[0][2]).origin;
        fit_arm(arms[0][0], arms[0][1], arms[0][2], (left_shoulder + counter - left_hand) * float(weight));
    }
    const Vector3 hand = skeleton->get_bone_global_pose(arms[1][2]).origin;
    const Vector3 finger = skeleton->get_bone_global_pose(throw_finger).origin;
    const Vector3 grip = hand.lerp(finger, ArsenalGrip::GRIP_FRACTION);
    mounted_weapon = std::string(Gear::IDS[size_t(weapon_stage)]);
    present_prop(t >= ArsenalGrip::WEAPON_BACK ? std::string_view(mounted_weapon) : std::string_view());
    held_grenade->set_position(grip);
    held_grenade->set_visible(t < rig::BattleThrow::release_time(false));
    request_render();
    const Vector3 world = skeleton->get_global_transform().xform(grip);
    const Vector2 size(float(render_view->get_size().x), float(render_view->get_size().y));
    return get_global_transform().xform(camera->unproject_position_in(world, size));
}

std::optional<Vector2> zombie_player_art::release_grenade(double time) {
    if (!throwing_grenade() || !std::isfinite(time)) return std::nullopt;
    return render_throw_pose(time, motion().length_squared() > 64.0f);
}

// ------------------------------------------------------------------------------------------------
// Per frame

Vector2 zombie_player_art::motion() const {
    if (finite(replicated_velocity)) return replicated_velocity;
    if (runner && runner->is_physics_processing()) return runner->get_real_velocity();
    return {};
}

void zombie_player_art::update_stride_heading(Vector2 travel) {
    const double travel_yaw = screen_direction_yaw(travel);
    const double model_yaw = actor ? double(actor->get_rotation().y) : 0.0;
    double heading = wrap_angle(model_yaw - travel_yaw) / OCTANT;
    heading = std::fmod(heading, 8.0);
    if (heading < 0) heading += 8.0;
    colt_stride_heading = heading;
}

void zombie_player_art::turn_model(double delta) {
    if (!actor) return;
    const double yaw = double(actor->get_rotation().y);
    double next = yaw;
    if (facing_steps > 0) {
        next = visual_yaw();
    } else {
        const double error = wrap_angle(wanted_yaw - yaw);
        const double most = TURN_SPEED * delta;
        next = yaw + std::clamp(error, -most, most);
    }
    if (std::abs(wrap_angle(next - yaw)) > 1e-6) {
        actor->set_rotation({0, float(next), 0});
        request_render();
    }
}

void zombie_player_art::_process(double delta) { step_frame(delta); }

void zombie_player_art::step_frame(double delta) {
    if (!configured_ || !runner || !std::isfinite(delta) || delta < 0) return;
    const Vector2 v = motion();
    const double speed = v.length();
    const bool moving = speed > MOVING_SPEED;
    const double run_speed = runner->run_speed > 0 ? double(runner->run_speed) : 135.0;

    if (throwing_grenade()) {
        if (runner) (void)update_heading(runner->throw_target - runner->get_global_position());
        turn_model(delta);
        if (moving) {
            gait_time += delta * speed / run_speed;
            update_stride_heading(v);
        }
        (void)render_throw_pose(runner->throw_elapsed, moving);
        return;
    }

    const bool blending = colt_run_weight > 0 && colt_run_weight < 1;
    const double step = delta / COLT_RUN_BLEND_TIME;
    colt_run_weight = moving ? std::min(1.0, colt_run_weight + step) : std::max(0.0, colt_run_weight - step);
    if (moving) {
        gait_time += delta * speed / run_speed;
        if (!trigger_active && shot_age >= recoil_window()) (void)update_heading(v);
    }
    turn_model(delta);
    if (moving) update_stride_heading(v);
    shot_age += delta;
    pose_clock += delta;
    const bool animating = moving || blending || raise_weight > 0;
    const double interval = animation_fps > 0 ? 1.0 / double(animation_fps) : pose_interval;
    const bool due = animation_fps == 0 || (animation_fps < 0 && animating) || pose_clock >= interval ||
                     !is_visible();
    if (!due) return;
    if (interval > 0 && pose_clock >= interval) pose_clock = std::fmod(pose_clock, interval);
    refresh_pose(moving, speed);
}

}  // namespace qrv::models
