#pragma once
// The soldier rig's walk: the three-frame armed walk with the rifle carried in both hands, matched
// to the drawn walking sheet; the four-step unarmed walk; the leg pieces cut from the walking sheet
// for each armed frame; and a bare-fist patch for a far hand that holds nothing. Frame space and
// the feet point are those of the rifle fire clips.
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/render/image.h"
#include "game/rig/clip_key.h"
#include "game/rig/joint.h"
#include "game/rig/manual.h"

namespace qrv::rig {

class Rig;

class March {
  public:
    March() = delete;

    static constexpr std::string_view SHEET = "assets/qrv/uk/rifle/uk_sold_walking.png";
    static constexpr double FRAME_SECONDS = 0.2;
    static constexpr int FRAME_COUNT = 3;
    static constexpr double DURATION = 0.6;
    static constexpr double UNARMED_STEP_SECONDS = 0.15;
    // Frame pixels per second at which a column marches.
    static constexpr float SPEED = 30.0f;
    static constexpr float UNARMED_LIFT = 1.5f;

    static constexpr std::array<Joint, 6> LEG_JOINTS = {REAR_THIGH, REAR_SHIN, REAR_BOOT, THIGH, SHIN, BOOT};

    // One leg of one walk pose: hip, knee and ankle points and the boot's absolute angle.
    struct Leg {
        Vector2 hip, knee, ankle;
        float boot;
    };
    // The rifle carried at one armed frame.
    struct Carry {
        Vector2 muzzle;
        float barrel;
        Vector2 near_wrist, far_wrist;
        Vector2 forearms;  // absolute: x near, y far
    };
    // Per step of the unarmed walk: knee, ankle and boot angle (the hips come from the body).
    struct Step {
        Vector2 knee, ankle;
        float boot;
    };
    // Leg axes: the direction of each segment at bone angle 0.
    struct Axes {
        float near_thigh, near_shin, far_thigh, far_shin;
    };

    static constexpr std::array<std::pair<Joint, Vector2>, 5> CORE = {
        {{PELVIS, {56, 78}}, {SPINE, {54, 69}}, {HEAD, {58, 66}}, {ARM, {50, 67}}, {REAR_ARM, {59, 67}}}};
    static constexpr std::array<Leg, 3> NEAR_LEG = {{{{58, 79}, {62, 84}, {63, 90}, -22},
                                                     {{59, 78}, {62, 83}, {62, 89}, 0},
                                                     {{60, 79}, {62, 84}, {62, 89}, 0}}};
    static constexpr std::array<Leg, 3> FAR_LEG = {{{{54, 79}, {54, 84}, {47, 87}, -70},
                                                    {{54, 78}, {50, 84}, {46, 89}, 0},
                                                    {{53, 79}, {53, 85}, {49, 91}, -62}}};
    static constexpr std::array<Carry, 3> CARRY = {{{{83.5f, 62.5f}, -27, {52, 78}, {67, 73}, {22, -38}},
                                                    {{82.5f, 72.5f}, 0, {52, 76}, {63, 76}, {15, -23}},
                                                    {{83.5f, 61.5f}, -27, {52, 78}, {68, 69}, {22, -42}}}};
    // Per frame, the rectangles cut from the walking sheet, in LEG_JOINTS order.
    static constexpr std::array<std::array<Rect2i, 6>, 3> LEG_CUTS = {{
        {Rect2i(51, 81, 8, 6), Rect2i(48, 84, 10, 6), Rect2i(44, 86, 7, 7), Rect2i(55, 78, 11, 8),
         Rect2i(59, 83, 8, 8), Rect2i(60, 87, 10, 8)},
        {Rect2i(49, 78, 9, 8), Rect2i(45, 83, 9, 7), Rect2i(41, 87, 9, 5), Rect2i(56, 78, 10, 8),
         Rect2i(58, 83, 8, 7), Rect2i(57, 87, 11, 5)},
        {Rect2i(51, 81, 8, 7), Rect2i(46, 85, 10, 7), Rect2i(44, 88, 10, 9), Rect2i(54, 78, 13, 10),
         Rect2i(59, 84, 8, 7), Rect2i(57, 87, 12, 5)},
    }};
    static constexpr std::array<Step, 4> UNARMED_NEAR = {{{{62, 83}, {66, 90}, -10},
                                                          {{58, 85}, {56, 91}, 12},
                                                          {{52, 83}, {49, 88}, 33},
                                                          {{62, 81}, {58, 85}, 15}}};
    static constexpr std::array<Step, 4> UNARMED_FAR = {{{{50, 83}, {47, 88}, 33},
                                                         {{60, 81}, {56, 85}, 15},
                                                         {{60, 83}, {64, 90}, -10},
                                                         {{56, 85}, {54, 91}, 12}}};
    static constexpr Vector2 UNARMED_NEAR_HIP{58, 78};
    static constexpr Vector2 UNARMED_FAR_HIP{54, 78};
    static constexpr Vector2 UNARMED_WEAPON{56, 78};
    static constexpr Axes ARMED_AXES{0, 90, 136, 110};
    static constexpr Axes UNARMED_AXES{68, 80, 124, 112};

    // The bare fist, 5 x 8, one letter per pixel: d, m, L, H; '.' transparent.
    static constexpr std::array<std::string_view, 8> FREE_FIST = {".....", ".....", "ddd..", "mHLd.",
                                                                  "LHmd.", "mmd..", ".dd..", "....."};
    static Color fist_color(char letter);
    static constexpr Rect2i FOREARM_REGION{78, 124, 12, 8};
    static constexpr Vector2 FOREARM_CORNER{-4, -3};

    // Armed frames 0, 1, 2 at 0, 0.2, 0.4 s and frame 0 again at 0.6 s.
    static std::vector<ClipKey> keys(const Rig& rig);
    static std::vector<ClipKey> keys(const PerJoint<Vector2>& rest);
    // Five keys at 0.15 s steps; the fifth repeats the first.
    static std::vector<ClipKey> unarmed_keys(const Rig& rig);
    static std::vector<ClipKey> unarmed_keys(const PerJoint<Vector2>& rest);
    static ClipKey make_pose(const PerJoint<Vector2>& rest, int frame, double time);
    static ClipKey make_pose(const Rig& rig, int frame, double time);
    // One leg's points and absolute angles into a stance being built (frame space).
    static void place_leg(JointMap<Vector2>& points, JointMap<float>& angles, Joint thigh, Joint shin,
                          Joint boot, Vector2 hip, Vector2 knee, Vector2 ankle, float boot_angle,
                          float thigh_axis, float shin_axis);
    // The far hand becomes a bare fist: the sleeve hidden, the glove showing the whole forearm part of
    // `atlas` with the fist painted over its last five columns.
    static void fit_free_hand(Rig& rig, int depth, std::string_view atlas = Manual::ATLAS);
    static Image free_hand_image(const Image& atlas);
    // Three lists of six leg pieces (one per armed frame), pinned at each frame's pose.
    static std::vector<std::vector<ObjectId>> attach_leg_parts(Rig& rig, const std::vector<ClipKey>& keys,
                                                               const Image& sheet,
                                                               bool hide_atlas_legs = true);
    // List i is shown exactly when i is the frame; -1 hides all.
    static void show_leg_frame(const std::vector<std::vector<ObjectId>>& lists, int frame);
};

}  // namespace qrv::rig
