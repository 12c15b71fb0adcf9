/*
 * Drives a skinned soldier that shows one arsenal weapon at a time, on top of the pistol soldier
 * it derives from. `configure` must succeed before the arsenal branches run; until then, and for
 * the Colt outside a throw, calls go to the base class. A normal frame samples clips into the
 * skeleton, blends them, corrects the arms and only then places the weapon prop, since the prop's
 * frame is read from the posed bones. A grenade throw takes over the frame instead, and the
 * fighter calls back into the same throw pose for the release point.
 */
#include "game/models/zombie_player_art.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/sub_viewport.h"
#include "engine/render3d/animation3d.h"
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

bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The pistol's clips, then every family's idle, aim, run and fire.
constexpr std::array<std::string_view, 28> ARSENAL_CLIPS = {
    "pistol_aim",   "pistol_aim_run", "pistol_shoot", "pistol_idle",  "pistol_run",    "pistol_run_ne",
    "pistol_run_e", "pistol_run_se",  "pistol_run_s", "pistol_run_sw", "pistol_run_w", "pistol_run_nw",
    "mp18_idle",    "mp18_aim",       "mp18_run",     "mp18_fire",    "rifle_idle",    "rifle_aim",
    "rifle_run",    "rifle_fire",     "vickers_idle", "vickers_aim",  "vickers_run",   "vickers_fire",
    "spade_idle",   "spade_aim",      "spade_run",    "spade_fire"};

}  // namespace

zombie_player_art::zombie_player_art() : zombie_player_art("zombie_player_art") {}
// Pistol mode is on from construction, so the warning in `configure` appears only when something
// switched it off in between.
zombie_player_art::zombie_player_art(std::string name) : flanders_rifle_art(std::move(name)) { sidearm = true; }
zombie_player_art::~zombie_player_art() = default;

ModelSceneRef zombie_player_art::model_scene() { return load_model(ARSENAL_MODEL); }

std::span<const std::string_view> zombie_player_art::clips() const { return ARSENAL_CLIPS; }

