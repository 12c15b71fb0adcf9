/*
 * Checks the firing figures of each weapon kind, the sidearm settings that may replace them, and
 * the choice of report by kind, team and loadout. The figures belong to the kind, while interval,
 * reach and hostile damage are read through methods that put the sidearm's own settings in their
 * place. Reports are chosen without a weapon object, from the arguments alone.
 */
#include "game/combat/fighter_weapon.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/combat/runner.h"

using qrv::combat::FighterWeapon;
using qrv::combat::FireKind;
using qrv::combat::Runner;

TEST(FighterWeapon, EachKindFiresByItsFigures) {
    struct Case {
        FireKind kind;
        float interval, recoil;
        bool spread, bolt, repeats;
        int hostile_damage;
        float reach, team_range;
        int team_damage;
    };
    const std::vector<Case> cases = {
        {FireKind::MACHINE_GUN, 0.108f, 3.5f, true, false, true, 0, 740, 800, 13},
        {FireKind::RIFLE, 0.44f, 1.9f, false, true, true, 3, 740, 800, 48},
        {FireKind::SIDEARM, 0.48f, 1.9f, false, false, false, 2, 430, 430, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Made anew for each kind, because the sidearm settings written further down would
        // otherwise reach the next round of checks.
        FighterWeapon w;
        w.kind = c.kind;
        EXPECT_FLOAT_EQ(w.interval(), c.interval);
        EXPECT_FLOAT_EQ(w.figures().recoil, c.recoil);
        EXPECT_EQ(w.figures().spread, c.spread);
        EXPECT_EQ(w.figures().bolt, c.bolt);
        EXPECT_EQ(w.figures().repeats, c.repeats);
        EXPECT_EQ(w.hostile_damage(), c.hostile_damage);
        EXPECT_FLOAT_EQ(w.reach(), c.reach);
        EXPECT_FLOAT_EQ(w.figures().team_range, c.team_range);
        EXPECT_EQ(w.figures().team_damage, c.team_damage);

        // The sidearm tuning that art writes counts for the sidearm only.
        w.sidearm_interval = 0.2f;
        w.sidearm_reach = 405.0f;
        w.sidearm_hit_damage = 4;
        // The settings are written for each of the three kinds; the machine gun and the rifle must
        // go on giving their own figures.
        const bool sidearm = c.kind == FireKind::SIDEARM;
        EXPECT_FLOAT_EQ(w.interval(), sidearm ? 0.2f : c.interval);
        EXPECT_FLOAT_EQ(w.reach(), sidearm ? 405.0f : c.reach);
        EXPECT_EQ(w.hostile_damage(), sidearm ? 4 : c.hostile_damage);
    }
    // The fighter's firing constants are these figures.
    EXPECT_FLOAT_EQ(Runner::FIRE_INTERVAL, 0.108f);
    EXPECT_FLOAT_EQ(Runner::RIFLE_INTERVAL, 0.44f);
    EXPECT_FLOAT_EQ(Runner::REVOLVER_INTERVAL, 0.48f);
    EXPECT_FLOAT_EQ(Runner::REVOLVER_REACH, 430.0f);
    EXPECT_FLOAT_EQ(Runner::TRACE_REACH, 740.0f);
    EXPECT_FLOAT_EQ(Runner::PVP_WEAPON_RANGE, 800.0f);
    EXPECT_EQ(Runner::PVP_RIFLE_DAMAGE, 48);
    EXPECT_EQ(Runner::PVP_MG_DAMAGE, 13);
}

TEST(FighterWeapon, PelletsStayWithinBoundsAndScopesAreRead) {
    FighterWeapon w;
    // The count is held between 1 and 64 when read: 0 and -3 give one pellet and 1000 gives 64.
    for (auto [set, got] : std::vector<std::pair<int, int>>{{1, 1}, {5, 5}, {0, 1}, {-3, 1}, {1000, 64}}) {
        w.sidearm_pellets = set;
        EXPECT_EQ(w.pellets(), got) << set;
    }
    // The scope is recognised inside the id as well as at its end, as the bayonet variant shows.
    for (auto [id, scoped] : std::vector<std::pair<const char*, bool>>{
             {"enfield", false}, {"enfield_scoped", true}, {"mauser_scoped_bayonet", true}, {"lewis", false}}) {
        w.campaign_weapon = id;
        EXPECT_EQ(w.scoped(), scoped) << id;
    }
}

TEST(FighterWeapon, ReportsByKindTeamAndLoadout) {
    struct Case {
        FireKind kind;
        int team;
        const char* weapon;
        std::string report;
    };
    // For team 1 the kind decides: the rifle gets MAUSER_REPORT and the other two MG_REPORT, even
    // with a webley. For teams 0 and -1 the weapon counts too, and a rifle whose id is not among
    // the named mauser loadouts gets RIFLE_REPORT. A machine gun there depends on its id as well:
    // mg08 gives MG_REPORT, while lewis gives an empty report.
    const std::vector<Case> cases = {
        {FireKind::RIFLE, 1, "enfield", Runner::MAUSER_REPORT},
        {FireKind::MACHINE_GUN, 1, "lewis", Runner::MG_REPORT},
        {FireKind::SIDEARM, 1, "webley", Runner::MG_REPORT},
        {FireKind::MACHINE_GUN, -1, "mg08", Runner::MG_REPORT},
        {FireKind::SIDEARM, 0, "captured_wood", Runner::LUGER_REPORT},
        {FireKind::RIFLE, -1, "mauser", Runner::MAUSER_REPORT},
        {FireKind::RIFLE, 0, "mauser_scoped", Runner::MAUSER_REPORT},
        {FireKind::RIFLE, -1, "mauser_bayonet", Runner::MAUSER_REPORT},
        {FireKind::RIFLE, -1, "mauser_scoped_bayonet", Runner::MAUSER_REPORT},
        {FireKind::SIDEARM, -1, "webley", Runner::REVOLVER_REPORT},
        {FireKind::RIFLE, -1, "enfield_scoped", Runner::RIFLE_REPORT},
        {FireKind::MACHINE_GUN, -1, "lewis", ""},
        {FireKind::MACHINE_GUN, 0, "unarmed", ""},
        {FireKind::RIFLE, -1, "mauser_", Runner::RIFLE_REPORT},  // only the named loadouts
    };
    for (const Case& c : cases)
        EXPECT_EQ(FighterWeapon::report_for(c.kind, c.team, c.weapon), c.report) << c.weapon << " team " << c.team;
}
