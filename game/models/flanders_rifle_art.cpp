/*
 * Poses a model soldier with a rifle or, when sidearm is set, a pistol. configure gathers the
 * bones and mounts the pistol; set_trigger and begin_shot feed the aim, and _process advances the
 * clocks, turns the actor and calls refresh_pose. Each refresh rebuilds the pose from clips: the
 * carry or stride, the raised upper body over it by raise_weight, then corrections to arms and
 * fingers. Sampling a clip resets the skeleton, so anything needed from an earlier clip is copied
 * out first, and fitting comes last because it reads the finished pose.
 */
#include "game/models/flanders_rifle_art.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/sub_viewport.h"
#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/bone_attachment3d.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/node3d.h"
#include "engine/render3d/skeleton3d.h"
#include "game/combat/runner.h"

namespace qrv::models {

namespace {

constexpr double TAU = 2.0 * flanders_rifle_art::PI;

bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vector3 colt_point(std::string_view id) {
    for (const auto& [key, p] : flanders_rifle_art::COLT_ANCHORS)
        if (key == id) return p;
    // An unknown id falls back to the second anchor in the table.
    return flanders_rifle_art::COLT_ANCHORS[1].second;
}

// The last underscore-separated part of a bone name ("ValveBiped.Bip01_R_Forearm" → "Forearm").
std::string_view last_part(std::string_view name) {
    const size_t at = name.rfind('_');
    return at == std::string_view::npos ? name : name.substr(at + 1);
}

// The share of the aim pose a bone keeps at a full run. The trunk mostly follows the stride, while
// arms, hands and fingers fall through to 1 and hold the weapon on aim.
double run_aim_weight(std::string_view part) {
    if (part == "Spine") return 0.2;
    if (part == "Spine1" || part == "Spine4" || part == "Neck1" || part == "Head1") return 0.4;
    if (part == "Spine2") return 0.6;
    if (part == "Clavicle") return 0.8;
    return 1.0;
}

// How much of the shot's kick each bone takes. It grows towards the hand; trunk, shoulders and
// fingers take none.
double recoil_weight(std::string_view part) {
    if (part == "UpperArm") return 0.22;
    if (part == "Forearm") return 0.7;
    if (part == "Hand") return 1.0;
    return 0.0;
}

// A unit vector at right angles to `v` (assumed not zero).
Vector3 perpendicular(Vector3 v) {
    // Taking z when v lies close to x keeps the cross product well away from zero.
    const Vector3 other = std::abs(v.x) < 0.9f ? Vector3{1, 0, 0} : Vector3{0, 0, 1};
    return v.cross(other).normalized();
}

}  // namespace

flanders_rifle_art::flanders_rifle_art() : flanders_rifle_art("flanders_rifle_art") {}
flanders_rifle_art::flanders_rifle_art(std::string name) : port_sniper_art(std::move(name)) {}
flanders_rifle_art::~flanders_rifle_art() = default;

// ------------------------------------------------------------------------------------------------
// Pure rules

flanders_rifle_art::StrideMix flanders_rifle_art::stride_mix(double heading) {
    if (!std::isfinite(heading)) return {};
    heading = std::fmod(heading, 8.0);
    if (heading < 0.0) heading += 8.0;
    const double sector = std::floor(heading);
    const double mix = heading - sector;
    // The remainder matters because a tiny negative heading plus 8 can round to exactly 8, which
    // must mean clip 0.
    const int first = int(sector) % 8;
    const int next = (first + 1) % 8;
    // Close to a whole eighth one clip is enough. A second index of -1 tells sample_colt_stride to
    // skip the other sample and the blend.
    if (mix >= 0.995) return {next, -1, 0.0};
    if (mix <= 0.005) return {first, -1, 0.0};
    return {first, next, mix};
}

// Moves value towards target by at most one step and never past it, from either side.
double flanders_rifle_art::approach(double value, double target, double rate, double delta) {
    // The last bit of rounding counts as arrived, so a full stretch of steps ends exactly there.
    const double step = rate * delta + 1e-9;
    if (value < target) return std::min(target, value + step);
    return std::max(target, value - step);
}

// Brings an angle into the range above -PI up to and including PI, so -PI itself becomes PI and
// 1.5 PI becomes -0.5 PI. Differences of yaw passed through here take the short way round.
double flanders_rifle_art::wrap_angle(double angle) {
    if (!std::isfinite(angle)) return 0.0;
    angle = std::fmod(angle + PI, TAU);
    if (angle <= 0.0) angle += TAU;
    return angle - PI;
}

double flanders_rifle_art::smoothstep(double from, double to, double x) {
    // Equal edges make a plain step here, where the formula below would divide by zero.
    if (to == from) return x < from ? 0.0 : 1.0;
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Gives the turn about the elbow, in radians on the picture, that puts the barrel's line through
// the target, held within the limit on either side. All four points must be in the same
// coordinates.
double flanders_rifle_art::barrel_adjustment(Vector2 target, Vector2 elbow, Vector2 muzzle, Vector2 rear,
                                             double limit) {
    if (!finite(target) || !finite(elbow) || !finite(muzzle) || !finite(rear)) return 0.0;
    const Vector2 wanted = target - elbow;
    const Vector2 barrel = muzzle - rear;
    // A target within 3 units of the elbow, or a barrel drawn no longer than half a unit, gives no
    // dependable direction.
    if (wanted.length_squared() <= 9.0f || barrel.length_squared() <= 0.25f) return 0.0;
    const Vector2 forward = barrel.normalized();
    // How far the barrel line passes beside the elbow: the aim that makes that offset line meet
    // the target is off the straight line to it by asin(offset / distance).
    const double offset = double(forward.cross(muzzle - elbow));
    const double distance = double(wanted.length());
    // With the elbow at (0, 0), the barrel from (0, 2) to (10, 2) and the target at (100, 0), the
    // offset is 2 and the aim -0.02 radians, which brings the line down by 2 over the distance of
    // 100. The clamp keeps asin defined when the target is nearer than the offset.
    const double aim = double(wanted.angle()) - std::asin(std::clamp(offset / distance, -1.0, 1.0));
    return std::clamp(wrap_angle(aim - double(forward.angle())), -limit, limit);
}

// The turn from one direction to the other, stopped at limit radians. Zero or non-finite input
// gives the default rotation, and so do directions that already agree.
Quaternion flanders_rifle_art::shortest_arc(Vector3 from, Vector3 to, double limit) {
    if (!finite(from) || !finite(to) || from.length_squared() < 1e-12f || to.length_squared() < 1e-12f) return {};
    from = from.normalized();
    to = to.normalized();
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
    const double angle = std::acos(std::clamp(double(from.dot(to)), -1.0, 1.0));
    if (angle < 1e-6) return {};
    Vector3 axis = from.cross(to);
    // Opposite directions: any axis at right angles will do.
    axis = axis.length_squared() < 1e-12f ? perpendicular(from) : axis.normalized();
    return Quaternion(axis, float(std::min(angle, std::max(0.0, limit))));
}

// Weight 0 gives a and weight 1 gives b; values outside that range are clamped.
flanders_rifle_art::BonePose flanders_rifle_art::blend(const BonePose& a, const BonePose& b, double weight) {
    const float w = float(std::clamp(weight, 0.0, 1.0));
    return {a.position.lerp(b.position, w), a.rotation.slerp(b.rotation, w), a.scale.lerp(b.scale, w)};
}

// ------------------------------------------------------------------------------------------------
// Set-up

ModelSceneRef flanders_rifle_art::model_scene() {
    if (sidearm) return load_model(COLT_MODEL);
    return port_sniper_art::model_scene();
}

std::span<const std::string_view> flanders_rifle_art::clips() const {
    if (sidearm) return PISTOL_CLIPS;
    return port_sniper_art::clips();
}

// Can run again for another fighter, so the bone lists are rebuilt from empty. sidearm has to be
// set beforehand, because the pistol is mounted and its aim poses captured only here.
void flanders_rifle_art::configure(combat::Runner* fighter, bool directional) {
    if (!bind(fighter, directional)) return;
    upper_body.clear();
    arms.clear();
    static constexpr std::array<std::string_view, 8> UPPER = {"_Spine",    "_Neck",    "_Head", "_Clavicle",
                                                              "_UpperArm", "_Forearm", "_Hand", "_Finger"};
    for (int b = 0; b < skeleton->get_bone_count(); ++b) {
        const std::string& name = skeleton->get_bone_name(b);
        bool upper = b == socket;
        // These are substring matches, so "_Spine" also takes in "_Spine1" and "_Finger" each
        // finger joint. The weapon socket is added by index so that it blends with the arms.
        for (std::string_view part : UPPER) upper = upper || name.find(part) != std::string::npos;
        if (upper) upper_body.push_back(b);
    }
    // The order is upper arm, forearm, hand, left side first; code that adds 1 or 2 to LEFT_ARM or
    // RIGHT_ARM depends on it.
    for (const char* side : {"L", "R"})
        for (const char* part : {"UpperArm", "Forearm", "Hand"})
            arms.push_back(skeleton->find_bone(std::string("ValveBiped.Bip01_") + side + "_" + part));
    // One missing bone drops the whole list, so an empty list is the single test for arms that
    // cannot be fitted.
    if (std::find(arms.begin(), arms.end(), -1) != arms.end()) arms.clear();
    if (sidearm && !mount_colt()) {
        // Clearing configured makes refresh_pose and _process return at once, so a soldier without
        // a usable pistol is not posed.
        configured = false;
        return;
    }
    refresh_pose(false);
}

// Moves the pistol from its place in the model to an attachment on the socket bone and records
// what the later fitting needs. A failed step ends the set-up through fail().
bool flanders_rifle_art::mount_colt() {
    const auto found = props.find(COLT_KEY);
    if (found == props.end()) return fail("the pistol model has no \"TrailColt\"");
    Node3D* colt = found->second;
    const auto* grip = dynamic_cast<const Node3D*>(colt->find_child(COLT_GRIP_NODE, false));
    if (!grip) return fail("the pistol has no \"ColtGrip\"");
    colt_palm_anchor = grip->get_position();
    colt_left_finger = skeleton->find_bone(LEFT_FINGER);
    colt_index_base = skeleton->find_bone(INDEX_BASE);
    colt_index_joint = skeleton->find_bone(INDEX_JOINT);
    if (colt_left_finger < 0 || colt_index_base < 0 || colt_index_joint < 0)
        return fail("the pistol model lacks a finger bone");
    const int hand = skeleton->find_bone(RIGHT_HAND);
    // The pistol must ride on the right hand: aiming turns the right forearm and expects the
    // muzzle to swing with it.
    if (hand < 0 || skeleton->get_bone_parent(socket) != hand)
        return fail("the pistol model's socket is not held by the right hand");
    colt_mount = skeleton->make_child<BoneAttachment3D>(std::string(COLT_MOUNT_NAME));
    colt_mount->set_bone_idx(socket);
    // Kept across the move, since the pistol gets a new parent; remove_child hands over ownership,
    // and add_child passes it to the mount.
    const Transform3D local = colt->get_transform();
    std::unique_ptr<Node> moved = colt->get_parent()->remove_child(colt);
    if (!moved) return fail("the pistol could not be mounted");
    colt_mount->add_child(std::move(moved));
    colt->set_transform(local);
    // This length is also the pistol's recoil window, during which the weapon stays raised after a
    // shot.
    colt_recoil_length = animator->get_animation("pistol_shoot")->get_length();
    colt_run_length = animator->get_animation("pistol_run")->get_length();
    // Has to come after the grip position and the finger bones are known, because it places the
    // pistol through colt_mount_pose.
    capture_aim();
    return true;
}

// Samples the standing and running aim clips once, so that pose_pistol can blend them without
// sampling again. Entry i of each list belongs to upper_body[i]. The skeleton is left in the
// running aim, and configure then poses it afresh.
void flanders_rifle_art::capture_aim() {
    sample_pose("pistol_aim", 0.0);
    const Basis weapon = (skeleton->get_bone_global_pose(socket) * colt_mount_pose()).basis.orthonormalized();
    const Basis left_hand = skeleton->get_bone_global_pose(arms.empty() ? socket : arms[LEFT_ARM + 2]).basis.orthonormalized();
    // The left hand's rotation as seen from the pistol. fit_support_hand multiplies it onto the
    // pistol's current rotation to get the same hold at any aim.
    colt_support_rotation = Quaternion(weapon.inverse() * left_hand).normalized();
    colt_standing_aim.clear();
    colt_running_aim.clear();
    colt_run_aim_weights.clear();
    colt_recoil_weights.clear();
    for (int b : upper_body) colt_standing_aim.push_back(bone_pose(b));
    sample_pose("pistol_aim_run", 0.0);
    for (int b : upper_body) {
        colt_running_aim.push_back(bone_pose(b));
        const std::string_view part = last_part(skeleton->get_bone_name(b));
        colt_run_aim_weights.push_back(run_aim_weight(part));
        colt_recoil_weights.push_back(recoil_weight(part));
    }
}

// ------------------------------------------------------------------------------------------------
// Owner's operations

double flanders_rifle_art::recoil_window() const { return sidearm ? colt_recoil_length : RIFLE_RECOIL_WINDOW; }

// Meant to be called with the elapsed time: it turns the soldier towards the target and raises or
// lowers the weapon. Negative or non-finite steps change nothing.
void flanders_rifle_art::set_trigger(double step, bool active, Vector2 target) {
    if (!std::isfinite(step) || step < 0.0) return;
    trigger_active = active;
    // A held trigger with an unusable target still raises the weapon but does not change the
    // facing.
    const bool aimed = active && finite(target);
    if (sidearm && aimed) colt_aim_target = target;
    combat::Runner* fighter = runner();
    // With the rifle, the facing is held until FIRE_TIME after a shot, so the body does not turn
    // away during the firing clip; the pistol may turn at once.
    if (aimed && fighter && (sidearm || shot_age >= FIRE_TIME))
        (void)update_heading(target - (fighter->get_global_position() - Vector2{0.0f, CHEST_HEIGHT}));
    // The weapon stays up until the recoil window has passed, even when the trigger is already
    // released. A full raise takes RAISE_TIME seconds and a full lowering LOWER_TIME.
    const bool keep = active || shot_age < recoil_window();
    raise_weight = keep ? approach(raise_weight, 1.0, 1.0 / RAISE_TIME, step)
                        : approach(raise_weight, 0.0, 1.0 / LOWER_TIME, step);
}

double flanders_rifle_art::visual_yaw() const { return snapped_yaw(wanted_yaw); }

// Both conditions are needed: the weapon all but fully raised, and the drawn yaw within FIRE_ANGLE
// of the wanted one, measured the short way round.
bool flanders_rifle_art::ready_to_fire() const {
    if (!actor) return false;
    return raise_weight >= 0.999 &&
           std::abs(wrap_angle(double(actor->get_rotation().y) - visual_yaw())) <= FIRE_ANGLE;
}

bool flanders_rifle_art::update_heading(Vector2 direction) {
    // Too short a direction is mostly noise, so the former heading stays and the caller is told by
    // false.
    if (!finite(direction) || direction.length() < 1.0f) return false;
    wanted_yaw = screen_direction_yaw(direction);
    // The eighth of a turn on screen, 0 right, clockwise.
    const int octant = int(std::lround(double(direction.angle()) / OCTANT));
    // The remainder of a negative number is negative in C++, so 8 is added before the second one:
    // octant -1 becomes 7.
    heading_index = ((octant % 8) + 8) % 8;
    return true;
}

void flanders_rifle_art::begin_shot(Vector2 target, bool moving) {
    // An unusable target leaves the last aim in place rather than spoiling the barrel fitting.
    if (sidearm && finite(target)) colt_aim_target = target;
    port_sniper_art::begin_shot(target, moving);
}

// Rebuilds the pose after a setting has changed, without advancing any of the clocks.
void flanders_rifle_art::repose_now() {
    const Vector2 motion = fighter_motion();
    const double speed = double(motion.length());
    refresh_pose(is_moving(speed), speed);
}

void flanders_rifle_art::set_colt_scale(double value) {
    if (!std::isfinite(value) || value <= 0.0) {
        log_warning("Model soldier %s: a pistol scale must be a positive number", get_name().c_str());
        return;
    }
    colt_scale = value;
    repose_now();
}

void flanders_rifle_art::set_colt_axis_scale(Vector3 value) {
    // Tested before the clamp, because clamping a NaN gives NaN back.
    if (!finite(value)) {
        log_warning("Model soldier %s: a pistol axis scale must be finite", get_name().c_str());
        return;
    }
    colt_axis_scale = {std::clamp(value.x, COLT_SCALE_MIN, COLT_SCALE_MAX),
                       std::clamp(value.y, COLT_SCALE_MIN, COLT_SCALE_MAX),
                       std::clamp(value.z, COLT_SCALE_MIN, COLT_SCALE_MAX)};
    repose_now();
}

void flanders_rifle_art::set_facing_steps(int64_t steps) {
    live_soldier::set_facing_steps(steps);
    // Stepped facing takes effect at once; with free turning the actor keeps its yaw and _process
    // turns it gradually.
    if (facing_steps > 0 && actor) actor->set_rotation({0, float(visual_yaw()), 0});
    request_render();
}

void flanders_rifle_art::set_animation_fps(int64_t rate) {
    live_soldier::set_animation_fps(rate);
    // Starts a new interval, so time saved up under the old rate does not trigger an early pose.
    pose_clock = 0.0;
    repose_now();
}

bool flanders_rifle_art::eligible() const {
    if (!sidearm) return port_sniper_art::eligible();
    // Stumbling and throwing do not put the pistol away.
    const combat::Runner* fighter = runner();
    return fighter && fighter->held_prop.empty() && !fighter->vitals.downed();
}

// Gives no point when the soldier is not drawn with the pistol or the projection is not finite, so
// callers must expect an empty result.
std::optional<Vector2> flanders_rifle_art::effect_anchor(std::string_view id) const {
    if (!sidearm) return port_sniper_art::effect_anchor(id);
    if (!configured || !is_ready() || !is_visible() || !eligible()) return std::nullopt;
    const Vector2 at = project_weapon_point(COLT_KEY, colt_point(id));
    if (!finite(at)) return std::nullopt;
    return at;
}

// ------------------------------------------------------------------------------------------------
// Per-frame update

Vector2 flanders_rifle_art::drawn_motion() const {
    return finite(replicated_velocity) ? replicated_velocity : fighter_motion();
}

// Turns the actor and returns the yaw it now has. Stepped facing jumps straight to the snapped
// yaw, while free turning covers at most TURN_SPEED * delta and stops on the wanted yaw.
float flanders_rifle_art::turn_toward_wanted(double delta) {
    const float before = actor->get_rotation().y;
    float yaw = before;
    if (facing_steps > 0) {
        yaw = float(visual_yaw());
    } else {
        const double gap = wrap_angle(wanted_yaw - double(before));
        yaw = float(double(before) + std::clamp(gap, -TURN_SPEED * delta, TURN_SPEED * delta));
    }
    if (yaw != before) actor->set_rotation({0, yaw, 0});
    return yaw;
}

// The angle between body and movement, in eighths of a turn from 0 up to 8. Running straight ahead
// gives 0; adding 8 before the remainder keeps negative angles in range.
double flanders_rifle_art::stride_heading(double yaw, Vector2 motion) const {
    return std::fmod(wrap_angle(yaw - screen_direction_yaw(motion)) / OCTANT + 8.0, 8.0);
}

// Advances the run blend, gait, yaw and shot clocks, then decides whether this frame needs a new
// pose. The order matters: the stride heading uses the yaw after this frame's turn.
void flanders_rifle_art::_process(double delta) {
    if (!configured || !is_ready() || !actor || !std::isfinite(delta) || delta < 0.0) return;
    combat::Runner* fighter = runner();
    if (!fighter) return;
    const Vector2 motion = drawn_motion();
    const double speed = double(motion.length());
    const bool moving = is_moving(speed);
    // Noted before the weight moves, so the step that completes a blend still counts as animating
    // and its final pose gets drawn.
    const bool was_blending = colt_run_weight > 0.0 && colt_run_weight < 1.0;
    if (sidearm) colt_run_weight = approach(colt_run_weight, moving ? 1.0 : 0.0, 1.0 / COLT_RUN_BLEND_TIME, delta);
    if (moving) {
        const double run = run_pace(*fighter);
        // Scaling by speed over the run pace keeps the steps in time with the ground covered: at
        // half the pace the gait runs at half rate. A walking rifleman's gait runs in real time.
        gait_time += delta * (sidearm || speed > RUN_SPEED ? speed / run : 1.0);
        // Movement steers the facing only when nobody is aiming and the last shot's recoil is
        // over.
        if (follow_movement_heading && !trigger_active && shot_age >= recoil_window()) (void)update_heading(motion);
    }
    const float before = actor->get_rotation().y;
    const float yaw = turn_toward_wanted(delta);
    if (sidearm && moving) colt_stride_heading = stride_heading(yaw, motion);
    if (yaw != before) request_render();
    shot_age += delta;
    pose_clock += delta;
    const bool animating = sidearm && (moving || was_blending || raise_weight > 0.0);
    const double interval = pose_step();
    // Rate 0 poses on each frame, and -1 does so while the pistol soldier is moving, blending or
    // raised. Otherwise a pose waits for its interval.
    if (animation_fps == 0 || (animation_fps == -1 && animating) || pose_clock >= interval) {
        // Keeps the remainder so the rhythm does not drift: at an interval of 0.1, a clock of 0.25
        // gives one pose and carries 0.05 over. A zero interval is left out because fmod by zero
        // is NaN.
        if (interval > 0.0) pose_clock = std::fmod(pose_clock, interval);
        refresh_pose(moving, speed);
    }
}

// ------------------------------------------------------------------------------------------------
// Poses

void flanders_rifle_art::sample_pose(std::string_view clip, double time) {
    // Fitting works from the clip's own pose, never from the last fitted one.
    if (skeleton) skeleton->reset_bone_poses();
    port_sniper_art::sample_pose(clip, time);
}

flanders_rifle_art::BonePose flanders_rifle_art::bone_pose(int bone) const {
    return {skeleton->get_bone_pose_position(bone), skeleton->get_bone_pose_rotation(bone),
            skeleton->get_bone_pose_scale(bone)};
}

void flanders_rifle_art::set_bone_pose(int bone, const BonePose& pose) {
    skeleton->set_bone_pose_position(bone, pose.position);
    skeleton->set_bone_pose_rotation(bone, pose.rotation);
    skeleton->set_bone_pose_scale(bone, pose.scale);
}

// The single entry to posing. A soldier who is not eligible has the style hidden and keeps its
// last pose.
void flanders_rifle_art::refresh_pose(bool moving, double speed) {
    if (!configured || !is_ready()) return;
    if (!eligible()) {
        show_style(false);
        return;
    }
    show_style(true);
    if (sidearm) {
        pose_pistol();
        present_prop(COLT_KEY);
    } else {
        pose_rifle(moving, speed);
    }
}

// Samples the raised action first and copies its upper body, then samples the legs' clip and lays
// the copy over it. The reverse order would lose the action, since sampling resets the skeleton.
void flanders_rifle_art::pose_rifle(bool moving, double speed) {
    const combat::Runner* fighter = runner();
    // This art carries the Enfield, with the sight when the fighter's rifle has one.
    mount_rifle(fighter && fighter->weapon.campaign_weapon.ends_with("_scoped") ? "enfield_scoped" : "enfield");
    std::vector<BonePose> action;
    if (raise_weight > 0.0) {
        // A shot plays the firing clip up to FIRE_TIME, then the bolt clip up to BOLT_END, then
        // holds the aim. The clip times are scaled by their pace constants.
        if (shot_age < FIRE_TIME)
            sample_pose("rifle_fire", (shot_age + FIRE_LEAD) * FIRE_PACE);
        else if (shot_age < BOLT_END)
            sample_pose("rifle_bolt", (shot_age - FIRE_TIME) * BOLT_PACE);
        else
            sample_pose("rifle_aim", 0.0);
        for (int b : upper_body) action.push_back(bone_pose(b));
    }
    if (moving && speed > RUN_SPEED)
        sample_pose("rifle_run", std::fmod(gait_time, RUN_CYCLE));
    else if (moving)
        sample_pose("rifle_walk", std::fmod(gait_time, WALK_CYCLE));
    else
        sample_pose("rifle_ready", 0.0);
    if (!action.empty()) {
        const double w = smoothstep(0.0, 1.0, raise_weight);
        for (size_t i = 0; i < upper_body.size(); ++i)
            set_bone_pose(upper_body[i], blend(bone_pose(upper_body[i]), action[i], w));
    }
    if (!arms.empty()) {
        // Fitted after the blend, because fit_arm shifts the hand from wherever the blended pose
        // has put it.
        fit_arm(arms[LEFT_ARM], arms[LEFT_ARM + 1], arms[LEFT_ARM + 2], GRIP_CORRECTION);
        fit_arm(arms[RIGHT_ARM], arms[RIGHT_ARM + 1], arms[RIGHT_ARM + 2], GRIP_CORRECTION);
    }
    present_prop(mounted_weapon);
}

// Layers the pistol pose in a fixed order: carry or run, raised aim, barrel onto the target,
// recoil, and finally the finger and left hand on the pistol where it ended up.
void flanders_rifle_art::pose_pistol() {
    const bool recoiling = raise_weight > 0.0 && shot_age < colt_recoil_length;
    std::vector<Quaternion> recoil;
    // The captured lists are read by the same index as upper_body, so they are used only when the
    // lengths agree.
    const bool captured = colt_standing_aim.size() == upper_body.size() && colt_running_aim.size() == upper_body.size();
    if (recoiling && captured) {
        sample_pose("pistol_shoot", shot_age);
        for (size_t i = 0; i < upper_body.size(); ++i)
            recoil.push_back(colt_standing_aim[i].rotation.inverse() * skeleton->get_bone_pose_rotation(upper_body[i]));
    }
    pose_colt_carry();
    if (raise_weight > 0.0 && captured) {
        const double raised = smoothstep(0.0, 1.0, raise_weight);
        const double running = smoothstep(0.0, 1.0, colt_run_weight);
        for (size_t i = 0; i < upper_body.size(); ++i) {
            const BonePose aim = blend(colt_standing_aim[i], colt_running_aim[i], running);
            // At a standstill each bone takes the full raise. At a full run and full raise a bone
            // weighted 0.2 takes 0.2 of the aim and leaves the rest to the stride.
            const double w = raised * (1.0 + (colt_run_aim_weights[i] - 1.0) * running);
            set_bone_pose(upper_body[i], blend(bone_pose(upper_body[i]), aim, w));
        }
        // The barrel is brought onto the target before the recoil goes on; done afterwards, the
        // correction would cancel the kick.
        if (finite(colt_aim_target) && !arms.empty()) {
            const Transform3D pistol = skeleton->get_bone_global_pose(socket) * colt_mount_pose();
            align_projected_barrel(drawn_aim_target(colt_aim_target), raised, view_texel(pistol.xform(colt_point("muzzle"))),
                                   view_texel(pistol.xform(COLT_BARREL_REAR)), arms[RIGHT_ARM + 1], COLT_WRIST_SWEEP);
        }
        if (!recoil.empty()) {
            // Full strength when standing and raised, changing to COLT_RUNNING_RECOIL of it at a
            // full run.
            const double kick = raised * (1.0 + (COLT_RUNNING_RECOIL - 1.0) * running);
            for (size_t i = 0; i < upper_body.size(); ++i) {
                const double w = colt_recoil_weights[i];
                if (w <= 0.0) continue;
                // A slerp from no rotation gives the wanted fraction of the kick.
                const Quaternion scaled = Quaternion().slerp(recoil[i], float(w * kick));
                const int b = upper_body[i];
                skeleton->set_bone_pose_rotation(b, (skeleton->get_bone_pose_rotation(b) * scaled).normalized());
            }
        }
    }
    if (colt_index_base >= 0 && colt_index_joint >= 0 && colt_left_finger >= 0) {
        fit_index_finger();
        fit_support_hand();
    }
}

// Leaves the skeleton in the idle pose, the stride or a blend of both. Near either end of the run
// weight one source is used alone, which saves copying the whole skeleton.
void flanders_rifle_art::pose_colt_carry() {
    if (colt_run_weight < 1e-3 || colt_run_length <= 0.0) {
        sample_pose("pistol_idle", 0.0);
        return;
    }
    const double t = std::fmod(gait_time, colt_run_length);
    if (colt_run_weight > 0.999) {
        sample_colt_stride(t);
        return;
    }
    sample_pose("pistol_idle", 0.0);
    // The idle pose is copied because sampling the stride overwrites it.
    std::vector<BonePose> idle;
    for (int b = 0; b < skeleton->get_bone_count(); ++b) idle.push_back(bone_pose(b));
    sample_colt_stride(t);
    const double w = smoothstep(0.0, 1.0, colt_run_weight);
    for (int b = 0; b < skeleton->get_bone_count(); ++b) set_bone_pose(b, blend(idle[size_t(b)], bone_pose(b), w));
}

void flanders_rifle_art::sample_colt_stride(double t) {
    const StrideMix m = stride_mix(colt_stride_heading);
    sample_pose(COLT_STRIDES[size_t(m.first)], t);
    if (m.second < 0) return;
    std::vector<BonePose> first;
    for (int b = 0; b < skeleton->get_bone_count(); ++b) first.push_back(bone_pose(b));
    // Both clips are sampled at the same time t, so their steps run together and the blend does
    // not mix different parts of the cycle.
    sample_pose(COLT_STRIDES[size_t(m.second)], t);
    for (int b = 0; b < skeleton->get_bone_count(); ++b) set_bone_pose(b, blend(first[size_t(b)], bone_pose(b), m.mix));
}

// Subtracting the scaled grip point makes COLT_GRIP land on the palm anchor at any scale, so
// resizing the pistol does not move it out of the hand.
Transform3D flanders_rifle_art::colt_mount_pose() const {
    const Vector3 dims = colt_axis_scale * float(colt_scale);
    const Transform3D placed(Basis::from_scale(dims), colt_palm_anchor - COLT_GRIP * dims);
    return socket_axes * placed;
}

void flanders_rifle_art::present_prop(std::string_view held) {
    const auto found = props.find(COLT_KEY);
    // Any other prop, or a pistol that was not mounted, is left to the base class.
    if (held != COLT_KEY || !colt_mount || found == props.end()) {
        port_sniper_art::present_prop(held);
        return;
    }
    colt_mount->follow();
    found->second->set_transform(colt_mount_pose());
    found->second->show();
    request_render();
}

// Takes a point in skeleton space to its place in the rendered view, in the view's own units.
// Without a camera, view or skeleton it returns the origin.
Vector2 flanders_rifle_art::view_texel(Vector3 skeleton_point) const {
    if (!camera || !render_view || !skeleton) return {};
    const Vector2 size(float(render_view->get_size().x), float(render_view->get_size().y));
    return camera->unproject_position_in(skeleton->get_global_transform().xform(skeleton_point), size);
}

// With stepped facing the body is drawn at a snapped yaw, so the barrel is aimed along that drawn
// direction and not at the exact target, which would twist the arm away from the body.
Vector2 flanders_rifle_art::drawn_aim_target(Vector2 target) const {
    const combat::Runner* fighter = runner();
    if (facing_steps <= 0 || !fighter || !camera || !render_view) return target;
    // The screen direction of the model's forward axis at the snapped facing.
    const double yaw = visual_yaw();
    const Vector3 forward{float(std::sin(yaw)), 0.0f, float(std::cos(yaw))};
    const Vector2 size(float(render_view->get_size().x), float(render_view->get_size().y));
    const Vector2 from = camera->unproject_position_in(Vector3{}, size);
    const Vector2 to = camera->unproject_position_in(forward, size);
    const Vector2 along = get_global_transform().basis_xform(to - from);
    // No usable direction on screen means the real target is used after all.
    if (!finite(along) || along.length_squared() < 1e-8f) return target;
    return fighter->get_global_position() + along.normalized() * DRAWN_AIM_REACH;
}

// ------------------------------------------------------------------------------------------------
// Fitting

void flanders_rifle_art::fit_arm(int upper, int forearm, int hand, Vector3 offset) {
    if (!skeleton || !skeleton->is_bone(upper) || !skeleton->is_bone(forearm) || !skeleton->is_bone(hand) ||
        !finite(offset))
        return;
    // The three poses are read before anything is written, because moving the upper arm would
    // change the other two.
    const Transform3D upper_pose = skeleton->get_bone_global_pose(upper);
    const Transform3D fore_pose = skeleton->get_bone_global_pose(forearm);
    const Transform3D hand_pose = skeleton->get_bone_global_pose(hand);
    const Vector3 root = upper_pose.origin;
    const Vector3 upper_dir = fore_pose.origin - root;
    const Vector3 fore_dir = hand_pose.origin - fore_pose.origin;
    const double l1 = double(upper_dir.length());
    const double l2 = double(fore_dir.length());
    const Vector3 reach = hand_pose.origin + offset - root;
    const double reach_length = double(reach.length());
    // A collapsed bone or a reach onto the shoulder has no direction to fit along.
    if (l1 < 1e-5 || l2 < 1e-5 || reach_length < 1e-6) return;
    const double shortest = std::abs(l1 - l2) + 0.001, longest = l1 + l2 - 0.001;
    if (longest <= shortest) return;
    const Vector3 axis = reach / float(reach_length);
    const double distance = std::clamp(reach_length, shortest, longest);
    // The elbow keeps bending the way it bent; a straight arm bends at right angles to the reach.
    Vector3 bend = upper_dir - axis * axis.dot(upper_dir);
    bend = bend.length_squared() < 1e-12f ? perpendicular(axis) : bend.normalized();
    // With bones of 0.3 and 0.25 and a distance of 0.5, the elbow lies 0.2775 along the reach and
    // about 0.114 to the side.
    const double along = (l1 * l1 - l2 * l2 + distance * distance) / (2.0 * distance);
    const double bent = std::sqrt(std::max(0.0, l1 * l1 - along * along));
    const Vector3 elbow = root + axis * float(along) + bend * float(bent);
    const Vector3 grip = root + axis * float(distance);
    if (!finite(elbow) || !finite(grip)) return;
    const Quaternion turn_upper = shortest_arc(upper_dir, elbow - root);
    const Quaternion turn_fore = shortest_arc(fore_dir, grip - elbow);
    // Written from shoulder to hand, so each bone is placed after its parent has moved.
    skeleton->set_bone_global_pose(upper, Transform3D(Basis(turn_upper) * upper_pose.basis, root));
    skeleton->set_bone_global_pose(forearm, Transform3D(Basis(turn_fore) * fore_pose.basis, elbow));
    skeleton->set_bone_global_pose(hand, Transform3D(hand_pose.basis, grip));
    skeleton->force_update_all_bone_transforms();
}

// Turns the right forearm in the picture plane so that the drawn barrel points at the target.
// Muzzle and rear are in view coordinates, while target is in world coordinates and is converted
// here.
void flanders_rifle_art::align_projected_barrel(Vector2 target, double weight, Vector2 muzzle, Vector2 rear,
                                                int forearm, double limit) {
    if (!skeleton || !skeleton->is_bone(forearm) || !camera || !finite(target) || !std::isfinite(weight)) return;
    const Transform3D pose = skeleton->get_bone_global_pose(forearm);
    const Vector2 elbow = view_texel(pose.origin);
    const Vector2 wanted = get_global_transform().affine_inverse().xform(target);
    const double adjustment = barrel_adjustment(wanted, elbow, muzzle, rear, limit);
    if (adjustment == 0.0) return;
    // A turn about the axis toward the camera swings the forearm in the picture plane; clockwise on
    // screen is a negative turn about it.
    const Vector3 back = camera->get_global_transform().basis.get_column(2);
    const Vector3 axis = skeleton->get_global_transform().basis.inverse().xform(back);
    if (!finite(axis) || axis.length_squared() < 1e-12f) return;
    // The elbow's position stays fixed, as barrel_adjustment assumes. The weight scales the turn,
    // so a half-raised pistol is only partly corrected.
    const Basis turned = Basis(axis.normalized(), float(-adjustment * weight)) * pose.basis;
    skeleton->set_bone_global_pose(forearm, Transform3D(turned, pose.origin));
    skeleton->force_update_all_bone_transforms();
}

// Lays the right index finger on the trigger with two turns, each held to FINGER_LIMIT. The first
// has to be applied and updated before the second joint is read, since it carries that joint
// along.
void flanders_rifle_art::fit_index_finger() {
    const Transform3D pistol = skeleton->get_bone_global_pose(socket) * colt_mount_pose();
    // First joint: the way to the second joint points at the side of the trigger guard.
    const Transform3D base = skeleton->get_bone_global_pose(colt_index_base);
    const Vector3 joint_at = skeleton->get_bone_global_pose(colt_index_joint).origin;
    const Quaternion first =
        shortest_arc(joint_at - base.origin, pistol.xform(COLT_INDEX_SIDE) - base.origin, FINGER_LIMIT);
    skeleton->set_bone_global_pose(colt_index_base, Transform3D(Basis(first) * base.basis, base.origin));
    skeleton->force_update_all_bone_transforms();
    // Second joint: its own y axis onto the trigger.
    const Transform3D joint = skeleton->get_bone_global_pose(colt_index_joint);
    const Quaternion second =
        shortest_arc(joint.basis.get_column(1), pistol.xform(COLT_INDEX_END) - joint.origin, FINGER_LIMIT);
    skeleton->set_bone_global_pose(colt_index_joint, Transform3D(Basis(second) * joint.basis, joint.origin));
    skeleton->force_update_all_bone_transforms();
}

// Turns the left hand to the captured hold and then moves the arm so the palm meets the pistol,
// both by the same weight.
void flanders_rifle_art::fit_support_hand() {
    if (arms.empty()) return;
    // A standing soldier always holds the pistol in both hands, a running one only while raising it.
    const double weight = 1.0 + (smoothstep(0.35, 0.95, raise_weight) - 1.0) * smoothstep(0.0, 1.0, colt_run_weight);
    if (weight <= 0.0) return;
    const int hand = arms[LEFT_ARM + 2];
    const Transform3D pistol = skeleton->get_bone_global_pose(socket) * colt_mount_pose();
    const Transform3D hand_pose = skeleton->get_bone_global_pose(hand);
    const Quaternion held = Quaternion(pistol.basis.orthonormalized()) * colt_support_rotation;
    const Quaternion now(hand_pose.basis.orthonormalized());
    const Basis turned(now.slerp(held.normalized(), float(std::min(weight, 1.0))).normalized());
    skeleton->set_bone_global_pose(hand, Transform3D(turned, hand_pose.origin));
    // The palm is measured from a finger bone that moved with the hand, so the update must come
    // before support_palm is called.
    skeleton->force_update_all_bone_transforms();
    // fit_arm keeps the hand's rotation, so shifting the hand by the palm's gap brings the palm
    // itself to the support point when the weight is 1 and the arm can reach.
    fit_arm(arms[LEFT_ARM], arms[LEFT_ARM + 1], hand, (pistol.xform(COLT_SUPPORT) - support_palm()) * float(weight));
}

// Takes the midpoint between the left hand's bone and its finger bone as the palm.
Vector3 flanders_rifle_art::support_palm() const {
    return (skeleton->get_bone_global_pose(arms[LEFT_ARM + 2]).origin +
            skeleton->get_bone_global_pose(colt_left_finger).origin) *
           0.5f;
}

}  // namespace qrv::models
