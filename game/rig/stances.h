#pragma once
// Turns world stances into clip keys of the parts-atlas rig, deriving the elbows and upper arms from
// where the hands must hold; and the two wrist points all hand-placing code uses.
#include "engine/core/vector2.h"
#include "game/rig/clip_key.h"
#include "game/rig/joint.h"
#include "game/rig/world_stance.h"

namespace qrv::rig {

class Rig;

class Stances {
  public:
    Stances() = delete;

    // The near hand's hold point in the near forearm's space: it lands on a weapon's grip.
    static constexpr Vector2 TRIGGER_WRIST{7, 4};
    // The far hand's hold point in the far forearm's space.
    static constexpr Vector2 SUPPORT_WRIST{6, 1};

    // The standing, kneeling and prone aims (KNEEL and PRONE place the same joints).
    static const WorldStance AIM;
    static const WorldStance KNEEL;
    static const WorldStance PRONE;

    // The key of a stance at a time for a parts-atlas rig (only its bones' rest offsets are read).
    // `wrists` may give hand targets in atlas space under FOREARM (near hand) and REAR_FOREARM (far
    // hand); a hand without one holds the Enfield at its default grip or support anchor.
    static ClipKey frame(const Rig& rig, double time, const WorldStance& stance,
                         const JointMap<Vector2>& wrists = {});
    static ClipKey frame(const PerJoint<Vector2>& rest_offsets, double time, const WorldStance& stance,
                         const JointMap<Vector2>& wrists = {});

    // Points move linearly toward the second stance's, angles turn the shorter way, by `weight`. A
    // joint the second stance lacks keeps the first stance's value.
    static WorldStance blend(const WorldStance& from, const WorldStance& to, float weight);

    // One arm of a stance being built: the forearm's pivot goes where its wrist point reaches the
    // hand target at the forearm's angle, and the upper arm turns toward that elbow.
    static void place_grip(JointMap<Vector2>& points, JointMap<float>& angles, Joint arm, Joint forearm,
                           Vector2 hand_target, Vector2 wrist);

    // Degrees into (-180, 180].
    static float wrap_half_open_up(float degrees);
    // Degrees into [-180, 180).
    static float wrap_half_open_down(float degrees);
};

}  // namespace qrv::rig
