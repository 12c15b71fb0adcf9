/*
 * Turns the two throw tables into clip keys and previews the thrown item's flight. The keys come
 * from ClassReload on the standing stance and are then unwrapped so that angles run on without
 * jumps. The preview leaves the item in the hand up to the scaled release time; after that it
 * samples the release pose from the clip and moves the weapon bone along an arc that ends with the
 * picture resting on the ground line.
 */
#include "game/rig/item_throw.h"

#include <algorithm>
#include <cmath>

#include "game/rig/attachment.h"
#include "game/rig/class_reload.h"
#include "game/rig/clips.h"
#include "game/rig/manual.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/stances.h"

namespace qrv::rig {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;
using From = HandSample::FarFrom;

float shortest_turn(float from, float to) {
    return Stances::wrap_half_open_down(to - from);
}

}  // namespace

// The row at 0.48 must stay equal to the overhand release time, since release_sample looks it up
// by time. The last row's time, 1.27, is the unscaled clip length that release_time divides by.
const std::array<HandSample, 8> ItemThrow::OVERHAND_FRAMES = {{
    {0.0, {9, 8}, -12, {-9, 62}, {1, 9}, From::SHOULDER},
    {0.18, {3, 0}, -36, {-73, 55}, {5, 7}, From::SHOULDER},
    {0.33, {-8, -9}, -77, {-142, 47}, {7, 5}, From::SHOULDER},
    {0.4, {-4, -13}, -47, {-98, 50}, {7, 6}, From::SHOULDER},
    {0.48, {16, -4}, 6, {-25, 64}, {3, 9}, From::SHOULDER},
    {0.62, {15, 5}, 22, {5, 67}, {0, 10}, From::SHOULDER},
    {0.9, {9, 8}, -12, {-9, 62}, {1, 9}, From::SHOULDER},
    {1.27, {9, 8}, -12, {-9, 62}, {1, 9}, From::SHOULDER},
}};

const std::array<HandSample, 7> ItemThrow::UNDERHAND_FRAMES = {{
    {0.0, {9, 8}, -12, {-9, 62}, {1, 9}, From::SHOULDER},
    {0.16, {-5, 14}, 45, {90, 55}, {1, 8}, From::SHOULDER},
    {0.24, {1, 15}, 31, {45, 56}, {2, 9}, From::SHOULDER},
    {0.35, {12, 13}, 12, {17, 65}, {1, 10}, From::SHOULDER},
    {0.5, {12, 11}, 6, {8, 65}, {0, 9}, From::SHOULDER},
    {0.72, {9, 8}, -12, {-9, 62}, {1, 9}, From::SHOULDER},
    {0.96, {9, 8}, -12, {-9, 62}, {1, 9}, From::SHOULDER},
}};

std::span<const HandSample> ItemThrow::frames(std::string_view id) {
    if (is_overhand(id)) return OVERHAND_FRAMES;
    return UNDERHAND_FRAMES;
}

const HandSample& ItemThrow::release_sample(std::string_view id) {
    std::span<const HandSample> table = frames(id);
    const double r = release(id);
    for (const HandSample& s : table)
        if (RigClip::same_time(s.time, r)) return s;
    // Reached only when no row sits at the release time; the first row then stands in.
    return table.front();
}

std::vector<ClipKey> ItemThrow::keys(const PerJoint<Vector2>& rest, std::string_view id) {
    std::vector<ClipKey> out = ClassReload::keys_for_pose(rest, Rifle::STANDING, frames(id));
    // Each key builds on the already corrected one before it, so the order matters and angles may
    // pass 180: after 170, a key of -170 becomes 190.
    for (size_t k = 1; k < out.size(); ++k)
        for (Joint j : ALL_JOINTS) {
            float previous = out[k - 1].angle(j);
            out[k].angles.set(j, previous + shortest_turn(previous, out[k].angle(j)));
        }
    return out;
}

std::vector<ClipKey> ItemThrow::keys(const Rig& rig, std::string_view id) {
    return keys(rig.rest_offsets(), id);
}

double ItemThrow::release_time(const RigClip& clip, std::string_view id) {
    const double last = frames(id).back().time;
    if (!(last > 0.0) || !std::isfinite(clip.length)) return release(id);
    // An overhand clip stretched from 1.27 to 2.54 seconds releases at 0.96 instead of 0.48.
    return release(id) * clip.length / last;
}

