#pragma once
// The arsenal table: the weapons the arsenal art can hold with their fire figures, grip classes
// and clip families, and the zombie-attack shop items that follow them in one id range.
#include <array>
#include <cstdint>
#include <string_view>

namespace qrv::models {

class Gear {
  public:
    enum Weapon : int64_t {
        COLT = 0, MP18 = 1, ENFIELD = 2, MAUSER = 3, AUTO5 = 4, DOUBLE = 5, VICKERS = 6, MG0815 = 7, SPADE = 8
    };
    enum Buy : int64_t { GRENADE = 9, BAGS = 10, WIRE = 11, WIDE_WIRE = 12, BARREL = 13 };
    enum Grip : int64_t { PISTOL = 0, SMG = 1, RIFLE = 2, SHOTGUN = 3, MACHINE_GUN = 4, MELEE = 5 };

    static constexpr int64_t WEAPON_COUNT = 9;
    static constexpr int64_t ITEM_COUNT = 14;

    static constexpr std::array<std::string_view, WEAPON_COUNT> IDS = {
        "colt", "mp18", "enfield", "mauser", "auto5", "double", "vickers", "mg0815", "spade"};
    static constexpr std::array<std::string_view, ITEM_COUNT> TITLES = {
        "Colt",          "MP 18",          "Enfield",     "Mauser",      "Browning Auto-5",
        "Двустволка",    "Vickers",        "MG 08/15",    "Лопатка",     "Гранаты",
        "Мешки с песком", "Колючка 1×5",   "Колючка 3×5", "Взрывная бочка"};
    static constexpr std::array<int64_t, ITEM_COUNT> COSTS = {3, 11, 5, 7, 13, 9, 19, 16, 0, 6, 3, 4, 6, 4};
    static constexpr std::array<std::string_view, WEAPON_COUNT> NODES = {
        "TrailColt",    "ZombieMP18",    "ZombieEnfield", "ZombieMauser", "ZombieAuto5",
        "ZombieDouble", "ZombieVickers", "ZombieMG0815",  "ZombieSpade"};
    static constexpr std::array<Grip, WEAPON_COUNT> GRIPS = {PISTOL,  SMG,         RIFLE,       RIFLE, SHOTGUN,
                                                             SHOTGUN, MACHINE_GUN, MACHINE_GUN, MELEE};
    // Seconds between shots; the Colt's 0 keeps the fighter's own pistol interval.
    static constexpr std::array<double, WEAPON_COUNT> INTERVALS = {0.0, 0.132, 0.61, 0.65, 0.3,
                                                                   0.78, 0.105, 0.12, 0.64};
    static constexpr std::array<int64_t, WEAPON_COUNT> DAMAGE = {2, 1, 4, 4, 1, 1, 2, 2, 3};
    static constexpr std::array<int64_t, WEAPON_COUNT> PELLETS = {1, 1, 1, 1, 5, 7, 1, 1, 1};
    // Clip families by grip class: the shotguns share the rifle clips.
    static constexpr std::array<std::string_view, 6> CLIPS = {"pistol", "mp18", "rifle", "rifle", "vickers", "spade"};
    // Prop scenes of the buildable items, indexed by id − BAGS.
    static constexpr std::array<std::string_view, 4> BUILD_SCENES = {
        "props/sandbag_cover_2x1", "props/barbed_wire_1x5", "props/barbed_wire_3x5", "props/explosive_barrel"};
    // Marker suffixes joined to a prop node name.
    static constexpr std::array<std::string_view, 4> MARKERS = {"Muzzle", "Ejection", "Support", "BarrelRear"};

    static constexpr std::array<Weapon, WEAPON_COUNT> PROGRESSION = {SPADE, COLT,   ENFIELD, MAUSER, DOUBLE,
                                                                     MP18,  AUTO5,  MG0815,  VICKERS};
    static constexpr int64_t UNLOCK_INTERVAL = 30;
    static constexpr int64_t OPENING_WEAPONS = int64_t{1} << SPADE;

    Gear() = delete;

    static bool is_weapon(int64_t id) { return id >= 0 && id < WEAPON_COUNT; }
    static bool is_building(int64_t id) { return id >= BAGS && id < ITEM_COUNT; }
    static bool can_rotate(int64_t id) { return id >= BAGS && id <= WIDE_WIRE; }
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
