/*
 * Converts stances, whose points and angles are given in atlas space, into clip keys that hold
 * each joint's turn and offset relative to its parent. frame first lets place_grip work out both
 * elbows and upper arm turns from the hand targets, then walks the joints from parent to child and
 * expresses each one in its parent's space. blend mixes two stances before that conversion, so the
 * arms of a mixed stance are solved again when it is passed to frame.
 */
#include "game/rig/stances.h"

#include <cmath>

#include "engine/core/transform2d.h"
#include "game/rig/manual.h"
#include "game/rig/rig.h"

namespace qrv::rig {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;

}  // namespace

// The forearms have angles but no points, and the upper arms points but no angles: place_grip
// fills in the missing halves. The pelvis and legs are not placed at all, so frame leaves them at
// their rest offsets.
const WorldStance Stances::AIM = WorldStance::of(
    {{SPINE, {21, 154}}, {HEAD, {26, 153}}, {ARM, {19, 152}}, {REAR_ARM, {27, 152}}, {WEAPON, {24, 154}}},
    {{SPINE, 2}, {HEAD, 1}, {FOREARM, -22}, {REAR_FOREARM, -21}, {WEAPON, -2}});

// Unlike the standing aim this places the pelvis and both legs, so a blend that starts here and
// goes to AIM keeps the kneeling legs at any weight.
const WorldStance Stances::KNEEL = WorldStance::of({{PELVIS, {24, 172}},
                                                    {SPINE, {24, 161}},
                                                    {HEAD, {29, 160}},
                                                    {ARM, {22, 160}},
                                                    {REAR_ARM, {30, 160}},
                                                    {WEAPON, {28, 162}},
                                                    {REAR_THIGH, {22, 172}},
                                                    {REAR_SHIN, {19, 178}},
                                                    {REAR_BOOT, {13, 178}},
                                                    {THIGH, {27, 172}},
                                                    {SHIN, {33, 173}},
                                                    {BOOT, {34, 178}}},
                                                   {{PELVIS, 5},
                                                    {SPINE, 8},
                                                    {HEAD, 2},
                                                    {FOREARM, -21},
                                                    {REAR_FOREARM, -21},
                                                    {WEAPON, -2},
                                                    {REAR_THIGH, 6},
                                                    {REAR_SHIN, 66},
                                                    {REAR_BOOT, -6},
                                                    {THIGH, -16},
                                                    {SHIN, -9},
                                                    {BOOT, 0}});

const WorldStance Stances::PRONE = WorldStance::of({{PELVIS, {13, 176}},
                                                    {SPINE, {24, 171}},
                                                    {HEAD, {32, 171}},
                                                    {ARM, {24, 172}},
                                                    {REAR_ARM, {31, 172}},
                                                    {WEAPON, {33, 173}},
                                                    {REAR_THIGH, {13, 175}},
                                                    {REAR_SHIN, {7, 175}},
                                                    {REAR_BOOT, {2, 174}},
                                                    {THIGH, {15, 177}},
                                                    {SHIN, {8, 176}},
                                                    {BOOT, {3, 174}}},
                                                   {{PELVIS, 70},
                                                    {SPINE, 78},
                                                    {HEAD, 7},
                                                    {FOREARM, -16},
                                                    {REAR_FOREARM, -17},
                                                    {WEAPON, -1},
                                                    {REAR_THIGH, 41},
                                                    {REAR_SHIN, 73},
                                                    {REAR_BOOT, 55},
                                                    {THIGH, 155},
                                                    {SHIN, 77},
                                                    {BOOT, 66}});

// fmod leaves a value strictly between -360 and 360, so one added or subtracted turn is enough:
// 190 becomes -170, and -180 becomes 180. A non-finite angle gives 0.
float Stances::wrap_half_open_up(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    float r = std::fmod(degrees, 360.0f);
    if (r <= -180.0f) r += 360.0f;
    if (r > 180.0f) r -= 360.0f;
    return r;
}

// Differs from wrap_half_open_up only at the half turn: 180 becomes -180 here.
float Stances::wrap_half_open_down(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    float r = std::fmod(degrees, 360.0f);
    if (r < -180.0f) r += 360.0f;
    if (r >= 180.0f) r -= 360.0f;
    return r;
}

