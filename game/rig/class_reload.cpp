/*
 * Turns tables of hand samples into clip keys by working out, for each sample, where both hands
 * and the held item lie. The samples place the hands, the stance supplies the shoulders and the
 * rest of the body, and Rifle::from_frame_space makes the key from the resulting pose. The same
 * builder takes any stance and sample list, so the two reload tables are just one use of it.
 */
#include "game/rig/class_reload.h"

#include "engine/core/log.h"
#include "game/rig/manual.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/stances.h"

namespace qrv::rig {

namespace {

// Sample angles are in degrees while Vector2::rotated takes radians, so they pass through this
// factor first.
constexpr float DEG = 3.14159265358979323846f / 180.0f;
using From = HandSample::FarFrom;

}  // namespace

// The last sample repeats the first apart from its time, so the clip ends in the pose it began
// with. Its time, 1.14, also becomes the clip's length in Clips, so a sample added after it
// lengthens the reload.
const std::array<HandSample, 8> ClassReload::PISTOL_FRAMES = {{
    {0.0, {13, 3}, 0, {-14, 65}, {0, 9}, From::SHOULDER},
    {0.14, {10, 5}, -22, {-7, 37}, {2, 7}, From::SHOULDER},
    {0.31, {7, 8}, -37, {8, 0}, {0, 4}, From::ITEM},
    {0.46, {7, 8}, -37, {8, -15}, {4, 8}, From::ITEM},
    {0.62, {7, 8}, -37, {8, 0}, {0, 4}, From::ITEM},
    {0.77, {9, 5}, -19, {-5, 17}, {2, 2}, From::ITEM},
    {0.94, {11, 4}, -5, {-12, 46}, {2, 8}, From::SHOULDER},
    {1.14, {13, 3}, 0, {-14, 65}, {0, 9}, From::SHOULDER},
}};

const std::array<HandSample, 8> ClassReload::MG_FRAMES = {{
    {0.0, {0, 13}, 0, {30, 35}, HIP_SUPPORT, From::ITEM},
    {0.16, {1, 12}, -7, {27, 22}, {11, -4}, From::ITEM},
    {0.35, {1, 12}, -9, {27, -17}, {15, -5}, From::ITEM},
    {0.54, {0, 12}, -9, {29, -25}, {17, -9}, From::ITEM},
    {0.74, {0, 12}, -9, {29, -17}, {15, -5}, From::ITEM},
    {0.94, {1, 12}, -6, {28, 0}, {13, -4}, From::ITEM},
    {1.16, {1, 12}, -4, {29, 22}, {12, -3}, From::ITEM},
    {1.4, {0, 13}, 0, {30, 35}, HIP_SUPPORT, From::ITEM},
}};

// The span views a static table, so it stays valid after the call.
std::span<const HandSample> ClassReload::frames(std::string_view id) {
    if (id == SIDEARM) return PISTOL_FRAMES;
    return MG_FRAMES;
}

std::vector<ClipKey> ClassReload::keys_for_pose(const PerJoint<Vector2>& rest, const WorldStance& stance,
                                                std::span<const HandSample> samples) {
    std::vector<ClipKey> out;
    out.reserve(samples.size());
    const Vector2 near_shoulder = stance.points.value_or(ARM, Vector2());
    const Vector2 far_shoulder = stance.points.value_or(REAR_ARM, Vector2());
    for (const HandSample& s : samples) {
        if (!s.is_finite()) {
            log_warning("Hand sample with a non-finite time, offset or angle left out of its clip");
            continue;
        }
        const float b = s.item_angle * DEG;
        Vector2 near_hand = near_shoulder + s.near_hand;
        // ITEM offsets turn with the item and start at the near hand; SHOULDER offsets stay
        // unturned and start at the far shoulder. In the first machine-gun sample the angle is 0,
        // so the far hand lies at {0, 13} + {12, -3} = {12, 10} from the near shoulder.
        Vector2 far_hand = s.far_from == HandSample::FarFrom::ITEM ? near_hand + s.far_hand.rotated(b)
                                                                   : far_shoulder + s.far_hand;
        WorldStance pose = stance;
        pose.angles.set(WEAPON, s.item_angle);
        // The grip offset is turned by the item's angle before it is subtracted, which puts the
        // grip point on the near hand at every angle.
        pose.points.set(WEAPON, near_hand - Manual::RIFLE_GRIP.rotated(b));
        pose.angles.set(FOREARM, s.forearms.x);
        pose.angles.set(REAR_FOREARM, s.forearms.y);
        out.push_back(Rifle::from_frame_space(rest, s.time, pose, near_hand, far_hand));
    }
    return out;
}

std::vector<ClipKey> ClassReload::keys_for_pose(const Rig& rig, const WorldStance& stance,
                                                std::span<const HandSample> samples) {
    return keys_for_pose(rig.rest_offsets(), stance, samples);
}

std::vector<ClipKey> ClassReload::keys(const Rig& rig, std::string_view id) {
    return keys_for_pose(rig, Rifle::STANDING, frames(id));
}

// The new position depends on the bone's current turn, so call this after the turn is set; a later
// turn would swing the grip off the wrist.
void ClassReload::keep_grip(Rig& rig) {
    Bone* weapon = rig.joint(WEAPON);
    if (!weapon) return;
    float turn = weapon->get_rotation();
    weapon->set_position(Stances::TRIGGER_WRIST - Manual::RIFLE_GRIP.rotated(turn));
}

}  // namespace qrv::rig