Transform2D ItemThrow::pose_at(const Rig& rig, const RigClip& clip, Joint joint, double time) {
    PerJoint<Vector2> rest = rig.rest_offsets();
    Transform2D out;
    // The chain from the root down to the joint, composed parent first.
    std::array<Joint, JOINT_COUNT> chain{};
    int n = 0;
    for (std::optional<Joint> j = joint; j; j = PARENTS[*j])
        chain[size_t(n++)] = *j;
    // The chain was collected from the joint upwards, so it is read backwards to multiply parents
    // before children.
    for (int i = n - 1; i >= 0; --i) {
        Joint j = chain[size_t(i)];
        Variant position = clip.evaluate(Clips::position_track(j), time);
        Variant turn = clip.evaluate(Clips::rotation_track(j), time);
        const Vector2* p = position.get_if<Vector2>();
        float degrees = turn.is_number() ? float(turn.as_float()) : 0.0f;
        // A track without a usable value falls back to the rest offset or to a zero turn.
        out = out * Transform2D(degrees * DEG, p ? *p : rest[j]);
    }
    return out;
}

float ItemThrow::landing_clearance(const Rig& rig, float angle) {
    Sprite2D* sprite = Attachment::weapon_sprite(rig);
    if (!sprite || !sprite->get_texture()) return 0.0f;
    Vector2 half = sprite->get_texture()->get_sizev() * 0.5f;
    Transform2D own = sprite->get_transform();
    // A centred picture spans -half..half about its place.
    Vector2 offset = sprite->is_centered() ? -half : Vector2();
    float lowest = -1e30f;
    for (Vector2 corner : {Vector2(0, 0), Vector2(2 * half.x, 0), Vector2(0, 2 * half.y), 2 * half}) {
        Vector2 p = own.xform(corner + offset) - Manual::RIFLE_GRIP;
        // With y pointing down, the largest y among the turned corners is the lowest point below
        // the grip.
        lowest = std::max(lowest, p.rotated(angle * DEG).y);
    }
    return lowest;
}

void ItemThrow::preview(Rig& rig, const RigClip& clip, std::string_view id, double time) {
    Bone* weapon = rig.joint(WEAPON);
    if (!weapon) return;
    const double r = release_time(clip, id);
    // A time that is not finite is treated as still held, so it never reaches the flight
    // arithmetic.
    if (!std::isfinite(time) || time <= r) {
        ClassReload::keep_grip(rig);
        return;
    }
    const bool over = is_overhand(id);
    // The start is sampled at the release time rather than read from the rig, so it stays put
    // while the arm swings on.
    Transform2D forearm = pose_at(rig, clip, FOREARM, r);
    Variant weapon_turn = clip.evaluate(Clips::rotation_track(WEAPON), r);
    const Vector2 start = forearm.xform(Stances::TRIGGER_WRIST);
    const float release_angle =
        forearm.get_rotation() / DEG + (weapon_turn.is_number() ? float(weapon_turn.as_float()) : 0.0f);
    // Flight time scales with the clip: at the authored length the overhand flight is 1.1 - 0.48 =
    // 0.62 seconds, at double length 1.24.
    const double flight = r * (landing(id) / release(id) - 1.0);
    const float p = flight > 0.0 ? float(std::clamp((time - r) / flight, 0.0, 1.0)) : 1.0f;
    const float spin = over ? OVERHAND_SPIN : UNDERHAND_SPIN;
    Vector2 end{start.x + (over ? OVERHAND_TRAVEL : UNDERHAND_TRAVEL),
                GROUND_Y - landing_clearance(rig, release_angle + spin)};
    const float apex = over ? OVERHAND_APEX : UNDERHAND_APEX;
    // The factor 4p(1 - p) is 0 at both ends and 1 halfway, so the apex is the height above the
    // straight line at mid-flight.
    Vector2 path = start.lerp(end, p) - Vector2(0, apex * 4.0f * p * (1.0f - p));
    const float angle = (release_angle + p * spin) * DEG;
    // The item's grip point travels along the path; the bone is set in rig space through its parent.
    Transform2D wanted(angle, path - Manual::RIFLE_GRIP.rotated(angle));
    // Undoing the forearm's current transform keeps the moving arm from dragging the flying item
    // with it.
    weapon->set_transform(rig.rig_transform(FOREARM).affine_inverse() * wanted);
}

}  // namespace qrv::rig