// Clearing the ready flag first matters on a second call too: any `refresh_pose` during the base
// set-up then takes the base path instead of using half-built arsenal tables. Every early return
// below leaves the flag false.
void zombie_player_art::configure(combat::Runner* fighter, bool directional) {
    arsenal_ready_ = false;
    if (!sidearm) {
        // Its moving poses take the legs from the pistol's strides.
        log_warning("Arsenal art %s: the arsenal runs in pistol mode", get_name().c_str());
        sidearm = true;
    }
    flanders_rifle_art::configure(fighter, directional);
    if (!is_configured() || !fighter) return;
    auto refuse = [this](const char* why) {
        configured = false;
        (void)fail(why);
    };

    // The pistol's own interval is kept here because `equip` hands it to `ArsenalGrip::arm` for
    // every later weapon change.
    colt_interval = double(fighter->weapon.sidearm_interval);
    // The support finger is the pistol's left finger, found when the pistol was mounted.
    throw_finger = skeleton->find_bone(THROW_FINGER);
    // The six entries are two runs of three bones, starting at `LEFT_ARM` and `RIGHT_ARM`. The
    // pose code indexes up to +2 from each start without further checks.
    if (throw_finger < 0 || arms.size() != 6) return refuse("the arsenal lacks a hand bone");
    // The torso is the part of `upper_body` whose bone names contain Spine, Head or Neck. The
    // other upper bones follow the weapon fully, while these are weighted separately in
    // `sample_locomotion` and `weapon_pose`.
    torso_bones.clear();
    for (int b : upper_body) {
        const std::string& name = skeleton->get_bone_name(b);
        if (name.find("Spine") != std::string::npos || name.find("Head") != std::string::npos ||
            name.find("Neck") != std::string::npos)
            torso_bones.push_back(b);
    }

    // The arsenal's weapons, under their id texts (replacing any props the set-up registered).
    markers_.clear();
    for (int64_t w = 1; w < Gear::WEAPON_COUNT; ++w) {
        const std::string node(Gear::NODES[size_t(w)]);
        auto* prop = dynamic_cast<Node3D*>(actor->find_child(node, true));
        if (!prop) return refuse("the arsenal lacks a weapon");
        prop->hide();
        const std::string key(Gear::IDS[size_t(w)]);
        props[key] = prop;
        // Marker positions are stored in the prop's own space, so they stay valid however the prop
        // is placed later. A marker that is not found leaves its slot empty, which is an error
        // only for a class's reference weapon.
        std::array<std::optional<Vector3>, 4> marks;
        for (size_t m = 0; m < Gear::MARKERS.size(); ++m)
            if (auto* marker = dynamic_cast<Node3D*>(prop->find_child(node + std::string(Gear::MARKERS[m]), true)))
                marks[m] = prop->to_local(marker->get_global_position());
        markers_[key] = marks;
        const std::string fam(Gear::clip_family(w));
        for (const char* suffix : {"_run", "_fire"})
            action_lengths[fam + suffix] = animator->get_animation(fam + suffix)->get_length();
    }

    // Each grip class's reference geometry, and every weapon's placement on the class socket.
    auto markers_of = [&](int64_t w) {
        // The stored order is muzzle, ejection, support, rear; the grip code takes support,
        // muzzle, rear, ejection, hence the shuffled indices.
        const auto& m = markers_[std::string(Gear::IDS[size_t(w)])];
        return ArsenalGrip::Markers{m[2], m[0], m[3], m[1]};
    };
    class_poses.clear();
    for (int64_t g = 0; g < int64_t(ArsenalGrip::GRIP_REFERENCE.size()); ++g) {
        const int64_t ref = ArsenalGrip::GRIP_REFERENCE[size_t(g)];
        // A negative reference means the class has no shared pose. Its weapons get a fit without
        // one, and `apply_class_pose` leaves their arms as the clips put them.
        if (ref < 0) continue;
        const std::optional<ArsenalGrip::GripPose> pose = ArsenalGrip::class_pose(Gear::Grip(g), markers_of(ref));
        if (!pose) return refuse("a reference weapon lacks a marker");
        class_poses[g] = *pose;
    }
    prop_fits.clear();
    for (int64_t w = 1; w < Gear::WEAPON_COUNT; ++w) {
        std::optional<ArsenalGrip::GripPose> pose;
        if (auto it = class_poses.find(int64_t(Gear::GRIPS[size_t(w)])); it != class_poses.end()) pose = it->second;
        prop_fits[std::string(Gear::IDS[size_t(w)])] = ArsenalGrip::prop_fit(w, markers_of(w), pose);
    }

    // The grenade in the throwing hand: a plain colour, never restyled.
    if (!held_grenade) {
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
    }
    held_grenade->hide();

    // The hook captures the instance id, not `this`, because the fighter may call it after the art
    // is gone. The lookup then gives null and the hook reports no origin.
    const ObjectId self = get_instance_id();
    fighter->hooks.external_throw_origin = [self](double time) -> std::optional<Vector2> {
        auto* art = ObjectDB::get_as<zombie_player_art>(self);
        return art ? art->release_grenade(time) : std::nullopt;
    };
    // The modes that use the arsenal play the weapons' sounds themselves.
    fighter->hooks.weapon_shot_report = [] { return std::string(); };
    // Stage 0 lies outside the weapon tables' loops, which start at 1, so the first `equip` of a
    // weapon is not skipped as already shown. The ready flag has to be set before the refresh for
    // the arsenal path to be taken.
    weapon_stage = 0;
    arsenal_ready_ = true;
    refresh_pose(false);
}

// ------------------------------------------------------------------------------------------------
// Weapons

Transform3D zombie_player_art::class_socket() const {
    if (!skeleton || socket < 0) return {};
    return skeleton->get_bone_global_pose(socket) * socket_axes;
}

// Exactly the prop whose key matches is left visible. Its transform chains prop space to socket,
// socket to skeleton and skeleton to world, so the bones must already hold their final pose. The
// Colt and keys without a fit are left to the base class.
void zombie_player_art::present_prop(std::string_view held) {
    const auto fit = prop_fits.find(held);
    if (held == COLT_KEY || fit == prop_fits.end() || !skeleton) {
        flanders_rifle_art::present_prop(held);
        return;
    }
    for (auto& [key, prop] : props) prop->set_visible(key == held);
    props.at(std::string(held))->set_global_transform(skeleton->get_global_transform() * class_socket() * fit->second);
    request_render();
}

