#pragma once
// The fifteen joints of the soldier rig in their fixed index order, and the per-joint tables every
// part of the rig indexes by them. REAR_ marks the far side of the body (away from the viewer).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/vector2.h"

namespace qrv::rig {

enum Joint : int {
    ROOT = 0,
    PELVIS,
    SPINE,
    HEAD,
    REAR_ARM,
    REAR_FOREARM,
    ARM,
    FOREARM,
    WEAPON,
    REAR_THIGH,
    REAR_SHIN,
    REAR_BOOT,
    THIGH,
    SHIN,
    BOOT,
};

inline constexpr int JOINT_COUNT = 15;

template <class T>
using PerJoint = std::array<T, JOINT_COUNT>;

// Bone names: node names of the bones and keys of the atlas tables.
inline constexpr PerJoint<std::string_view> JOINT_IDS = {
    "Root",   "Pelvis",    "Spine",    "Head",     "RearArm", "RearForearm", "Arm", "Forearm",
    "Weapon", "RearThigh", "RearShin", "RearBoot", "Thigh",   "Shin",        "Boot"};

// Russian titles for the editors.
inline constexpr PerJoint<std::string_view> JOINT_NAMES = {"Корень",         "Таз",
                                                           "Корпус",         "Голова",
                                                           "Дальнее плечо",  "Дальнее предплечье",
                                                           "Ближнее плечо",  "Ближнее предплечье",
                                                           "Оружие",         "Дальнее бедро",
                                                           "Дальняя голень", "Дальняя стопа",
                                                           "Ближнее бедро",  "Ближняя голень",
                                                           "Ближняя стопа"};

inline constexpr PerJoint<int> PARENTS = {-1, 0, 1, 2, 2, 4, 2, 6, 7, 1, 9, 10, 1, 12, 13};

// Layer depth of each joint's layer on a skin cut from a sprite sheet.
inline constexpr PerJoint<int> DEPTHS = {0, 5, 5, 8, 2, 3, 6, 7, 9, 1, 1, 1, 4, 4, 4};

// Pivots in frame space of the skins cut from sprite sheets: the rifle geometry, and the machine-gun
// geometry where it differs (the near forearm and the weapon).
inline constexpr PerJoint<Vector2> RIFLE_PIVOTS = {{{59, 94},
                                                    {59, 78},
                                                    {55, 70},
                                                    {58, 63},
                                                    {50, 67},
                                                    {48, 73},
                                                    {55, 67},
                                                    {56, 72},
                                                    {65, 67},
                                                    {55, 79},
                                                    {51, 85},
                                                    {48, 90},
                                                    {61, 79},
                                                    {64, 85},
                                                    {66, 90}}};
inline constexpr PerJoint<Vector2> MG_PIVOTS = {{{59, 94},
                                                 {59, 78},
                                                 {55, 70},
                                                 {58, 63},
                                                 {50, 67},
                                                 {48, 73},
                                                 {55, 67},
                                                 {56, 75},
                                                 {65, 74},
                                                 {55, 79},
                                                 {51, 85},
                                                 {48, 90},
                                                 {61, 79},
                                                 {64, 85},
                                                 {66, 90}}};

// Frame space: pixel coordinates inside one 128 x 128 frame of a sheet. The rig's tables put the
// standing soldier's root pivot at ORIGIN of it.
inline constexpr int CELL_SIZE = 128;
inline constexpr Vector2 ORIGIN{59, 94};

constexpr bool is_joint(int j) {
    return j >= 0 && j < JOINT_COUNT;
}

// A bone's node path from the rig: through the skeleton node and the bone names of its ancestors
// ("Skeleton/Root/Pelvis/Spine/Arm/Forearm/Weapon"). Clip tracks address bones by it.
inline std::string bone_path(int joint) {
    if (!is_joint(joint)) return {};
    std::string path(JOINT_IDS[size_t(joint)]);
    for (int j = PARENTS[size_t(joint)]; j >= 0; j = PARENTS[size_t(j)])
        path.insert(0, std::string(JOINT_IDS[size_t(j)]) + "/");
    return "Skeleton/" + path;
}

}  // namespace qrv::rig
