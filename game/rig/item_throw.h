#pragma once
// The overhand throw (grenade) and the underhand throw (medkit): hand samples on the standing fire
// stance with their release and landing times, and a preview of the thrown item's flight.
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/transform2d.h"
#include "game/rig/clip_key.h"
#include "game/rig/hand_sample.h"
#include "game/rig/rig_clip.h"

namespace qrv::rig {

class Rig;

class ItemThrow {
  public:
    ItemThrow() = delete;

    static constexpr std::string_view OVERHAND = "throw_overhand";
    static constexpr std::string_view UNDERHAND = "throw_underhand";
    static constexpr std::array<std::string_view, 2> CLIPS = {OVERHAND, UNDERHAND};
    struct ClipTime {
        std::string_view clip;
        double seconds;
    };
    // Clip seconds at which the item leaves the hand, and at which it lands, per throw clip.
    static constexpr std::array<ClipTime, 2> RELEASE = {{{OVERHAND, 0.48}, {UNDERHAND, 0.35}}};
    static constexpr std::array<ClipTime, 2> LANDING = {{{OVERHAND, 1.1}, {UNDERHAND, 0.76}}};
    // The ground line of the preview: the level of the rig's root.
    static constexpr float GROUND_Y = 0.0f;
    // The preview's flight: forward travel, apex height and spin (degrees).
    static constexpr float OVERHAND_TRAVEL = 55.0f;
    static constexpr float UNDERHAND_TRAVEL = 10.0f;
    static constexpr float OVERHAND_APEX = 20.0f;
    static constexpr float UNDERHAND_APEX = 3.5f;
    static constexpr float OVERHAND_SPIN = 360.0f;
    static constexpr float UNDERHAND_SPIN = 0.55f * 180.0f;

    static const std::array<HandSample, 8> OVERHAND_FRAMES;
    static const std::array<HandSample, 7> UNDERHAND_FRAMES;

    // The table of "throw_overhand", the underhand one for any other id.
    static std::span<const HandSample> frames(std::string_view id);
    static bool is_overhand(std::string_view id) { return id == OVERHAND; }
    // The release and landing of "throw_overhand", the underhand ones for any other id.
    static double release(std::string_view id) { return RELEASE[is_overhand(id) ? 0 : 1].seconds; }
    static double landing(std::string_view id) { return LANDING[is_overhand(id) ? 0 : 1].seconds; }
    // The sample at the release time.
    static const HandSample& release_sample(std::string_view id);

    // The throw keys on the standing fire stance, each joint's angle carried on from the previous
    // key by the shortest turn, so the clip never spins the long way round.
    static std::vector<ClipKey> keys(const Rig& rig, std::string_view id);
    static std::vector<ClipKey> keys(const PerJoint<Vector2>& rest, std::string_view id);
    // The release scaled to the clip's length (a clip lengthened in the lab releases in proportion).
    static double release_time(const RigClip& clip, std::string_view id);
    // Poses the item for the flight preview at clip time `time`: held up to the release, then on its
    // arc to the ground line, turning as it flies.
    static void preview(Rig& rig, const RigClip& clip, std::string_view id, double time);
    // How far the weapon picture reaches below its grip when turned by `angle` degrees.
    static float landing_clearance(const Rig& rig, float angle);
    // A joint's transform in rig space sampled from the clip.
    static Transform2D pose_at(const Rig& rig, const RigClip& clip, Joint joint, double time);
};

}  // namespace qrv::rig
