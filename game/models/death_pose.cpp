/*
 * Bends a sampled standing pose into a fall, working directly on the soldier's skeleton. The
 * constructor looks up the bones once and gives some of them a contact radius; pose_death then
 * turns the hips, chest, neck and head in that order, solves legs and arms towards their targets,
 * and lifts the actor last, when the lowest point is final. The skeleton is the shared state: each
 * write forces a transform update so that the next read sees it. Turns and the lift are added to
 * what is already there, so each call needs a freshly sampled pose and the actor back at its
 * unlifted position.
 */
#include "game/models/death_pose.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "engine/core/basis.h"
#include "engine/core/log.h"
#include "engine/render3d/node3d.h"
#include "engine/render3d/skeleton3d.h"
#include "game/models/live_soldier.h"

namespace qrv::models {

namespace {

using V = Vector3;
constexpr double DEG = std::numbers::pi / 180.0;

// Eases from 0 at a to 1 at b with zero slope at both ends, and holds those values outside. The
// edges must differ, since b - a is a divisor. For edges 0.13 and 0.45, x = 0.29 gives t = 0.5 and
// a result of 0.5.
double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

V lerp(V a, V b, double t) { return a + (b - a) * float(t); }

// Ry(y) · Rx(x) · Rz(z) of an angle triple in degrees.
Basis turn(V degrees) { return Basis::from_euler(degrees * float(DEG), EulerOrder::YXZ); }

// The shortest rotation taking direction a to direction b (both normalised).
Basis shortest_arc(V a, V b) {
    // For unit vectors the cross product's length is the sine of the angle and the dot product its
    // cosine, so atan2 stays accurate near 0 and 180 degrees, where acos would lose precision.
    const V axis = a.cross(b);
    const float s = axis.length(), c = a.dot(b);
    // Parallel vectors leave no usable axis: the same direction needs no turn, and opposite ones
    // get a half turn about an axis at right angles to a.
    if (s < 1e-7f) {
        if (c > 0) return Basis();
        // The helper axis is chosen away from a, otherwise their cross product could be nearly
        // zero and not normalise.
        V other = std::abs(a.x) < 0.9f ? V{1, 0, 0} : V{0, 1, 0};
        return Basis(a.cross(other).normalized(), float(std::numbers::pi));
    }
    return Basis(axis / s, std::atan2(s, c));
}

}  // namespace

// Offsets added to the sampled pelvis position, in model space, at phases 0, 1/6, 2/6 and so on to
// 1. The first key is zero in each variant, so phase 0 leaves the hips where they were. Variant 0
// falls towards negative z, variant 1 towards positive z and variant 2 towards positive x.
const std::array<DeathPose::Keys, DeathPose::VARIANTS> DeathPose::HIP_TRAVEL = {{
    {V{0, 0, 0}, {0.01f, -0.1f, -0.06f}, {0.01f, -0.27f, -0.2f}, {0.02f, -0.48f, -0.39f}, {0.02f, -0.67f, -0.53f},
     {0.03f, -0.72f, -0.64f}, {0.03f, -0.76f, -0.66f}},
    {V{0, 0, 0}, {0.02f, -0.13f, 0.07f}, {0.05f, -0.33f, 0.16f}, {0.04f, -0.46f, 0.24f}, {0, -0.61f, 0.36f},
     {0, -0.71f, 0.53f}, {0, -0.75f, 0.57f}},
    {V{0, 0, 0}, {0.08f, -0.1f, 0.01f}, {0.19f, -0.26f, 0.06f}, {0.29f, -0.49f, 0.09f}, {0.4f, -0.62f, 0.13f},
     {0.49f, -0.7f, 0.16f}, {0.54f, -0.75f, 0.16f}},
}};

// Degrees in the order turn() takes them. Variants 0 and 1 tip mainly about x, to -96 and 94,
// while variant 2 rolls about z to -94. The x and z curves also steer the pitch and roll of the
// feet.
const std::array<DeathPose::Keys, DeathPose::VARIANTS> DeathPose::HIP_ANGLES = {{
    {V{0, 0, 0}, {5, -1, 4}, {-10, -6, 7}, {-33, -5, 6}, {-68, 2, 1}, {-88, 5, -3}, {-96, 5, -4}},
    {V{0, 0, 0}, {7, -3, 8}, {15, -5, 11}, {25, -4, 7}, {61, -5, 2}, {88, -7, 1}, {94, -7, 1}},
    {V{0, 0, 0}, {3, 2, -4}, {7, 6, -14}, {9, 3, -41}, {5, -4, -70}, {4, -5, -86}, {3, -5, -94}},
}};

// Extra turn of the spine in degrees, applied after the hips have turned and therefore on top of
// their tilt.
const std::array<DeathPose::Keys, DeathPose::VARIANTS> DeathPose::CHEST_ANGLES = {{
    {V{0, 0, 0}, {-18, -4, -3}, {25, 6, -8}, {28, 9, -9}, {9, 2, -5}, {-4, -1, 1}, {-9, -1, 1}},
    {V{0, 0, 0}, {18, 4, 0}, {34, 12, -5}, {34, 6, -2}, {20, 3, 1}, {7, 1, 3}, {1, 1, 3}},
    {V{0, 0, 0}, {-4, 3, 17}, {10, 17, 22}, {19, 15, 9}, {16, 5, -16}, {7, 0, -5}, {4, 0, -2}},
}};

// Absolute ankle positions in model space, left then right, not offsets from the sampled pose.
const std::array<std::array<Vector3, 2>, DeathPose::VARIANTS> DeathPose::ANKLE_SETTLE = {{
    {V{0.2f, 0.11f, 0.03f}, V{-0.22f, 0.1f, 0.15f}},
    {V{0.2f, 0.1f, -0.15f}, V{-0.15f, 0.1f, -0.22f}},
    {V{-0.06f, 0.1f, 0.41f}, V{-0.13f, 0.13f, -0.05f}},
}};

// Where the wrists meet the ground, left then right; from phase 0.76 these places blend into
// WRIST_REST.
const std::array<std::array<Vector3, 2>, DeathPose::VARIANTS> DeathPose::WRIST_CONTACT = {{
    {V{0.44f, 0.21f, -0.79f}, V{-0.44f, 0.13f, -0.75f}},
    {V{0.37f, 0.09f, 0.75f}, V{-0.33f, 0.15f, 1.02f}},
    {V{0.57f, 0.07f, 0.47f}, V{0.63f, 0.28f, 0.22f}},
}};

const std::array<std::array<Vector3, 2>, DeathPose::VARIANTS> DeathPose::WRIST_REST = {{
    {V{0.4f, 0.1f, -0.75f}, V{-0.37f, 0.07f, -0.68f}},
    {V{0.41f, 0.06f, 0.79f}, V{-0.44f, 0.06f, 0.98f}},
    {V{0.64f, 0.06f, 0.53f}, V{0.63f, 0.12f, 0.36f}},
}};

// An early return, or a missing bone, leaves ready_ false, and pose_death then does nothing.
DeathPose::DeathPose(live_soldier& art) : art_(art) {
    Skeleton3D* s = art.skeleton;
    if (!s || !art.actor) {
        log_warning("Death fall: the soldier is not set up; it will not fall");
        return;
    }
    bool found = true;
    // Logs a missing bone and carries on, so one run names all the missing bones instead of just
    // the first.
    auto bone = [&](const std::string& name) {
        const int b = s->find_bone(name);
        if (b < 0) {
            log_warning("Death fall: the skeleton has no bone \"%s\"; the soldier will not fall", name.c_str());
            found = false;
        }
        return b;
    };
    pelvis = bone("ValveBiped.Bip01_Pelvis");
    spine = bone("ValveBiped.Bip01_Spine1");
    neck = bone("ValveBiped.Bip01_Neck1");
    head = bone("ValveBiped.Bip01_Head1");
    for (int i = 0; i < 2; ++i) {
        const std::string prefix = std::string("ValveBiped.Bip01_") + (i == 0 ? "L" : "R") + "_";
        arms[size_t(i)] = {bone(prefix + "UpperArm"), bone(prefix + "Forearm"), bone(prefix + "Hand")};
        legs[size_t(i)] = {bone(prefix + "Thigh"), bone(prefix + "Calf"), bone(prefix + "Foot")};
        // Radii of spheres centred on the bone origins, read by lowest_contact. The toes are
        // looked up only for this purpose, yet a missing toe still stops the fall.
        contacts[arms[size_t(i)].upper] = 0.12;
        contacts[arms[size_t(i)].end] = 0.035;
        contacts[legs[size_t(i)].middle] = 0.07;
        contacts[bone(prefix + "Toe0")] = 0.045;
    }
    contacts[pelvis] = 0.15;
    contacts[head] = 0.11;
    ready_ = found;
}

// Seven keys make six segments. Phase 0.25 gives at = 1.5, which is halfway between keys 1 and 2.
Vector3 DeathPose::fall_key(const Keys& k, double phase) {
    const double at = std::clamp(phase, 0.0, 1.0) * 6.0;
    // Capping the segment at 5 makes phase 1 the end of the last segment (t = 1, exactly key 6)
    // rather than a read past the array.
    const int i = std::min(int(std::floor(at)), 5);
    const float t = float(at - i);
    const V p1 = k[size_t(i)], p2 = k[size_t(i + 1)];
    // At either end the missing neighbour is replaced by the end key itself.
    const V p0 = k[size_t(std::max(0, i - 1))], p3 = k[size_t(std::min(6, i + 2))];
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * (t * t) +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * (t * t * t)) *
           0.5f;
}