void Stances::place_grip(JointMap<Vector2>& points, JointMap<float>& angles, Joint arm, Joint forearm,
                         Vector2 hand_target, Vector2 wrist) {
    float forearm_angle = angles.value_or(forearm, 0.0f);
    // The hand sits at the elbow plus the turned wrist point, so the elbow is found by subtracting
    // it. With the wrist (7, 4), a forearm angle of 0 and a target of (40, 160), the elbow is (33,
    // 156).
    Vector2 elbow = hand_target - wrist.rotated(forearm_angle * DEG);
    points.set(forearm, elbow);
    if (!points.has(arm)) return;  // no shoulder to turn from: the upper arm keeps its parent's turn
    Vector2 rest_direction = Manual::PIVOTS[forearm] - Manual::PIVOTS[arm];
    // The atlas draws the upper arm along its own rest direction, so the turn is the angle from
    // that direction to the one toward the new elbow.
    float turn = ((elbow - points[arm]).angle() - rest_direction.angle()) / DEG;
    angles.set(arm, wrap_half_open_down(turn));
}

ClipKey Stances::frame(const PerJoint<Vector2>& rest, double time, const WorldStance& stance,
                       const JointMap<Vector2>& wrists) {
    // Working copies: place_grip writes into them, and the stance passed in may be one of the
    // shared constants.
    JointMap<Vector2> points = stance.points;
    JointMap<float> angles = stance.angles;
    Transform2D weapon(angles.value_or(WEAPON, 0.0f) * DEG, points.value_or(WEAPON, Vector2()));
    Vector2 near_target = wrists.has(FOREARM) ? wrists[FOREARM] : weapon.xform(Manual::rifle_anchor("grip"));
    Vector2 far_target =
        wrists.has(REAR_FOREARM) ? wrists[REAR_FOREARM] : weapon.xform(Manual::rifle_anchor("support"));
    // Both arms must be solved before the joint loop, which reads the elbow points and arm angles
    // set here.
    place_grip(points, angles, ARM, FOREARM, near_target, TRIGGER_WRIST);
    place_grip(points, angles, REAR_ARM, REAR_FOREARM, far_target, SUPPORT_WRIST);

    // Moves atlas points into the rig's frame, so that the root's pivot falls on ORIGIN.
    const Vector2 to_frame = ORIGIN - Manual::PIVOTS[ROOT];
    ClipKey key;
    key.time = time;
    key.offsets.emplace();
    PerJoint<Transform2D> world;
    // A parent must come before its children in this order, because its world transform is read
    // while theirs is being built.
    for (Joint j : ALL_JOINTS) {
        std::optional<Joint> parent = PARENTS[j];
        Transform2D p = parent ? world[*parent] : Transform2D::translation(ORIGIN);
        if (points.has(j)) {
            world[j] = Transform2D(angles.value_or(j, 0.0f) * DEG, points[j] + to_frame);
            // Removing the parent's transform leaves the joint's own part: a joint at 78 degrees
            // under a parent at 70 is stored as 8.
            Transform2D local = p.affine_inverse() * world[j];
            key.angles.set(j, wrap_half_open_up(local.get_rotation() / DEG));
            key.offsets->set(j, local.origin - rest[j]);
        } else {
            // A joint without a point rides rigidly on its parent. An angle given for it is not
            // read, and its key holds zero turn and zero offset.
            world[j] = p * Transform2D::translation(rest[j]);
            key.angles.set(j, 0.0f);
            key.offsets->set(j, Vector2());
        }
    }
    return key;
}

ClipKey Stances::frame(const Rig& rig, double time, const WorldStance& stance,
                       const JointMap<Vector2>& wrists) {
    return frame(rig.rest_offsets(), time, stance, wrists);
}

WorldStance Stances::blend(const WorldStance& from, const WorldStance& to, float weight) {
    // Starting from a copy of the first stance means a joint found only in the second is left out.
    WorldStance out = from;
    for (Joint j : ALL_JOINTS) {
        if (from.points.has(j) && to.points.has(j))
            out.points.set(j, from.points[j].lerp(to.points[j], weight));
        if (from.angles.has(j) && to.angles.has(j)) {
            float a = from.angles[j];
            // The difference is wrapped, not the result: from 170 to -170 it is -340, wrapped to
            // 20, so a weight of 0.75 gives 185. frame brings such an angle back into range when
            // it wraps the local turn.
            out.angles.set(j, a + wrap_half_open_down(to.angles[j] - a) * weight);
        }
    }
    return out;
}

}  // namespace qrv::rig
