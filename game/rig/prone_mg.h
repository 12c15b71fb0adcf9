#pragma once
// The machine gunner lying at a gun held in the hip hold (the Lewis or the MG 08/15): the looping
// burst clip and the reload clip, authored as hand samples on the prone fire stance with the
// shoulders and head set for the gun; the muzzle-flash timing of each shot; and the drawn gunner
// sheet to compare against, per gun.
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "game/rig/clip_key.h"
#include "game/rig/hand_sample.h"
#include "game/rig/world_stance.h"

namespace qrv::rig {

class Rig;

class ProneMG {
  public:
    ProneMG() = delete;

    static constexpr std::string_view FIRE = "fire_hip_prone";
    static constexpr std::string_view RELOAD = "reload_hip_prone";
    static constexpr std::array<std::string_view, 2> CLIPS = {FIRE, RELOAD};
    static constexpr std::string_view BODY_REFERENCE = "qrv_fire_prone";
    static constexpr std::string_view LEWIS_REFERENCE = "assets/qrv/uk/uk_sold_lying_shoot.png";
    static constexpr std::string_view MG08_REFERENCE = "assets/qrv/ger/hand_mg/ger_sold_lying_shoot.png";
    // The machine-gun muzzle flash: two frames side by side.
    static constexpr std::string_view FLASH = "assets/qrv/fx/mg_flash_1.png";

    static constexpr double CYCLE = 0.18;
    static constexpr double BURST_LENGTH = 0.54;
    static constexpr double FLASH_START = 0.035;
    static constexpr double FLASH_END = 0.08;
    static constexpr double RELOAD_LENGTH = 1.42;

    static constexpr Vector2 PRIMARY{14, 2.5f};
    static constexpr Vector2 READY_ARMS{-55, -17};
    static constexpr Vector2 SUPPORT{12, -3};

    // The prone fire stance with the shoulders and head set for the gun.
    static const WorldStance& gunner();
    static const std::array<HandSample, 8> RELOAD_FRAMES;

    // The reload samples for "reload_hip_prone", the burst for any other id.
    static std::vector<ClipKey> keys(const Rig& rig, std::string_view id);
    static std::vector<ClipKey> keys(const PerJoint<Vector2>& rest, std::string_view id);
    // The ten burst samples: ready, recoil and settling per shot, and a closing ready pose.
    static std::vector<HandSample> firing_frames();
    // The German gunner sheet for "mg08", the British Lewis gunner sheet for any other id.
    static std::string_view reference_sheet(std::string_view weapon_id);
    // -1 (no flash), 0 or 1: the flash frame at this fraction of the burst clip played.
    static int flash_frame(double progress);
};

}  // namespace qrv::rig