// Going through the actor's inverse cancels its position and heading, so the keyed tables hold
// wherever the soldier stands.
Transform3D DeathPose::model_pose(int bone) const {
    const Transform3D to_model = art_.actor->get_global_transform().affine_inverse() * art_.skeleton->get_global_transform();
    return to_model * art_.skeleton->get_bone_global_pose(bone);
}

void DeathPose::set_model_pose(int bone, const Transform3D& pose) {
    const Transform3D to_model = art_.actor->get_global_transform().affine_inverse() * art_.skeleton->get_global_transform();
    art_.skeleton->set_bone_global_pose(bone, to_model.affine_inverse() * pose);
    // Without this update, later model_pose reads of the bones further down the chain could return
    // places from before the write.
    art_.skeleton->force_update_all_bone_transforms();
}

void DeathPose::solve_limb(int upper, int middle, int end, Vector3 target, Vector3 pole, double pole_weight) {
    if (!target.is_finite() || !pole.is_finite() || !std::isfinite(pole_weight)) return;
    const V u = model_pose(upper).origin, m = model_pose(middle).origin, e = model_pose(end).origin;
    const float l1 = (m - u).length(), l2 = (e - m).length();
    const V reach = target - u;
    const float reach_length = reach.length();
    // A bone too short to bend, or a target on the shoulder itself, has no defined solution.
    if (l1 < 0.001f || l2 < 0.001f || reach_length < 1e-6f) return;
    const V axis = reach / reach_length;
    // The millimetre at each end keeps the limb from going quite straight or folding flat. A
    // target out of range is approached along the same line, not reached.
    const float low = std::abs(l1 - l2) + 0.001f, high = l1 + l2 - 0.001f;
    const float distance = low <= high ? std::clamp(reach_length, low, high) : high;
    const float along = (l1 * l1 - l2 * l2 + distance * distance) / (2.0f * distance);
    const float bend = std::sqrt(std::max(0.0f, l1 * l1 - along * along));
    const float pole_length = pole.length();
    const V pole_dir = pole_length > 1e-6f ? pole / pole_length : (m - u) / l1;
    // Weight 0 keeps the way the limb already bends and 1 follows the pole; the part along the
    // reach is then removed so that only a sideways direction remains.
    const V bend_dir = lerp((m - u) / l1, pole_dir, pole_weight);
    V outward = bend_dir - axis * bend_dir.dot(axis);
    if (outward.length() < 1e-6f) {
        // Bend direction along the reach: any side will do, but a fixed one keeps peers equal.
        outward = axis.cross(std::abs(axis.x) < 0.9f ? V{1, 0, 0} : V{0, 1, 0});
    }
    outward = outward.normalized();
    const V joint = u + axis * along + outward * bend;
    const V tip = u + axis * distance;

    Transform3D upper_pose = model_pose(upper);
    upper_pose.basis = shortest_arc((m - u) / l1, (joint - u).normalized()) * upper_pose.basis;
    set_model_pose(upper, upper_pose);
    Transform3D middle_pose = model_pose(middle);
    // Read again because turning the upper bone has carried the joint and the end bone along.
    const V m2 = middle_pose.origin, e2 = model_pose(end).origin;
    if ((e2 - m2).length() < 1e-6f || (tip - m2).length() < 1e-6f) return;
    middle_pose.basis = shortest_arc((e2 - m2).normalized(), (tip - m2).normalized()) * middle_pose.basis;
    set_model_pose(middle, middle_pose);
}

