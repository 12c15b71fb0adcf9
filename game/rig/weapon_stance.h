#pragma once
// Sorts every weapon id into a hold and places the hands and the weapon for the holds the authored
// rifle clips do not cover: machine guns at the hip, sidearms, throwables, bare hands and the mug.
// The placers run after a clip has been sampled onto the rig and overwrite its arm and weapon bones.
#include <array>
#include <string_view>

#include "engine/core/vector2.h"
#include "game/rig/joint.h"

namespace qrv::rig {

class Rig;

class WeaponStance {
  public:
    WeaponStance() = delete;

    enum class Hold : int { RIFLE = 0, HIP, SIDEARM, THROWABLE, UNARMED, CUP };
    using enum Hold;

    // The weapon of each hold on whose axis the lab fits the others; UNARMED has none.
    static constexpr std::array<std::string_view, 6> REFERENCES = {"enfield", "lewis", "webley",
                                                                   "grenade", "",      "tea"};
    // The Lewis profile's support anchor minus its grip: the far hand on a hip-held weapon.
    static constexpr Vector2 HIP_SUPPORT{12, -3};

    // One row of a hand table: offsets in rig-space pixels from the shoulder pivots, forearm
    // directions in degrees relative to the rig.
    struct HandPose {
        Vector2 near_offset;
        float near_angle = 0;
        Vector2 far_offset;  // unused by the hip table, whose far hand follows the weapon
        float far_angle = 0;
    };
    // Rows: standing, kneeling, prone.
    static constexpr std::array<HandPose, 3> HIP_POSES = {
        {{{0, 13}, 30, {}, 35}, {{3, 9}, 18, {}, 22}, {{7, 5}, -42, {}, -28}}};
    static constexpr std::array<HandPose, 3> SIDEARM_POSES = {
        {{{13, 3}, -14, {0, 9}, 65}, {{12, 4}, -10, {0, 8}, 57}, {{12, 6}, -30, {1, 6}, 45}}};

    static Hold for_weapon(std::string_view weapon_id);

    // Both hands and the weapon for the hold over the pose the clip left (progress 0 to 1).
    static void apply(Rig& rig, Hold hold, std::string_view clip_id, float progress);
    // The arms of an empty-handed or mug-carrying soldier.
    static void apply_relaxed(Rig& rig, bool carries_cup, std::string_view clip_id, float progress);
    // A swinging free arm: shoulder and forearm directions (degrees, relative to the rig) mixed
    // between their (from, to) by `forward`; the forearm back at its rest offset.
    static void swing_arm(Rig& rig, Joint upper, Joint lower, float forward, Vector2 shoulder_directions,
                          Vector2 forearm_directions);
    // One arm with its wrist point on a hand point (rig space), the forearm at that direction; the
    // upper arm keeps its pivot and turns toward the elbow, never lengthened.
    static void place_hand(Rig& rig, Joint upper, Joint lower, Vector2 hand, Vector2 wrist,
                           float forearm_direction);

    // 1 on the art-matched clip, the progress (clamped to 0..1) on the transition clip, else 0.
    static float stance_weight(std::string_view clip_id, std::string_view art_matched_id,
                               std::string_view transition_id, float progress);
    // A hand table's standing and kneeling rows mixed by the crouch weight, that toward the prone
    // row by the prone weight (every column at once).
    static HandPose blend_pose(const std::array<HandPose, 3>& table, float crouch, float prone);
};

}  // namespace qrv::rig
