/*
 * Holds the measured stances and fire samples as tables and turns them into animation keys. keys()
 * looks a clip up by id, takes its stance and sends each sample through pose(), which lays the
 * sample's shifts and angles over a copy of the stance. from_frame_space() then moves the points
 * and the two wrist targets to atlas space and leaves the conversion to Stances::frame. The tables
 * are constant and the functions keep no state between calls, so they may be called in any order.
 * seconds() and frame_number() read the same table, which keeps the shown art frame in step with
 * the keys.
 */
#include "game/rig/rifle.h"

#include <cmath>

#include "engine/core/log.h"
#include "game/rig/manual.h"
#include "game/rig/rig.h"
#include "game/rig/stances.h"

namespace qrv::rig {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;

constexpr std::array<Joint, 7> LEG_SHIFTED = {PELVIS, REAR_THIGH, REAR_SHIN, REAR_BOOT, THIGH, SHIN, BOOT};
constexpr std::array<Joint, 3> TORSO_SHIFTED = {SPINE, ARM, REAR_ARM};

// Covers every field of a sample, so a field added to Sample has to be added here too, or pose()
// would let its bad values through.
bool finite(const Rifle::Sample& s) {
    return s.muzzle.is_finite() && std::isfinite(s.barrel) && s.forearms.is_finite() && s.head.is_finite() &&
           s.torso.is_finite() && s.legs.is_finite() && s.near_wrist.is_finite() && s.far_wrist.is_finite();
}

}  // namespace

// Angles are in degrees. WEAPON and both forearms are left out of all three stances because pose()
// sets them from each sample.
const WorldStance Rifle::STANDING =
    WorldStance::of({{PELVIS, {57, 77}},
                     {SPINE, {55, 69}},
                     {HEAD, {58, 66}},
                     {ARM, {54, 66}},
                     {REAR_ARM, {62, 66}},
                     {REAR_THIGH, {54, 77}},
                     {REAR_SHIN, {50, 83}},
                     {REAR_BOOT, {47, 88}},
                     {THIGH, {62, 76}},
                     {SHIN, {63, 82}},
                     {BOOT, {63, 88}}},
                    {{REAR_THIGH, -11}, {REAR_SHIN, 14}, {THIGH, 67}, {SHIN, -4}});

const WorldStance Rifle::KNEELING = WorldStance::of({{PELVIS, {55, 82}},
                                                     {SPINE, {53, 76}},
                                                     {HEAD, {55, 71}},
                                                     {ARM, {51, 73}},
                                                     {REAR_ARM, {60, 72}},
                                                     {REAR_THIGH, {54, 83}},
                                                     {REAR_SHIN, {48, 87}},
                                                     {REAR_BOOT, {52, 88}},
                                                     {THIGH, {54, 82}},
                                                     {SHIN, {62, 85}},
                                                     {BOOT, {62, 89}}},
                                                    {{SPINE, 1}, {REAR_THIGH, -4}, {THIGH, -14}, {SHIN, -8}});

const WorldStance Rifle::PRONE = WorldStance::of({{PELVIS, {50, 87}},
                                                  {SPINE, {57, 81}},
                                                  {HEAD, {66, 87}},
                                                  {ARM, {59, 82}},
                                                  {REAR_ARM, {67, 84}},
                                                  {REAR_THIGH, {47, 87}},
                                                  {REAR_SHIN, {41, 88}},
                                                  {REAR_BOOT, {37, 88}},
                                                  {THIGH, {51, 87}},
                                                  {SHIN, {43, 88}},
                                                  {BOOT, {39, 89}}},
                                                 {{SPINE, 90},
                                                  {HEAD, 2},
                                                  {REAR_THIGH, 48},
                                                  {REAR_SHIN, 86},
                                                  {REAR_BOOT, -8},
                                                  {THIGH, 176},
                                                  {SHIN, 86},
                                                  {BOOT, -7}});