double DeathPose::lowest_contact() const {
    // Stays infinite when there are no contacts, which the caller reads as nothing below ground.
    double lowest = std::numeric_limits<double>::infinity();
    const Transform3D skeleton_global = art_.skeleton->get_global_transform();
    for (const auto& [bone, radius] : contacts) {
        const V world = skeleton_global.xform(art_.skeleton->get_bone_global_pose(bone).origin);
        lowest = std::min(lowest, double(world.y) - radius);
    }
    return lowest;
}

void DeathPose::pose_death(int variant, double phase) {
    if (!ready_) return;
    if (variant < 0 || variant >= VARIANTS || !std::isfinite(phase)) {
        log_warning("Death fall: variant %d or phase is out of range", variant);
        return;
    }
    phase = std::clamp(phase, 0.0, 1.0);
    const auto s = [phase](double a, double b) { return smoothstep(a, b, phase); };
    const size_t v = size_t(variant);

    std::array<Transform3D, 2> ankles;
    std::array<V, 2> wrists;
    // Taken before the hips move, so the feet start from where they stood and the hands from where
    // they were, instead of being dragged along by the pelvis.
    for (size_t i = 0; i < 2; ++i) {
        ankles[i] = model_pose(legs[i].end);
        wrists[i] = model_pose(arms[i].end).origin;
    }

    const V hip_angles = fall_key(HIP_ANGLES[v], phase);
    Transform3D hips = model_pose(pelvis);
    hips.origin += fall_key(HIP_TRAVEL[v], phase);
    hips.basis = turn(hip_angles) * hips.basis;
    set_model_pose(pelvis, hips);

    auto turn_bone = [&](int bone, V degrees) {
        Transform3D pose = model_pose(bone);
        pose.basis = turn(degrees) * pose.basis;
        set_model_pose(bone, pose);
    };
    turn_bone(spine, fall_key(CHEST_ANGLES[v], phase));

    // The nod is complete from phase 0.45 to 0.62 and gone by 0.92; the recoil peaks between 0.12
    // and 0.16 and is gone by 0.36.
    const double nod = s(0.13, 0.45) * (1.0 - s(0.62, 0.92));
    const double recoil = s(0.0, 0.12) * (1.0 - s(0.16, 0.36));
    const double settle = s(0.76, 1.0);
    const double release_neck = (variant == 0 ? 17.0 : -12.0) * settle;
    turn_bone(neck, V{float((variant == 0 ? 21.0 : 30.0) * nod - 12.0 * recoil + release_neck),
                      float(variant == 2 ? -16.0 * nod : 8.0 * recoil), float(variant == 2 ? -12.0 * nod : 0.0)});
    turn_bone(head, V{float(-8.0 * nod - 8.0 * recoil), 0.0f, float(8.0 * nod)});

    for (size_t i = 0; i < 2; ++i) {
        const double sign = i == 0 ? 1.0 : -1.0;
        // The feet let go at different times: in variant 1 the left at 0.17 and the right at 0.40,
        // in the others the right at 0.25 and the left at 0.47.
        const double start = variant == 1 ? 0.17 + 0.23 * double(i) : 0.25 + 0.22 * (1.0 - double(i));
        const double release = s(start, 0.84);
        V ankle = lerp(ankles[i].origin, ANKLE_SETTLE[v][i], release);
        // The sine is zero at both ends of the release, so the foot arcs off the ground and comes
        // down at its target. The second lift on the next line is faded out by settle.
        const double lift = std::sin(release * std::numbers::pi) * (i == 0 && variant == 0 ? 0.15 : 0.07);
        ankle.y += float(lift + (i == 0 ? 0.12 : 0.07) * s(0.53, 0.78) * (1.0 - settle));
        const V knee_pole = variant == 2 ? V{float(sign * 0.38), 0.64f, 0.76f} : V{float(sign * 0.22), 0.05f, 1.0f};
        solve_limb(legs[i].upper, legs[i].middle, legs[i].end, ankle, knee_pole, s(0.0, 0.24));
        const double roll = release * 0.8 * hip_angles.z;
        const double pitch = release * -0.31 * hip_angles.x - 16.0 * lift;
        Transform3D foot = model_pose(legs[i].end);
        // Built on the basis sampled at the start, so the foot does not inherit the swing of the
        // solved leg. At the end of variant 0 the pitch is -0.31 * -96, or about 30 degrees.
        foot.basis = turn(V{float(pitch), float(-sign * 9.0 * release), float(roll)}) * ankles[i].basis;
        set_model_pose(legs[i].end, foot);

        const double reaching = s(0.0, 0.29 + 0.11 * double(i));
        const double touchdown = s(0.25 + 0.1 * double(i), 0.79 + 0.05 * double(i));
        // The hand first swings out from its sampled place and then blends to the ground by
        // touchdown, which ends at 0.79 for the left and 0.84 for the right.
        const V flung = wrists[i] + V{float(sign * 0.2), -0.12f, 0.05f} * float(reaching);
        const V braced = lerp(WRIST_CONTACT[v][i], WRIST_REST[v][i], settle);
        solve_limb(arms[i].upper, arms[i].middle, arms[i].end, lerp(flung, braced, touchdown),
                   V{float(sign * 0.76), -0.55f, -0.34f}, reaching);
    }

    const double lowest = lowest_contact();
    if (lowest < 0) {
        V root = art_.actor->get_position();
        // The lift fades in between phases 0.08 and 0.55. After that a lowest point of -0.1 raises
        // the root by the full 0.1.
        root.y += float(-lowest * s(0.08, 0.55));
        art_.actor->set_position(root);
    }
}

}  // namespace qrv::models
