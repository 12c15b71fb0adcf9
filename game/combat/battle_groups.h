#pragma once
// The named groups through which battle objects find each other: who takes enemy fire and blasts,
// what can be broken, which side a fighter or a crew is on.
namespace qrv::combat::groups {

inline constexpr const char* FRIENDLY = "friendly_units";
inline constexpr const char* GRENADE_TARGETS = "grenade_targets";
inline constexpr const char* HOSTILE = "hostile_infantry";
inline constexpr const char* BARRELS = "explosive_barrels";
inline constexpr const char* CRATES = "destructible_crates";
inline constexpr const char* BARRACKS = "destructible_barracks";
inline constexpr const char* WIRE = "wire_barriers";
inline constexpr const char* PVP_FIGHTERS = "pvp_fighters";
inline constexpr const char* PVP_DEFENSES = "pvp_defenses";
inline constexpr const char* PVP_REINFORCEMENTS = "pvp_reinforcements";
inline constexpr const char* DEATH_RUN_RACERS = "death_run_racers";

}  // namespace qrv::combat::groups