// muzzle, barrel, forearms (near, far), head, torso, legs, near wrist, far wrist
const std::array<Rifle::Sample, 4> Rifle::STANDING_FRAMES = {{
    {{94, 64}, 0, {-53, -20}, {0, 0}, {0, 0}, {0, 0}, {62, 67}, {73, 67}},
    {{91, 51}, -24, {-65, -33}, {-1, 0}, {0, -1}, {2, 0}, {63, 66}, {73, 61}},
    {{79, 58}, -38, {4, -40}, {0, 0}, {-2, 0}, {0, 0}, {51, 73}, {69, 69}},
    {{82, 69}, -17, {12, -14}, {0, 0}, {-2, 1}, {0, 0}, {50, 73}, {67, 75}},
}};

// The second and fourth samples are equal: the barrel goes from -17 to -38 and back through -17
// before the clip closes on its first sample.
const std::array<Rifle::Sample, 4> Rifle::KNEELING_FRAMES = {{
    {{94, 68}, 0, {-47, -20}, {0, 0}, {0, 0}, {0, 0}, {62, 72}, {74, 72}},
    {{79, 70}, -17, {0, -15}, {0, 0}, {-1, 1}, {0, 0}, {51, 81}, {66, 77}},
    {{76, 62}, -38, {10, -35}, {0, 0}, {-1, 1}, {0, 0}, {48, 77}, {66, 75}},
    {{79, 70}, -17, {0, -15}, {0, 0}, {-1, 1}, {0, 0}, {51, 81}, {66, 77}},
}};

const std::array<Rifle::Sample, 3> Rifle::PRONE_FRAMES = {{
    {{94, 86}, 0, {-4, 3}, {0, 0}, {0, 0}, {0, 0}, {63, 88}, {76, 90}},
    {{95, 86}, 0, {-14, -4}, {-1, -2}, {0, -1}, {1, 0}, {65, 86}, {78, 87}},
    {{93, 84}, 0, {-13, -8}, {0, -5}, {2, -3}, {2, -1}, {63, 86}, {75, 86}},
}};

// Each clip's frames is a view onto one of the arrays above, not a copy, so the frame count
// follows the array's size.
const std::array<Rifle::Clip, 3> Rifle::CLIPS = {{
    {"qrv_fire_standing", "assets/qrv/uk/rifle/uk_sold_stay_shoot.png", 160, Stance::STANDING,
     STANDING_FRAMES},
    {"qrv_fire_kneeling", "assets/qrv/uk/rifle/uk_sold_sit_shoot.png", 180, Stance::KNEELING,
     KNEELING_FRAMES},
    {"qrv_fire_prone", "assets/qrv/uk/rifle/uk_sold_lying_shoot.png", 180, Stance::PRONE, PRONE_FRAMES},
}};

// The result points into the static table, so callers may keep it and must not free it.
const Rifle::Clip* Rifle::find(std::string_view id) {
    for (const Clip& c : CLIPS)
        if (c.id == id) return &c;
    return nullptr;
}

const WorldStance& Rifle::stance(Stance s) {
    switch (s) {
        case Stance::KNEELING:
            return KNEELING;
        case Stance::PRONE:
            return PRONE;
        default:
            return STANDING;
    }
}

// The standing clip has 4 frames of 160 ms, which gives 0.64 s.
double Rifle::seconds(std::string_view id) {
    const Clip* c = find(id);
    return c ? double(c->ms) * double(c->frames.size()) / 1000.0 : 0.0;
}

// Unknown ids and non-finite times give frame 0, and negative times are clamped to it. In the
// standing clip 0.48 s gives 480.001 / 160, so frame 3, while 0.64 s is the clip's end and gives
// 0, matching the closing key.
int Rifle::frame_number(std::string_view id, double time) {
    const Clip* c = find(id);
    if (!c || !std::isfinite(time)) return 0;
    if (time + 0.000001 >= seconds(id)) return 0;
    // The extra 0.001 ms keeps a time that rounding left just under a frame boundary from showing
    // the previous frame; the end test above allows the same microsecond.
    double f = std::floor((time * 1000.0 + 0.001) / double(c->ms));
    return int(std::clamp(f, 0.0, double(c->frames.size() - 1)));
}

