#pragma once
// The fifteen joints of the soldier rig in their fixed index order, and the per-joint tables every
// part of the rig indexes by them. REAR_ marks the far side of the body (away from the viewer).
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/vector2.h"

namespace qrv::rig {

enum class Joint : int {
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

// The rig's own code names joints plainly (rig::ARM), as its tables read; the type stays scoped, so a
// joint never turns into a number, nor a number into a joint, unnoticed.
using enum Joint;

inline constexpr int JOINT_COUNT = 15;

// A joint's place in the fixed order: the index of its clip tracks and of rows written by index.
constexpr int index(Joint j) {
    return int(j);
}

// The joint at an index that came from outside (a file, a track number, a lab's list), if it is one.
constexpr std::optional<Joint> joint_at(int i) {
    if (i < 0 || i >= JOINT_COUNT) return std::nullopt;
    return Joint(i);
}

// Every joint in the fixed order, parents before their children.
inline constexpr std::array<Joint, JOINT_COUNT> ALL_JOINTS = {
    ROOT,   PELVIS,     SPINE,     HEAD,      REAR_ARM, REAR_FOREARM, ARM, FOREARM,
    WEAPON, REAR_THIGH, REAR_SHIN, REAR_BOOT, THIGH,    SHIN,         BOOT};

// The joints from `first` on, in the fixed order.
constexpr std::span<const Joint> joints_from(Joint first) {
    return std::span<const Joint>(ALL_JOINTS).subspan(size_t(index(first)));
}

// One value per joint, indexed by Joint and listed in the fixed order.
template <class T>
struct PerJoint {
    std::array<T, JOINT_COUNT> slots;

    constexpr T& operator[](Joint j) { return slots[size_t(j)]; }
    constexpr const T& operator[](Joint j) const { return slots[size_t(j)]; }
    constexpr auto begin() { return slots.begin(); }
    constexpr auto end() { return slots.end(); }
    constexpr auto begin() const { return slots.begin(); }
    constexpr auto end() const { return slots.end(); }
    static constexpr size_t size() { return JOINT_COUNT; }
    constexpr void fill(const T& v) { slots.fill(v); }
    constexpr bool operator==(const PerJoint& o) const requires std::equality_comparable<T> {
        return slots == o.slots;
    }
};

// Bone names: node names of the bones and keys of the atlas tables.
inline constexpr PerJoint<std::string_view> JOINT_IDS = {
    "Root",   "Pelvis",    "Spine",    "Head",     "RearArm", "RearForearm", "Arm", "Forearm",
    "Weapon", "RearThigh", "RearShin", "RearBoot", "Thigh",   "Shin",        "Boot"};

// The joint of a bone name, if it is one.
constexpr std::optional<Joint> joint_named(std::string_view id) {
    for (Joint j : ALL_JOINTS)
        if (JOINT_IDS[j] == id) return j;
    return std::nullopt;
}

// Russian titles for the editors.
inline constexpr PerJoint<std::string_view> JOINT_NAMES = {"Корень",         "Таз",
                                                           "Корпус",         "Голова",
                                                           "Дальнее плечо",  "Дальнее предплечье",
                                                           "Ближнее плечо",  "Ближнее предплечье",
                                                           "Оружие",         "Дальнее бедро",
                                                           "Дальняя голень", "Дальняя стопа",
                                                           "Ближнее бедро",  "Ближняя голень",
                                                           "Ближняя стопа"};

// Each joint's parent bone; the root has none.
inline constexpr PerJoint<std::optional<Joint>> PARENTS = {std::nullopt, ROOT,      PELVIS, SPINE,   SPINE,
                                                           REAR_ARM,     SPINE,     ARM,    FOREARM, PELVIS,
                                                           REAR_THIGH,   REAR_SHIN, PELVIS, THIGH,   SHIN};

// The order the tables, clip tracks and saved libraries rely on: each joint at its own index, each
// parent before its children.
static_assert([] {
    for (int i = 0; i < JOINT_COUNT; ++i) {
        const Joint j = ALL_JOINTS[size_t(i)];
        if (index(j) != i) return false;
        if (const std::optional<Joint> p = PARENTS[j]; p ? index(*p) >= i : j != ROOT) return false;
    }
    return true;
}());

// Layer depth of each joint's layer on a skin cut from a sprite sheet.
inline constexpr PerJoint<int> DEPTHS = {0, 5, 5, 8, 2, 3, 6, 7, 9, 1, 1, 1, 4, 4, 4};

// Pivots in frame space of the skins cut from sprite sheets: the rifle geometry, and the machine-gun
// geometry where it differs (the near forearm and the weapon).
inline constexpr PerJoint<Vector2> RIFLE_PIVOTS = {{{{59, 94},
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
                                                     {66, 90}}}};
inline constexpr PerJoint<Vector2> MG_PIVOTS = {{{{59, 94},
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
                                                  {66, 90}}}};

// Frame space: pixel coordinates inside one 128 x 128 frame of a sheet. The rig's tables put the
// standing soldier's root pivot at ORIGIN of it.
inline constexpr int CELL_SIZE = 128;
inline constexpr Vector2 ORIGIN{59, 94};

// A bone's node path from the rig: through the skeleton node and the bone names of its ancestors
// ("Skeleton/Root/Pelvis/Spine/Arm/Forearm/Weapon"). Clip tracks address bones by it.
inline std::string bone_path(Joint joint) {
    std::string path(JOINT_IDS[joint]);
    for (std::optional<Joint> j = PARENTS[joint]; j; j = PARENTS[*j])
        path.insert(0, std::string(JOINT_IDS[*j]) + "/");
    return "Skeleton/" + path;
}

}  // namespace qrv::rig
