#pragma once
// Every weapon and carried item a soldier holds, by one identity: the relay's loadouts, the rig
// catalog's pictures and the arsenal's fire figures all name theirs by a WeaponId, and its name
// ("lewis", "enfield_scoped", ...) is spelled once, here. Kept below every subsystem, so the fighter,
// the rig, the model soldiers and the relay server can all use it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qrv::shell {

enum class WeaponId : uint8_t {
    ENFIELD,
    LEWIS,
    MAUSER,
    MG08,
    GRENADE,
    MEDKIT,
    WEBLEY,
    ENFIELD_BAYONET,
    ENFIELD_SCOPED,
    MAUSER_BAYONET,
    MAUSER_SCOPED,
    ENFIELD_SCOPED_BAYONET,
    MAUSER_SCOPED_BAYONET,
    CAPTURED_DARK,
    CAPTURED_WOOD,
    CAPTURED_STOCK,
    STICK_GRENADE,
    TEA,
    UNARMED,
    COLT,
    MP18,
    AUTO5,
    DOUBLE,
    VICKERS,
    MG0815,
    SPADE,
};

inline constexpr size_t WEAPON_ID_COUNT = size_t(WeaponId::SPADE) + 1;

// The names in WeaponId order.
inline constexpr std::array<std::string_view, WEAPON_ID_COUNT> WEAPON_NAMES = {
    "enfield",        "lewis",         "mauser",         "mg08",
    "grenade",        "medkit",        "webley",         "enfield_bayonet",
    "enfield_scoped", "mauser_bayonet", "mauser_scoped", "enfield_scoped_bayonet",
    "mauser_scoped_bayonet", "captured_dark", "captured_wood", "captured_stock",
    "stick_grenade",  "tea",           "unarmed",        "colt",
    "mp18",           "auto5",         "double",         "vickers",
    "mg0815",         "spade",
};

constexpr std::string_view weapon_name(WeaponId id) {
    return WEAPON_NAMES[size_t(id)];
}

// The weapon a name names; none for any other text.
constexpr std::optional<WeaponId> weapon_named(std::string_view name) {
    for (size_t i = 0; i < WEAPON_NAMES.size(); ++i)
        if (WEAPON_NAMES[i] == name) return WeaponId(i);
    return std::nullopt;
}

// The names of a list of weapons, in its order.
template <size_t N>
constexpr std::array<std::string_view, N> weapon_names(const std::array<WeaponId, N>& weapons) {
    std::array<std::string_view, N> names{};
    for (size_t i = 0; i < N; ++i) names[i] = weapon_name(weapons[i]);
    return names;
}

}  // namespace qrv::shell