// A pure shift that puts ART_ORIGIN on the root's pivot. The standing muzzle (94, 64) therefore
// ends up (38, -26) from that pivot.
Vector2 Rifle::to_atlas(Vector2 p) {
    return p + Manual::PIVOTS[ROOT] - ART_ORIGIN;
}

// Angles are copied unchanged, since a shift does not turn anything. Joints without a point stay
// without one.
WorldStance Rifle::stance_to_atlas(const WorldStance& stance) {
    WorldStance atlas = stance;
    for (Joint j : ALL_JOINTS)
        if (stance.points.has(j)) atlas.points.set(j, to_atlas(stance.points[j]));
    return atlas;
}

// The wrists are passed as targets under the forearm joints, apart from the stance's own points,
// and need the same shift to atlas space.
ClipKey Rifle::from_frame_space(const PerJoint<Vector2>& rest, double time, const WorldStance& stance,
                                Vector2 near_wrist, Vector2 far_wrist) {
    JointMap<Vector2> wrists{{FOREARM, to_atlas(near_wrist)}, {REAR_FOREARM, to_atlas(far_wrist)}};
    return Stances::frame(rest, time, stance_to_atlas(stance), wrists);
}

// Works on a copy of the stance, so the shared tables stay as they are and samples do not build on
// one another.
ClipKey Rifle::pose(const PerJoint<Vector2>& rest, const WorldStance& stance, const Sample& sample,
                    double time) {
    if (!finite(sample) || !std::isfinite(time)) {
        log_warning("Rifle fire sample with a non-finite value: the rest pose stands in for it");
        // Only the time is filled in on this key, and a non-finite time becomes 0, so the caller
        // still gets one key per sample with a usable time.
        ClipKey rest_key;
        rest_key.time = std::isfinite(time) ? time : 0.0;
        return rest_key;
    }
    WorldStance s = stance;
    const Vector2 muzzle = Manual::rifle_anchor("muzzle");
    s.angles.set(WEAPON, sample.barrel);
    // The sample gives the muzzle, but the stance needs the weapon's pivot. Turning the
    // pivot-to-muzzle offset by the barrel angle and subtracting it puts the drawn muzzle exactly
    // on the measured point; at angle 0 this is a plain subtraction.
    s.points.set(WEAPON, sample.muzzle - muzzle.rotated(sample.barrel * DEG));
    // Points are absolute, so the torso shift does not carry the head along and the head has a
    // shift of its own. In the third standing sample the torso shift (-2, 0) takes SPINE from (55,
    // 69) to (53, 69) and leaves HEAD at (58, 66).
    if (s.points.has(HEAD)) s.points.set(HEAD, s.points[HEAD] + sample.head);
    for (Joint j : TORSO_SHIFTED)
        if (s.points.has(j)) s.points.set(j, s.points[j] + sample.torso);
    for (Joint j : LEG_SHIFTED)
        if (s.points.has(j)) s.points.set(j, s.points[j] + sample.legs);
    s.angles.set(FOREARM, sample.forearms.x);
    s.angles.set(REAR_FOREARM, sample.forearms.y);
    return from_frame_space(rest, time, s, sample.near_wrist, sample.far_wrist);
}

ClipKey Rifle::pose(const Rig& rig, const WorldStance& stance, const Sample& sample, double time) {
    return pose(rig.rest_offsets(), stance, sample, time);
}

// An unknown id gives an empty list. The standing clip gives five keys, at 0, 0.16, 0.32, 0.48 and
// 0.64 s; the last equals the first in pose, so a loop closes without a jump.
std::vector<ClipKey> Rifle::keys(const PerJoint<Vector2>& rest, std::string_view id) {
    std::vector<ClipKey> out;
    const Clip* c = find(id);
    if (!c) return out;
    const WorldStance& s = stance(c->stance);
    for (size_t i = 0; i < c->frames.size(); ++i)
        out.push_back(pose(rest, s, c->frames[i], double(i) * double(c->ms) / 1000.0));
    out.push_back(pose(rest, s, c->frames[0], seconds(id)));
    return out;
}

std::vector<ClipKey> Rifle::keys(const Rig& rig, std::string_view id) {
    return keys(rig.rest_offsets(), id);
}

}  // namespace qrv::rig
