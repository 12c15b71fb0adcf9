#pragma once
// How the arsenal soldier holds and throws: the reference weapon of each grip class, the scaling
// that brings a class's other weapons onto its reference's muzzle and fore-end, the fire figures
// that equipping a weapon gives a fighter, and the keyed wrist path of the grenade throw. Static
// tables and pure functions over marker points, so they are the same on every peer.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/transform3d.h"
#include "engine/core/vector3.h"
#include "game/models/gear.h"

namespace qrv::combat {
class Runner;
}

namespace qrv::models {

class ArsenalGrip {
  public:
    // Reference weapon by grip class; −1 for the Colt's and the spade's classes.
    static constexpr std::array<int64_t, 6> GRIP_REFERENCE = {
        -1, Gear::id(Gear::MP18), Gear::id(Gear::ENFIELD), Gear::id(Gear::AUTO5), Gear::id(Gear::VICKERS),
        -1};
    // Shot reach in pixels by weapon (the Colt keeps the fighter's revolver reach).
    static constexpr std::array<double, Gear::WEAPON_COUNT> REACHES = {0, 405, 560, 560, 260, 245, 470, 470, 75};
    // Where the support hand sits on a rifle or shotgun, relative to its "Support" marker.
    static inline const Vector3 LONG_GUN_FORE_END{0, -0.037f, -0.028f};
    static constexpr float SPADE_SCALE = 1.7f;
    static inline const Vector3 SPADE_HANDLE{0.032f, 0.012f, 0.024f};

    struct Markers {
        std::optional<Vector3> support, muzzle, rear, ejection;
    };
    // A class's reference geometry in the hand socket's frame.
    struct GripPose {
        Vector3 support, muzzle, rear;
    };
    struct Stats {
        double interval = 0;
        int damage = 0;
        int pellets = 1;
        double reach = 0;
    };

    // The keyed wrist path: throw-clock time, wrist offset from the right shoulder (metres,
    // skeleton space, x toward the outer side).
    struct ThrowKey {
        double time;
        Vector3 offset;
    };
    static inline const std::array<ThrowKey, 7> THROW_KEYS = {
        ThrowKey{0.08, {0.13f, -0.13f, 0.24f}}, {0.2, {0.17f, 0.19f, -0.05f}},  {0.33, {0.15f, 0.19f, -0.29f}},
        {0.4, {0.13f, 0.3f, -0.07f}},           {0.48, {0.09f, 0.19f, 0.4f}},   {0.61, {-0.11f, -0.09f, 0.38f}},
        {0.9, {0.1f, -0.26f, 0.18f}}};
    // The counterweight hand's target from the left shoulder (x by the outward sign).
    static inline const Vector3 THROW_COUNTERWEIGHT{-0.15f, -0.25f, 0.22f};
    // The weapon is back in the hand from this throw time on.
    static constexpr double WEAPON_BACK = 0.73;
    // The grenade sits this far from the hand toward the throwing finger.
    static constexpr float GRIP_FRACTION = 0.86f;

    ArsenalGrip() = delete;

    static int64_t reference(int64_t weapon);
    static Vector3 reference_size(int64_t weapon);
    // The point the support hand holds: the marker, moved along the stock for rifles and shotguns.
    static Vector3 fore_end(int64_t weapon, Vector3 support);
    // A class's reference geometry from its reference weapon's markers; none when the class has no
    // reference or the reference lacks a marker.
    static std::optional<GripPose> class_pose(Gear::Grip grip, const Markers& reference_markers);
    // Where a weapon sits relative to the class socket. A weapon of a class with a reference is
    // scaled per axis so its muzzle height and side and its fore-end distance meet the class's; a
    // marker at 0 on an axis keeps that axis unscaled.
    static Transform3D prop_fit(int64_t weapon, const Markers& own, const std::optional<GripPose>& class_pose);

    // The fire figures of a weapon; the Colt keeps `colt_interval` and the revolver reach.
    static Stats stats(int64_t weapon, double colt_interval);
    // Writes the figures onto the fighter; its wait shrinks to the new interval, so a slow weapon's
    // wait does not carry over to a faster one.
    static void arm(combat::Runner& fighter, int64_t weapon, double colt_interval);

    // The throwing wrist's offset at throw time t, x mirrored by `outward` (±1).
    static Vector3 throw_wrist_offset(double t, float outward);
    // How far the hands follow the throw at time t: in over 0.16 s, out between 0.65 and 0.9 s.
    static double throw_weight(double t);
    static double smoothstep(double a, double b, double x);
};

}  // namespace qrv::models
