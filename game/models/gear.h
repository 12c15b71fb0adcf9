#pragma once
// The arsenal table: the weapons the arsenal art can hold with their fire figures, grip classes
// and clip families, and the zombie-attack shop items that follow them in one id range. A weapon's
// name is its shared WeaponId's.
#include <array>
#include <cstdint>
#include <string_view>

#include "game/shell/core/weapon_ids.h"

namespace qrv::models {

namespace gear_tables {
// One field of every row of a table, in row order.
template <class Row, size_t N, class Field>
constexpr auto column(const std::array<Row, N>& rows, Field field) {
    std::array<decltype(field(rows[0])), N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = field(rows[i]);
    return out;
}
}  // namespace gear_tables

class Gear {
  public:
    // The item ids, one range: the weapons, then what is bought and built. The ids are the numbers
    // peers, saves and the shop's rows carry.
    enum class Weapon : int64_t {
        COLT = 0,
        MP18 = 1,
        ENFIELD = 2,
        MAUSER = 3,
        AUTO5 = 4,
        DOUBLE = 5,
        VICKERS = 6,
        MG0815 = 7,
        SPADE = 8
    };
    enum class Buy : int64_t { GRENADE = 9, BAGS = 10, WIRE = 11, WIDE_WIRE = 12, BARREL = 13 };
    enum class Grip : int64_t { PISTOL = 0, SMG = 1, RIFLE = 2, SHOTGUN = 3, MACHINE_GUN = 4, MELEE = 5 };
    using enum Weapon;
    using enum Buy;
    using enum Grip;

    // An item's id, which is also its place in the item tables (a weapon's in the weapon tables).
    static constexpr int64_t id(Weapon w) { return static_cast<int64_t>(w); }
    static constexpr int64_t id(Buy b) { return static_cast<int64_t>(b); }
    static constexpr size_t index(Weapon w) { return static_cast<size_t>(w); }
    static constexpr size_t index(Buy b) { return static_cast<size_t>(b); }
    // A weapon's bit in a mask of owned weapons.
    static constexpr int64_t bit(Weapon w) { return int64_t{1} << id(w); }

    static constexpr int64_t WEAPON_COUNT = 9;
    static constexpr int64_t ITEM_COUNT = 14;

    // One row per weapon of the arsenal, in id order: its identity, the node of its prop, its grip
    // class and its fire figures. The columns below are read from these rows.
    struct Arm {
        shell::WeaponId weapon;
        std::string_view node;
        Grip grip;
        double interval;  // seconds between shots; the Colt's 0 keeps the fighter's own pistol interval
        int64_t damage;
        int64_t pellets;
    };
    static constexpr std::array<Arm, WEAPON_COUNT> ARMS = {{
        {shell::WeaponId::COLT, "TrailColt", PISTOL, 0.0, 2, 1},
        {shell::WeaponId::MP18, "ZombieMP18", SMG, 0.132, 1, 1},
        {shell::WeaponId::ENFIELD, "ZombieEnfield", RIFLE, 0.61, 4, 1},
        {shell::WeaponId::MAUSER, "ZombieMauser", RIFLE, 0.65, 4, 1},
        {shell::WeaponId::AUTO5, "ZombieAuto5", SHOTGUN, 0.3, 1, 5},
        {shell::WeaponId::DOUBLE, "ZombieDouble", SHOTGUN, 0.78, 1, 7},
        {shell::WeaponId::VICKERS, "ZombieVickers", MACHINE_GUN, 0.105, 2, 1},
        {shell::WeaponId::MG0815, "ZombieMG0815", MACHINE_GUN, 0.12, 2, 1},
        {shell::WeaponId::SPADE, "ZombieSpade", MELEE, 0.64, 3, 1},
    }};
    // The shop's items in id order: the weapons, then what is bought and built.
    struct Ware {
        std::string_view title;
        int64_t cost;
    };
    static constexpr std::array<Ware, ITEM_COUNT> WARES = {{
        {"Colt", 3},          {"MP 18", 11},       {"Enfield", 5},      {"Mauser", 7},
        {"Browning Auto-5", 13}, {"Двустволка", 9}, {"Vickers", 19},     {"MG 08/15", 16},
        {"Лопатка", 0},       {"Гранаты", 6},      {"Мешки с песком", 3}, {"Колючка 1×5", 4},
        {"Колючка 3×5", 6},   {"Взрывная бочка", 4},
    }};

