/*
 * Picks the figures a shot uses: a sidearm reads its tunable members, the other kinds the fixed
 * table in fire_figures. The report is chosen by team first, then by loadout, then by kind.
 */
#include "game/combat/fighter_weapon.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/combat/runner.h"

namespace qrv::combat {

namespace {

// Loadouts that carry another side's or a captured weapon keep its own report.
struct LoadoutReport {
    std::string_view weapon;
    const char* report;
};
constexpr std::array<LoadoutReport, 6> LOADOUT_REPORTS = {{
    {"mg08", Runner::MG_REPORT},
    {"captured_wood", Runner::LUGER_REPORT},
    {"mauser", Runner::MAUSER_REPORT},
    {"mauser_scoped", Runner::MAUSER_REPORT},
    {"mauser_bayonet", Runner::MAUSER_REPORT},
    {"mauser_scoped_bayonet", Runner::MAUSER_REPORT},
}};

}  // namespace

float FighterWeapon::interval() const {
    return sidearm() ? sidearm_interval : figures().interval;
}

float FighterWeapon::reach() const {
    return sidearm() ? sidearm_reach : figures().reach;
}

int FighterWeapon::hostile_damage() const {
    return sidearm() ? sidearm_hit_damage : figures().hostile_damage;
}

int FighterWeapon::pellets() const {
    // The tuned count is a plain int, so 0 becomes 1 and 100 becomes 64.
    return std::clamp(sidearm_pellets, 1, MAX_PELLETS);
}

std::string FighterWeapon::report_for(FireKind kind, int team, std::string_view campaign_weapon) {
    // Team 1 is settled before the loadout table, so a loadout id has no effect there.
    if (team == 1) return kind == FireKind::RIFLE ? Runner::MAUSER_REPORT : Runner::MG_REPORT;
    // Ids must match whole, which is why each mauser variant has its own row.
    for (const LoadoutReport& r : LOADOUT_REPORTS)
        if (r.weapon == campaign_weapon) return r.report;
    switch (kind) {
        case FireKind::SIDEARM:
            return Runner::REVOLVER_REPORT;
        case FireKind::RIFLE:
            return Runner::RIFLE_REPORT;
        case FireKind::MACHINE_GUN:
            break;
    }
    // Empty for an unlisted machine gun; emit_round then cycles through ROUNDS.
    return {};
}

}  // namespace qrv::combat
