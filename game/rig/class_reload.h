#pragma once
// The reload clips of the sidearm and of the machine gun carried at the hip, authored as hand
// samples on the standing fire stance; the hand-sample-to-key builder the throw and prone
// machine-gun clips share; and keep_grip, which keeps a held item's grip in the near hand.
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "game/rig/clip_key.h"
#include "game/rig/hand_sample.h"
#include "game/rig/joint.h"
#include "game/rig/world_stance.h"

namespace qrv::rig {

class Rig;

class ClassReload {
  public:
    ClassReload() = delete;

    static constexpr std::string_view SIDEARM = "reload_sidearm";
    static constexpr std::string_view HIP = "reload_hip";
    static constexpr std::array<std::string_view, 2> CLIPS = {SIDEARM, HIP};
    // The Lewis profile's support anchor minus its grip.
    static constexpr Vector2 HIP_SUPPORT{12, -3};

    static const std::array<HandSample, 8> PISTOL_FRAMES;
    static const std::array<HandSample, 8> MG_FRAMES;

    // The sidearm table for "reload_sidearm", the machine-gun table for any other id.
    static std::span<const HandSample> frames(std::string_view id);
    // keys_for_pose on the standing fire stance with frames(id).
    static std::vector<ClipKey> keys(const Rig& rig, std::string_view id);
    // One key per hand sample at the sample's time; the body keeps the stance (frame space). A
    // sample with a non-finite value is left out with a warning.
    static std::vector<ClipKey> keys_for_pose(const Rig& rig, const WorldStance& stance,
                                              std::span<const HandSample> samples);
    static std::vector<ClipKey> keys_for_pose(const PerJoint<Vector2>& rest, const WorldStance& stance,
                                              std::span<const HandSample> samples);
    // The weapon bone keeps its turn and moves so its grip point RIFLE_GRIP lies on the near
    // forearm's TRIGGER_WRIST.
    static void keep_grip(Rig& rig);
};

}  // namespace qrv::rig