void zombie_player_art::equip(int64_t stage) {
    if (!Gear::is_weapon(stage)) {
        log_warning("Arsenal art %s: %lld is no weapon", get_name().c_str(), static_cast<long long>(stage));
        return;
    }
    if (stage == weapon_stage) return;
    weapon_stage = stage;
    if (combat::Runner* fighter = runner()) ArsenalGrip::arm(*fighter, stage, colt_interval);
    // An infinite age means no shot is in progress. Without it, a change of weapon just after
    // firing would start the new weapon partway through its fire clip.
    shot_age = std::numeric_limits<double>::infinity();
    const combat::Runner* fighter = runner();
    const double speed = fighter ? double(fighter->get_real_velocity().length()) : 0.0;
    refresh_pose(is_moving(speed), speed);
}

std::optional<Vector2> zombie_player_art::effect_anchor(std::string_view id) const {
    if (!arsenal_ready_ || weapon_stage == Gear::id(Gear::COLT)) return flanders_rifle_art::effect_anchor(id);
    if (!is_visible() || !eligible() || weapon_stage == Gear::id(Gear::SPADE)) return std::nullopt;
    const std::string key(Gear::IDS[size_t(weapon_stage)]);
    const auto m = markers_.find(key);
    if (m == markers_.end()) return std::nullopt;
    // Any id other than "muzzle" is answered with the ejection marker.
    const std::optional<Vector3>& point = id == "muzzle" ? m->second[0] : m->second[1];
    if (!point) return std::nullopt;
    const Vector2 at = project_weapon_point(key, *point);
    if (!finite(at)) return std::nullopt;
    return at;
}

// ------------------------------------------------------------------------------------------------
// Poses

bool zombie_player_art::is_torso(int bone) const {
    return std::find(torso_bones.begin(), torso_bones.end(), bone) != torso_bones.end();
}

std::string zombie_player_art::family() const { return std::string(Gear::clip_family(weapon_stage)); }

void zombie_player_art::sample_locomotion(bool moving) {
    if (weapon_stage == Gear::id(Gear::COLT)) {
        pose_colt_carry();
        return;
    }
    const std::string fam = family();
    if (!moving) {
        sample_pose(fam + "_idle", 0.0);
        return;
    }
    // The arms and the weapon carry the family's run; the legs follow the direction of travel; the
    // torso follows the run when running forward and the stride when running sideways or back.
    const double run = action_lengths[fam + "_run"];
    // The run clip loops on the shared gait clock: with a 0.8 s clip, a gait time of 2.0 s samples
    // 0.4 s. A zero length samples the start, as `fmod` by zero would give NaN.
    sample_pose(fam + "_run", run > 0 ? std::fmod(gait_time, run) : 0.0);
    // The run pose has to be copied out now because the stride sampled next overwrites the same
    // skeleton. Entries run parallel to `upper_body`, and the blend below relies on that.
    carry_poses.clear();
    for (int b : upper_body) carry_poses.push_back(bone_pose(b));
    sample_colt_stride(colt_run_length > 0 ? std::fmod(gait_time, colt_run_length) : 0.0);
    // Straight ahead the cosine is 1 and the torso takes the run fully. Sideways it is 0, which
    // lies a quarter of the way through the range and gives a weight of about 0.16; straight back
    // gives 0.
    const double torso = smoothstep(-0.24, 0.72, std::cos(colt_stride_heading * OCTANT));
    for (size_t i = 0; i < upper_body.size(); ++i) {
        const int b = upper_body[i];
        set_bone_pose(b, blend(bone_pose(b), carry_poses[i], is_torso(b) ? torso : 1.0));
    }
    skeleton->force_update_all_bone_transforms();
}

void zombie_player_art::apply_class_pose(double weight) {
    const auto it = class_poses.find(int64_t(Gear::GRIPS[size_t(weapon_stage)]));
    if (it == class_poses.end()) return;
    const ArsenalGrip::GripPose& pose = it->second;
    // The barrel toward the aim point itself (not toward the drawn facing).
    if (weight > 0 && finite(colt_aim_target)) {
        const Transform3D socket_frame = class_socket();
        align_projected_barrel(colt_aim_target, weight, view_texel(socket_frame.xform(pose.muzzle)),
                               view_texel(socket_frame.xform(pose.rear)), arms[size_t(RIGHT_ARM + 1)],
                               COLT_AIM_LIMIT);
    }
    // The support palm, between the hand and the support finger, onto the class's fore-end.
    const Vector3 correction = class_socket().xform(pose.support) - support_palm();
    // The limit is on the squared length, so corrections under roughly 0.003 units are dropped.
    if (correction.length_squared() <= 0.00001f) return;
    fit_arm(arms[size_t(LEFT_ARM)], arms[size_t(LEFT_ARM + 1)], arms[size_t(LEFT_ARM + 2)], correction);
}

