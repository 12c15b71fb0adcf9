/*
 * Derives the drawn rifleman from the age of the last shot and a stride clock. The bind step must
 * succeed first, since configured gates the pose, shot and anchor paths. Each frame _process
 * advances the clocks and, when a pose is due, calls refresh_pose, which mounts the rifle, asks
 * choose_clip for a clip and hands it to present_rifle. A shot enters through the fighter's hook
 * into begin_shot and poses at once, so effect_anchor then projects the muzzle from the new
 * picture. When eligible turns false, _process resets the clocks and gives the fighter its own art
 * back.
 */
#include "game/models/port_sniper_art.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/node3d.h"
#include "engine/render3d/skeleton3d.h"
#include "game/combat/touch_aim.h"
#include "game/combat/runner.h"
#include "engine/render/sprite2d.h"
#include "game/rig/rig_art.h"

namespace qrv::models {

namespace {

// The shot age when no shot counts: it fails every age limit in choose_clip, and adding frame time
// leaves it unchanged.
constexpr double INF = std::numeric_limits<double>::infinity();

bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

template <size_t N>
Vector3 point_of(const std::array<std::pair<std::string_view, Vector3>, N>& table, std::string_view key) {
    for (const auto& [k, p] : table)
        if (k == key) return p;
    // An unknown key falls back to the first entry, the Enfield in both rifle tables, so the table
    // must not be empty.
    return table[0].second;
}

}  // namespace

port_sniper_art::port_sniper_art() : port_sniper_art("port_sniper_art") {}
port_sniper_art::port_sniper_art(std::string name) : live_soldier(std::move(name)) {}
port_sniper_art::~port_sniper_art() = default;

bool port_sniper_art::accepts(std::string_view weapon) {
    return std::find(RIFLES.begin(), RIFLES.end(), weapon) != RIFLES.end();
}

// The order of the tests is the priority: a fresh shot beats movement, movement beats the bolt
// cycle, and the bolt beats aiming. The shot age keeps running during a walk, so a fighter that
// stops 0.3 s after firing joins the bolt clip part way through.
port_sniper_art::ClipChoice port_sniper_art::choose_clip(double shot_age, bool moving_shot, bool moving, double speed,
                                                         double gait_time, bool directional, double aim_ahead) {
    if (shot_age < FIRE_TIME) {
        // The lead skips the start of the clip: a standing shot begins at 0.021 * 1.55 = 0.033 s
        // of clip time and has reached about 0.25 s when FIRE_TIME ends.
        if (moving_shot) return {"rifle_fire_move", (shot_age + FIRE_LEAD) * MOVING_FIRE_PACE, Aim::SHOT_TARGET};
        return {"rifle_fire", (shot_age + FIRE_LEAD) * FIRE_PACE, Aim::SHOT_TARGET};
    }
    if (moving) {
        // Both gaits wrap the same clock by their own cycle: a gait time of 1.2 s gives 0.2 s into
        // the walk but 0.133 s into the run.
        if (speed > RUN_SPEED) return {"rifle_run", std::fmod(gait_time, RUN_CYCLE), Aim::NONE};
        return {"rifle_walk", std::fmod(gait_time, WALK_CYCLE), Aim::NONE};
    }
    // Counted from the end of the fire clip, so the bolt clip starts at 0 and gets to 0.28 * 4.95
    // = 1.386 s by BOLT_END.
    if (shot_age < BOLT_END) return {"rifle_bolt", (shot_age - FIRE_TIME) * BOLT_PACE, Aim::SHOT_TARGET};
    if (directional) return {"rifle_ready", 0.0, Aim::NONE};
    if (aim_ahead > AIM_AHEAD) return {"rifle_aim", 0.0, Aim::AIM_POINT};
    return {"rifle_ready", 0.0, Aim::NONE};
}

double port_sniper_art::spine_pitch(Vector2 barrel, Vector2 wanted) {
    // The reach test also rejects targets behind the muzzle, where x is negative, and a
    // zero-length barrel has no angle to measure.
    if (!finite(barrel) || !finite(wanted) || wanted.x <= PITCH_REACH || barrel.length_squared() <= 0.0f) return 0.0;
    // With a level barrel, a target 100 ahead and 10 down gives about 0.1 and is used as it is;
    // 100 ahead and 1 down gives 0.01, inside the dead band, so 0; 10 ahead and 10 down gives
    // 0.785, cut to 0.24.
    const double pitch = std::clamp(double(barrel.angle_to(wanted)), -PITCH_LIMIT, PITCH_LIMIT);
    return std::abs(pitch) > PITCH_DEAD ? pitch : 0.0;
}

combat::Runner* port_sniper_art::runner() const { return ObjectDB::get_as<combat::Runner>(runner_id); }

void port_sniper_art::configure(combat::Runner* fighter, bool directional) {
    if (bind(fighter, directional)) refresh_pose(false);
}

bool port_sniper_art::has_clips(std::span<const std::string_view> clips) {
    for (std::string_view clip : clips) {
        if (animator->has_animation(clip)) continue;
        log_warning("Model soldier %s: the model has no clip \"%.*s\"", get_name().c_str(), int(clip.size()),
                    clip.data());
        return fail("a clip the art plays is missing");
    }
    return true;
}

bool port_sniper_art::bind(combat::Runner* fighter, bool directional) {
    // Cleared first, so a failed rebinding leaves the art inert instead of running on the earlier
    // setup.
    configured = false;
    if (!fighter) return fail("no fighter to follow");
    runner_id = fighter->get_instance_id();
    follow_movement_heading = directional;
    // Only the mirrored art inherits the fighter's art-node scale.
    double scale = PORT_BASE_ART_SCALE * PORT_SIZE_FACTOR;
    if (directional) scale *= double(combat::Runner::ART_SCALE);
    if (!setup(FRAME_SIZE, scale, PORT_STYLE, directional ? DIRECTIONAL_SIDE_PADDING : 0)) return false;
    if (!has_clips(clips())) return false;
    // Drawn in the game's look from the start, like every other model soldier in a battle; the
    // labs restyle it afterwards.
    set_style_controls(GAME_LOOK[0], GAME_LOOK[1], GAME_LOOK[2], GAME_LOOK[3], GAME_LOOK[4]);
    set_z_index(0);
    // Cancels the ground offset, so the model's ground point falls on the parent's origin.
    set_position(-ground_offset());
    aim_spine = skeleton->find_bone(PITCH_BONE);
    // The bone may be spelled with an underscore in place of the dot, so both names are tried.
    if (aim_spine < 0) aim_spine = skeleton->find_bone(PITCH_BONE_ALT);

    // The hooks hold the art by id: a freed art leaves the fighter its own points.
    const ObjectId self = get_instance_id();
    fighter->hooks.weapon_visual_anchor = [self](std::string_view id) -> std::optional<Vector2> {
        const auto* art = ObjectDB::get_as<port_sniper_art>(self);
        return art ? art->effect_anchor(id) : std::nullopt;
    };
    fighter->hooks.weapon_visual_shot_started = [self](Vector2 target, bool moving) {
        if (auto* art = ObjectDB::get_as<port_sniper_art>(self)) art->begin_shot(target, moving);
    };
    fighter->trace_from_visual_muzzle = directional;
    configured = true;
    return true;
}

std::span<const std::string_view> port_sniper_art::clips() const { return RIFLE_CLIPS; }

bool port_sniper_art::eligible() const {
    const combat::Runner* fighter = runner();
    // A negative throw_elapsed means no throw is under way; 0 already counts as one, hence the
    // strict comparison.
    return fighter && accepts(fighter->weapon.campaign_weapon) && fighter->held_prop.empty() && !fighter->vitals.downed() &&
           fighter->movement.stumble_left <= 0.0f && fighter->throws.throw_elapsed < 0.0;
}

void port_sniper_art::set_fighter_art_alpha(float alpha) {
    const combat::Runner* fighter = runner();
    if (!fighter) return;
    // A rifleman shows its flat sheets rather than its rig, so both stand unseen behind the model.
    for (CanvasItem* own : {static_cast<CanvasItem*>(fighter->rig_art), static_cast<CanvasItem*>(fighter->sprite)}) {
        if (!own) continue;
        // Only the alpha changes, so a colour tint set on the fighter's art survives being hidden
        // and shown again.
        Color tint = own->get_self_modulate();
        if (tint.a == alpha) continue;
        tint.a = alpha;
        own->set_self_modulate(tint);
    }
}

void port_sniper_art::show_style(bool enabled) {
    // A request to show is refused until the model is ready and bound, which keeps the fighter's
    // own art from vanishing with nothing in its place.
    enabled = enabled && is_ready() && configured;
    if (is_visible() != enabled) set_visible(enabled);
    // Applied on every call, even when visibility did not change, so a rig or sprite the fighter
    // has gained since is covered too.
    if (configured) set_fighter_art_alpha(enabled ? 0.0f : 1.0f);
}

bool port_sniper_art::update_heading(Vector2 direction) {
    if (!actor || !finite(direction) || direction.length() < 1.0f) return false;
    // The yaw is compared after the turn, so a direction that leads to the same yaw reports no
    // change and forces no new pose.
    const float before = actor->get_rotation().y;
    face_screen_direction(direction);
    return actor->get_rotation().y != before;
}

void port_sniper_art::begin_shot(Vector2 target, bool moving) {
    if (!configured || !finite(target) || !eligible()) return;
    combat::Runner* fighter = runner();
    // Must be set before refresh_pose below: an age of 0 selects the fire clip, and the moving
    // flag stored here, not the current speed, decides which of the two.
    shot_age = 0.0;
    shot_target = target;
    moving_shot = moving;
    // The fighter turns to its target in the step it fires, before its art node follows; the
    // muzzle it asks for next must already be on the new side.
    if (!follow_movement_heading && fighter->art) {
        const Vector2 s = fighter->art->get_scale();
        // Flips the sign of x and keeps its size: a scale of -1.2 with the fighter facing right
        // becomes 1.2. A facing of 0 counts as right.
        if ((s.x < 0.0f) != (fighter->movement.facing < 0.0f)) fighter->art->set_scale({-s.x, s.y});
    }
    // For a fighter at (100, 200) the chest is at (100, 162), so a target at (300, 162) gives the
    // level heading (200, 0).
    if (follow_movement_heading)
        (void)update_heading(target - (fighter->get_global_position() - Vector2{0.0f, CHEST_HEIGHT}));
    refresh_pose(moving, double(fighter_motion().length()));
}

void port_sniper_art::mount_rifle(std::string_view weapon) {
    // The prop name drops the sight, because the muzzle and ejection tables are keyed by prop
    // alone: "mauser_scoped" mounts "mauser" with the scope on.
    mounted_weapon = weapon.starts_with("mauser") ? "mauser" : "enfield";
    const bool scoped = weapon.ends_with("_scoped");
    std::string key = mounted_weapon + (scoped ? "_scoped" : "");
    // Runs at every pose, so the sight is set again only when the prop or the scope differs from
    // the last one.
    if (key == scope_key_) return;
    scope_key_ = std::move(key);
    set_scope(mounted_weapon, scoped);
}

void port_sniper_art::present_rifle(std::string_view clip, double time, std::optional<Vector2> target) {
    combat::Runner* fighter = runner();
    if (follow_movement_heading || !target || !finite(*target) || !fighter) {
        // An unaimed pose replaces the aimed one, so the stored key no longer describes the
        // picture and must not suppress the next aimed pose.
        aimed_ = false;
        present(clip, time, mounted_weapon);
        return;
    }
    const Node2D* space = fighter->art ? fighter->art : fighter;
    // Going through the inverse of the mirrored transform puts "in front of the fighter" at
    // positive x whichever way it faces, which spine_pitch relies on.
    const Transform2D to_art = space->get_global_transform().affine_inverse();
    const Vector2 aim = to_art.xform(*target);
    // Holds what the aimed pose is built from here. The time is quantized, so frames that fall on
    // the same animation step compare equal, while a moved aim point forces a new pose.
    auto key = std::tuple{std::string(clip), quantized_time(time, animation_fps), mounted_weapon,
                          double(actor ? actor->get_rotation().y : 0.0f), aim, aim_spine};
    if (aimed_ && key == last_aimed_) return;
    // Posed without pitch first: the barrel is measured from the drawn pose, and measuring an
    // already pitched one would feed the last correction into the next.
    present(clip, time, mounted_weapon);
    const Vector3 tip = point_of(RIFLE_MUZZLES, mounted_weapon);
    const Vector2 muzzle = to_art.xform(project_weapon_point(mounted_weapon, tip));
    // The barrel runs along the prop's z axis, so the breech is the tip moved back along z; the
    // two projected points give the barrel's drawn direction.
    const Vector2 breech = to_art.xform(project_weapon_point(mounted_weapon, tip - Vector3{0, 0, BREECH_BACK}));
    const double pitch = spine_pitch(muzzle - breech, aim - muzzle);
    // With no pitch due, the pose presented above is already final and a second one would be
    // wasted.
    if (pitch != 0.0) present(clip, time, mounted_weapon, pitch);
    last_aimed_ = std::move(key);
    aimed_ = true;
}

void port_sniper_art::refresh_pose(bool moving, double speed) {
    if (!configured || !is_ready()) return;
    combat::Runner* fighter = runner();
    if (!fighter) return;
    show_style(true);
    mount_rifle(fighter->weapon.campaign_weapon);
    // Stays 0 in directional mode or for a non-finite aim point, which is below AIM_AHEAD and so
    // never selects the aim clip.
    double ahead = 0.0;
    Vector2 aim_point;
    if (!follow_movement_heading) {
        aim_point = combat::TouchAim::world_aim(*fighter);
        const Node2D* space = fighter->art ? fighter->art : fighter;
        if (finite(aim_point)) ahead = space->get_global_transform().affine_inverse().xform(aim_point).x;
    }
    const ClipChoice choice =
        choose_clip(shot_age, moving_shot, moving, speed, gait_time, follow_movement_heading, ahead);
    std::optional<Vector2> target;
    if (choice.aim == Aim::SHOT_TARGET) target = shot_target;
    if (choice.aim == Aim::AIM_POINT) target = aim_point;
    present_rifle(choice.clip, choice.time, target);
}

std::optional<Vector2> port_sniper_art::effect_anchor(std::string_view id) const {
    // The anchor is read from the picture, so it is refused while the art is hidden or before a
    // rifle has been mounted.
    if (!configured || !is_ready() || !is_visible() || mounted_weapon.empty() || !eligible()) return std::nullopt;
    const Vector3 point =
        id == "muzzle" ? point_of(RIFLE_MUZZLES, mounted_weapon) : point_of(EJECTION_POINTS, mounted_weapon);
    const Vector2 at = project_weapon_point(mounted_weapon, point);
    if (!finite(at)) return std::nullopt;
    return at;
}

Vector2 port_sniper_art::fighter_motion() const {
    const combat::Runner* fighter = runner();
    // A fighter whose physics step is off may still hold an old velocity; reading it as zero stops
    // the stride.
    if (!fighter || !fighter->is_physics_processing()) return {};
    const Vector2 v = fighter->get_real_velocity();
    return finite(v) ? v : Vector2{};
}

double port_sniper_art::run_pace(const combat::Runner& fighter) {
    return fighter.movement.run_speed > 0.0f ? double(fighter.movement.run_speed) : RUN_SPEED;
}

double port_sniper_art::pose_step() const {
    if (animation_fps > 0) return 1.0 / double(animation_fps);
    return pose_interval;
}

void port_sniper_art::_process(double delta) {
    if (!configured || !is_ready() || !std::isfinite(delta) || delta < 0.0) return;
    combat::Runner* fighter = runner();
    if (!fighter) return;
    if (!eligible()) {
        show_style(false);
        // Forgets the shot, so a fighter that becomes eligible again does not resume an old fire
        // or bolt clip.
        shot_age = INF;
        pose_clock = 0.0;
        gait_time = 0.0;
        return;
    }
    const Vector2 motion = fighter_motion();
    const double speed = double(motion.length());
    const bool moving = is_moving(speed);
    bool turned = false;
    if (moving) {
        const double run = run_pace(*fighter);
        // The run stride scales with real speed: at 120 with a run speed of 150 it advances at 0.8
        // of real time. Walking always advances at 1. Standing leaves the clock where it is.
        gait_time += delta * (speed > RUN_SPEED ? speed / run : 1.0);
        // While the fire clip shows, the model keeps facing its shot target. The test adds delta
        // because shot_age is advanced only below, and the pose drawn this frame uses the new age.
        if (follow_movement_heading && shot_age + delta >= FIRE_TIME) turned = update_heading(motion);
    }
    shot_age += delta;
    pose_clock += delta;
    const double interval = pose_step();
    if (turned || !is_visible() || animation_fps == 0 || pose_clock >= interval) {
        // Keeps the remainder, so the pose rate does not drift: with an interval of 0.0667 s, a
        // clock of 0.07 restarts at 0.0033. A pose forced early by a turn leaves the clock as it
        // is.
        if (interval > 0.0) pose_clock = std::fmod(pose_clock, interval);
        refresh_pose(moving, speed);
    }
}

void port_sniper_art::_exit_tree() {
    // The fighter's own art shows again once this art leaves it.
    if (configured) set_fighter_art_alpha(1.0f);
    live_soldier::_exit_tree();
}

bool port_sniper_art::set_property(std::string_view name, const Variant& value) {
    const bool timing = name == "pose_interval" || name == "gait_time" || name == "shot_age";
    if (!timing) return live_soldier::set_property(name, value);
    if (!value.is_number()) return false;
    const double v = value.as_float();
    if (name == "pose_interval") {
        if (!std::isfinite(v) || v <= 0.0) return false;
        pose_interval = v;
    } else if (name == "gait_time") {
        // An infinite gait time would turn into NaN in the fmod of choose_clip.
        if (!std::isfinite(v)) return false;
        gait_time = v;
    } else {
        // +∞ means no shot yet.
        if (std::isnan(v)) return false;
        shot_age = v;
    }
    return true;
}

Variant port_sniper_art::get_property(std::string_view name) const {
    if (name == "pose_interval") return pose_interval;
    if (name == "gait_time") return gait_time;
    if (name == "shot_age") return shot_age;
    return live_soldier::get_property(name);
}

}  // namespace qrv::models