    static constexpr std::array<std::string_view, WEAPON_COUNT> IDS = gear_tables::column(ARMS, [](const Arm& a) { return shell::weapon_name(a.weapon); });
    static constexpr std::array<std::string_view, ITEM_COUNT> TITLES = gear_tables::column(WARES, [](const Ware& w) { return w.title; });
    static constexpr std::array<int64_t, ITEM_COUNT> COSTS = gear_tables::column(WARES, [](const Ware& w) { return w.cost; });
    static constexpr std::array<std::string_view, WEAPON_COUNT> NODES = gear_tables::column(ARMS, [](const Arm& a) { return a.node; });
    static constexpr std::array<Grip, WEAPON_COUNT> GRIPS = gear_tables::column(ARMS, [](const Arm& a) { return a.grip; });
    static constexpr std::array<double, WEAPON_COUNT> INTERVALS = gear_tables::column(ARMS, [](const Arm& a) { return a.interval; });
    static constexpr std::array<int64_t, WEAPON_COUNT> DAMAGE = gear_tables::column(ARMS, [](const Arm& a) { return a.damage; });
    static constexpr std::array<int64_t, WEAPON_COUNT> PELLETS = gear_tables::column(ARMS, [](const Arm& a) { return a.pellets; });
    // Clip families by grip class: the shotguns share the rifle clips.
    static constexpr std::array<std::string_view, 6> CLIPS = {"pistol", "mp18", "rifle", "rifle", "vickers", "spade"};
    // Prop scenes of the buildable items, indexed by id − id(BAGS).
    static constexpr std::array<std::string_view, 4> BUILD_SCENES = {
        "props/sandbag_cover_2x1", "props/barbed_wire_1x5", "props/barbed_wire_3x5", "props/explosive_barrel"};
    // Marker suffixes joined to a prop node name.
    static constexpr std::array<std::string_view, 4> MARKERS = {"Muzzle", "Ejection", "Support", "BarrelRear"};

    static constexpr std::array<Weapon, WEAPON_COUNT> PROGRESSION = {SPADE, COLT,   ENFIELD, MAUSER, DOUBLE,
                                                                     MP18,  AUTO5,  MG0815,  VICKERS};
    static constexpr int64_t UNLOCK_INTERVAL = 30;
    static constexpr int64_t OPENING_WEAPONS = int64_t{1} << static_cast<int64_t>(SPADE);  // bit(SPADE)

    Gear() = delete;

    static bool is_weapon(int64_t id) { return id >= 0 && id < WEAPON_COUNT; }
    static bool is_building(int64_t id) { return id >= Gear::id(BAGS) && id < ITEM_COUNT; }
    static bool can_rotate(int64_t id) { return id >= Gear::id(BAGS) && id <= Gear::id(WIDE_WIRE); }
    // The clip family of a weapon (by its grip class); "" for an id that is no weapon.
    static std::string_view clip_family(int64_t id);
    // The prop scene of a buildable item; "" for any other id.
    static std::string_view build_scene(int64_t id);
    // Seconds into a zombie match at which the weapon opens; 0 for ids outside the order.
    static int64_t unlock_time(int64_t id);
    // The weapon just before `id` in the order when the mask lacks it, else −1.
    static int64_t missing_previous(int64_t id, int64_t owned_mask);

  private:
    // Position of `id` in PROGRESSION, −1 when it is not there.
    static int64_t order_position(int64_t id);
};

}  // namespace qrv::models