void zombie_player_art::weapon_pose(bool moving) {
    const std::string fam = family();
    const double weight = smoothstep(0, 1, raise_weight);
    std::vector<BonePose> action;
    // The raised pose is sampled and copied first, since `sample_locomotion` then rewrites the
    // skeleton. With the weapon fully lowered neither the sampling nor the later blend is needed.
    if (weight > 0) {
        // The fire clip lasts exactly one fire interval.
        const double length = action_lengths[fam + "_fire"];
        const combat::Runner* fighter = runner();
        const double interval = fighter && fighter->weapon.sidearm_interval > 0 ? double(fighter->weapon.sidearm_interval) : 1.0;
        // Shot age is rescaled to clip time: with a 0.5 s interval and a 0.8 s clip, 0.25 s after
        // the shot samples 0.4 s. From 0.5 s on the result reaches the clip's length and the aim
        // pose takes over.
        const double recoil = shot_age / interval * length;
        if (recoil < length)
            sample_pose(fam + "_fire", recoil);
        else
            sample_pose(fam + "_aim", 0.0);
        for (int b : upper_body) action.push_back(bone_pose(b));
    }
    sample_locomotion(moving);
    if (weight > 0) {
        for (size_t i = 0; i < upper_body.size(); ++i) {
            const int b = upper_body[i];
            // While moving, the torso takes at most 45% of the raised pose, so the gait still
            // shows in the body. The arms take the full weight, which keeps the weapon on aim.
            set_bone_pose(b, blend(bone_pose(b), action[i], weight * (moving && is_torso(b) ? 0.45 : 1.0)));
        }
        skeleton->force_update_all_bone_transforms();
    }
    // The arm corrections read global bone poses, so they follow the forced update above. The prop
    // comes last because it hangs on the corrected socket.
    apply_class_pose(weight);
    present_prop(Gear::IDS[size_t(weapon_stage)]);
}

void zombie_player_art::refresh_pose(bool moving, double speed) {
    if (!arsenal_ready_) {
        flanders_rifle_art::refresh_pose(moving, speed);
        return;
    }
    // The throw is tested before the weapon, so it also overrides the Colt's base-class pose.
    if (throwing_grenade()) {
        (void)render_throw_pose(runner()->throws.throw_elapsed, moving);
        return;
    }
    // A throw that ends before its release time leaves the grenade visible, so each ordinary
    // refresh hides it.
    if (held_grenade) held_grenade->hide();
    if (weapon_stage == Gear::id(Gear::COLT)) {
        flanders_rifle_art::refresh_pose(moving, speed);
        return;
    }
    if (!eligible()) {
        show_style(false);
        return;
    }
    show_style(true);
    mounted_weapon = std::string(Gear::IDS[size_t(weapon_stage)]);
    weapon_pose(moving);
}

// ------------------------------------------------------------------------------------------------
// Throws

bool zombie_player_art::throwing_grenade() const {
    // A negative `throw_elapsed` means no throw is under way; zero already counts as its first
    // moment.
    const combat::Runner* fighter = runner();
    return arsenal_ready_ && held_grenade && fighter && fighter->throws.throw_elapsed >= 0.0 && eligible();
}

