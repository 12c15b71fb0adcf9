#pragma once
// The three art-matched rifle fire clips of the British soldier (standing, kneeling, prone): per art
// frame of the drawn fire sheets, the muzzle, barrel, forearm and wrist points measured on the
// sheet, turned into keys of the parts-atlas rig so that the posed rig stands where the drawing
// stands.
//
// Frame space is one 128 x 128 sheet frame; these clips put the rig's root on the drawn feet point
// ART_ORIGIN, so a frame-space point p lies at p - ART_ORIGIN in rig space.
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/vector2.h"
#include "game/rig/clip_key.h"
#include "game/rig/joint.h"
#include "game/rig/world_stance.h"

namespace qrv::rig {

class Rig;

class Rifle {
  public:
    Rifle() = delete;

    static constexpr int FRAME_SIZE = 128;
    static constexpr Vector2 ART_ORIGIN{56, 90};
    static constexpr std::string_view FIRST_CLIP = "qrv_fire_standing";

    // Stances in frame space: pivots and absolute angles of the placed joints.
    static const WorldStance STANDING;
    static const WorldStance KNEELING;
    static const WorldStance PRONE;

    // One art frame of a fire sheet, all in frame space.
    struct Sample {
        Vector2 muzzle;
        float barrel = 0;
        Vector2 forearms;  // absolute: x the near forearm, y the far one
        Vector2 head;      // shift of HEAD
        Vector2 torso;     // shift of SPINE and both shoulders
        Vector2 legs;      // shift of PELVIS and the six leg joints
        Vector2 near_wrist;
        Vector2 far_wrist;
    };

    enum class Stance : int { STANDING = 0, KNEELING, PRONE };

    struct Clip {
        std::string_view id;
        std::string_view texture;  // the sheet: one row of 128 x 128 frames
        int ms;                    // per art frame
        Stance stance;
        std::span<const Sample> frames;
    };

    static const std::array<Sample, 4> STANDING_FRAMES;
    static const std::array<Sample, 4> KNEELING_FRAMES;
    static const std::array<Sample, 3> PRONE_FRAMES;
    static const std::array<Clip, 3> CLIPS;

    // The clip of that id, null for another id.
    static const Clip* find(std::string_view id);
    static const WorldStance& stance(Stance s);

    // ms x frame count / 1000; 0 for an unknown id.
    static double seconds(std::string_view id);
    // The art frame shown at `time` into the clip: 0 once the clip has come back to its start.
    static int frame_number(std::string_view id, double time);
    // One key per sample at i x ms, then a closing copy of the first at the clip length.
    static std::vector<ClipKey> keys(const Rig& rig, std::string_view id);
    static std::vector<ClipKey> keys(const PerJoint<Vector2>& rest, std::string_view id);
    // The key of one sample on one stance.
    static ClipKey pose(const Rig& rig, const WorldStance& stance, const Sample& sample, double time);
    static ClipKey pose(const PerJoint<Vector2>& rest, const WorldStance& stance, const Sample& sample,
                        double time);

    // A stance in frame space, with the two wrist targets, carried into atlas space and converted to
    // a key by the stance converter.
    static ClipKey from_frame_space(const PerJoint<Vector2>& rest, double time, const WorldStance& stance,
                                    Vector2 near_wrist, Vector2 far_wrist);
    // Frame space to the atlas space the stance converter works in.
    static Vector2 to_atlas(Vector2 frame_point);
    static WorldStance stance_to_atlas(const WorldStance& frame_stance);
};

}  // namespace qrv::rig
