#pragma once
// The fighter's weapon: how it fires (a machine gun, a bolt-action rifle or a sidearm, each with its
// fire figures), the loadout weapon it carries and its report, the sidearm tuning that art writes,
// and the state of its trigger (the cooldown and the queued tap shot).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/vector2.h"

namespace qrv::combat {

enum class FireKind : uint8_t { MACHINE_GUN, RIFLE, SIDEARM };

// What a kind of weapon does at each shot. The sidearm's interval and reach are the fighter's
// sidearm tuning; these are their defaults.
struct FireFigures {
    float interval;     // seconds between shots
    float recoil;       // art pixels of kick per shot, against the aim
    bool spread;        // the triangular machine-gun spread (British guns only)
    bool bolt;          // the case flies at the bolt's throw, not at the shot; bolt frames show
    bool repeats;       // a held trigger fires again (a sidearm only with aim assist, bots, tuning)
    int hostile_damage; // on "hostile_infantry"; 0 leaves the victim its own default hit
    float reach;        // trace length outside team modes
    float team_range;   // range from the feet in team modes
    int team_damage;    // on a fighter in team modes
};

constexpr FireFigures fire_figures(FireKind kind) {
    switch (kind) {
        case FireKind::RIFLE:
            return {0.44f, 1.9f, false, true, true, 3, 740.0f, 800.0f, 48};
        case FireKind::SIDEARM:
            return {0.48f, 1.9f, false, false, false, 2, 430.0f, 430.0f, 13};
        case FireKind::MACHINE_GUN:
            break;
    }
    return {0.108f, 3.5f, true, false, true, 0, 740.0f, 800.0f, 13};
}

class FighterWeapon {
  public:
    static constexpr int MAX_PELLETS = 64;

    FireKind kind = FireKind::MACHINE_GUN;
    // Loadout weapon id: "lewis", "enfield_scoped", "webley", "unarmed", "mg08", ...
    std::string campaign_weapon;
    // The weapon's report; empty: the effects' own default for the kind.
    std::string report;

    // Sidearm tuning (the arsenal art rewrites it when the weapon changes).
    bool sidearm_auto_repeat = false;
    float sidearm_interval = fire_figures(FireKind::SIDEARM).interval;
    int sidearm_hit_damage = fire_figures(FireKind::SIDEARM).hostile_damage;
    int sidearm_pellets = 1;
    float sidearm_reach = fire_figures(FireKind::SIDEARM).reach;

    // Trigger state: seconds until the next shot, the queued tap shot, a held trigger ignored until
    // released.
    float cooldown = 0.0f;
    bool tap_pending = false;
    Vector2 tap_target;
    bool fire_suppressed = false;

    bool rifle() const { return kind == FireKind::RIFLE; }
    bool sidearm() const { return kind == FireKind::SIDEARM; }
    bool machine_gun() const { return kind == FireKind::MACHINE_GUN; }
    FireFigures figures() const { return fire_figures(kind); }
    // Seconds between shots and trace reach outside team modes, the sidearm's as tuned.
    float interval() const;
    float reach() const;
    // Damage on "hostile_infantry"; 0 leaves the victim its own default hit.
    int hostile_damage() const;
    // Bullets per shot, 1 … MAX_PELLETS.
    int pellets() const;
    // A scoped rifle: the faster tracer, the prominent bolt case, one shot sets off a barrel.
    bool scoped() const { return campaign_weapon.find("_scoped") != std::string::npos; }

    // The report a fighter of `team` gets for this weapon and loadout (empty: the effects' default).
    static std::string report_for(FireKind kind, int team, std::string_view campaign_weapon);
};

}  // namespace qrv::combat