Vector2 zombie_player_art::render_throw_pose(double t, bool moving) {
    if (!arsenal_ready_) return get_global_position();
    show_style(true);
    sample_locomotion(moving);
    const double weight = ArsenalGrip::throw_weight(t);
    const Vector3 left_shoulder = skeleton->get_bone_global_pose(arms[size_t(LEFT_ARM)]).origin;
    const Vector3 right_shoulder = skeleton->get_bone_global_pose(arms[size_t(RIGHT_ARM)]).origin;
    // The sign tells which way the right shoulder lies along the skeleton's x axis, so the wrist
    // path and the counterweight mirror with the model.
    const float outward = right_shoulder.x - left_shoulder.x >= 0 ? 1.0f : -1.0f;
    if (weight > 0) {
        const Vector3 wrist = right_shoulder + ArsenalGrip::throw_wrist_offset(t, outward);
        const Vector3 right_hand = skeleton->get_bone_global_pose(arms[size_t(RIGHT_ARM + 2)]).origin;
        // The correction is the distance still missing, scaled by the weight: at 0.5 the hand is
        // asked to move half of the way from the locomotion pose to the throw path.
        fit_arm(arms[size_t(RIGHT_ARM)], arms[size_t(RIGHT_ARM + 1)], arms[size_t(RIGHT_ARM + 2)],
                (wrist - right_hand) * float(weight));
        Vector3 counter = ArsenalGrip::THROW_COUNTERWEIGHT;
        counter.x *= outward;
        const Vector3 left_hand = skeleton->get_bone_global_pose(arms[size_t(LEFT_ARM + 2)]).origin;
        fit_arm(arms[size_t(LEFT_ARM)], arms[size_t(LEFT_ARM + 1)], arms[size_t(LEFT_ARM + 2)],
                (left_shoulder + counter - left_hand) * float(weight));
    }
    // The hand is read afresh, because the fit above has moved it from the position in
    // `right_hand`.
    const Vector3 hand = skeleton->get_bone_global_pose(arms[size_t(RIGHT_ARM + 2)]).origin;
    const Vector3 grip = hand.lerp(skeleton->get_bone_global_pose(throw_finger).origin, ArsenalGrip::GRIP_FRACTION);
    mounted_weapon = std::string(Gear::IDS[size_t(weapon_stage)]);
    present_prop(t >= ArsenalGrip::WEAPON_BACK ? std::string_view(mounted_weapon) : std::string_view());
    held_grenade->set_position(grip);
    // At the release time itself the hand is already empty.
    held_grenade->set_visible(t < rig::BattleThrow::release_time(false));
    request_render();
    const Vector2 size(float(render_view->get_size().x), float(render_view->get_size().y));
    // The grip goes from skeleton to world space, through the camera to a pixel of the model's
    // view, and from there through this node's transform onto the canvas.
    return get_global_transform().xform(
        camera->unproject_position_in(skeleton->get_global_transform().xform(grip), size));
}

std::optional<Vector2> zombie_player_art::release_grenade(double time) {
    if (!throwing_grenade() || !std::isfinite(time)) return std::nullopt;
    // This redraws the pose for the given time, so the returned point belongs to that moment and
    // not to the last frame drawn. Moving here means a drawn motion longer than 8, compared
    // squared.
    return render_throw_pose(time, drawn_motion().length_squared() > 64.0f);
}

// ------------------------------------------------------------------------------------------------
// Per frame

void zombie_player_art::throw_step(double delta) {
    combat::Runner* fighter = runner();
    const Vector2 v = drawn_motion();
    const double speed = double(v.length());
    (void)update_heading(fighter->throws.throw_target - fighter->get_global_position());
    const float yaw = turn_toward_wanted(delta);
    const bool moving = is_moving(speed);
    if (moving) {
        const double run = run_pace(*fighter);
        // The gait advances in proportion to speed: at half the run pace, a 0.1 s frame adds 0.05
        // s. Standing still leaves the gait clock where it was.
        gait_time += delta * speed / run;
        colt_stride_heading = stride_heading(yaw, v);
    }
    // Drawn every frame of the throw: the pose clock does not apply.
    (void)render_throw_pose(fighter->throws.throw_elapsed, moving);
}

void zombie_player_art::_process(double delta) {
    // The base step is skipped during a throw, as it would advance and draw the ordinary pose. A
    // negative or non-finite delta does not reach the throw step.
    if (arsenal_ready_ && throwing_grenade() && actor && std::isfinite(delta) && delta >= 0.0) {
        throw_step(delta);
        was_throwing_ = true;
        return;
    }
    flanders_rifle_art::_process(delta);
    if (!was_throwing_) return;
    // The frame after a throw shows the weapon pose again, whatever the pose clock says.
    was_throwing_ = false;
    const double speed = double(drawn_motion().length());
    refresh_pose(is_moving(speed), speed);
}

}  // namespace qrv::models
