#pragma once
// What a battle root offers to its replication node, its snapshot, its briefing and the bots, split
// by role so that a mode implements only what it has.
//
// `Battlefield` is what every battle root has: its world node, the opening hold, the battle's
// effects, its fighters by seat, the camera whose bounds hold every aim point, the end of the
// battle and the restart. The roles below it are optional; a caller looks one up with `role_of`
// and goes without it when the root lacks it:
//   SnapshotSource    the full snapshot's common rows: crews, the end screen, model infantry
//   BattleObjectives  the tank and the barracks (briefing, bots' sieges, the tank row)
//   CampaignFront     the campaign's enemies, stage, waves and tank alarm
//   SquadLives        lives and respawn clocks by seat, and their overlay
//   CaptureRound      the capture zone's row
//   Reserves          reinforcements by label
//   CampaignRecord    a campaign map's own record
//   Forces            troopers beside the seats that bot medics also heal
// A root that plays online derives from `Battlefield` and its roles beside its node class.
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variant.h"
#include "engine/core/vector2.h"

namespace qrv {
class Button;
class Label;
class Node;
class Node2D;
}  // namespace qrv

namespace qrv::combat {
class DepotCamera;
class GunEffects;
class Runner;
}  // namespace qrv::combat

namespace qrv::battle {

class destructible_barracks;
class tank_boss;

class Battlefield {
  public:
    virtual ~Battlefield() = default;

    // The battle root behind a node, or null.
    static Battlefield* of(Node* node);

    // The root as a 2D object of the world (its physics space, its own physics step).
    virtual Node2D& battle_root() = 0;
    // Holds the battle at entry on every peer; the host releases it when the match goes live.
    virtual void set_opening_hold(bool hold) = 0;
    virtual combat::GunEffects* gun_effects() = 0;
    // No input is taken after the end; a restart request only after it.
    virtual bool battle_finished() const = 0;
    // This peer's fighter, or null.
    virtual combat::Runner* local_fighter() = 0;
    // The squad by seat: human seats are fighters (`Runner`), AI seats squadmates
    // (`AllyRifleman`); null where a seat has none.
    virtual std::vector<Node2D*> fighters() = 0;
    // The battle camera; remote aim points are clamped into its world bounds.
    virtual combat::DepotCamera* camera() = 0;
    // The host's restart, from its own button or a client's request; clients only ask for it.
    // A root without a restart ignores it.
    virtual void restart_battle() {}
    // The campaign map a cleared level goes on to; empty outside the campaign.
    virtual std::string next_campaign_map() const { return {}; }
    // The node holding the medkit pickups: the root's child "MedkitDrops" unless overridden.
    virtual Node2D* medkit_drops();
    // The mean of a point list (a footprint's anchor); empty gives the origin.
    virtual Vector2 polygon_center(std::span<const Vector2> points) const;
};

// The role `Role` of a battle root, or null when the root does not have it.
template <class Role>
Role* role_of(Battlefield* field) {
    return dynamic_cast<Role*>(field);
}

// What the full snapshot reads and writes on every root that sends one.
class SnapshotSource {
  public:
    virtual ~SnapshotSource() = default;
    // The node whose children are the crews (`Defense`), in the order the crew rows use.
    virtual Node* emplacements() = 0;
    // The end screen: its title, its button, and the operation that ends the battle with a title.
    virtual Label* death_title() = 0;
    virtual Button* restart_button() = 0;
    virtual void show_restart(const std::string& title) = 0;
    // Units drawn from models carry their art's own pose rows.
    virtual bool infantry_3d() const { return false; }
};

// The battle's objectives: the tank and the barracks.
class BattleObjectives {
  public:
    virtual ~BattleObjectives() = default;
    // The tank: the boss whose destruction clears a campaign stage, or PvP's capture tank.
    virtual tank_boss* tank() = 0;
    // The level's barracks; clients hide their spawn flags when the tank falls.
    virtual std::vector<destructible_barracks*> barracks() = 0;
};

// The campaign's front: its enemies, stage and waves.
class CampaignFront {
  public:
    virtual ~CampaignFront() = default;
    // The node whose children are the enemy soldiers.
    virtual Node* opponents() = 0;
    virtual int stage_number() const = 0;
    virtual void set_stage_number(int stage) = 0;
    virtual int wave_index() const = 0;
    virtual void set_wave_index(int wave) = 0;
    virtual bool stage_cleared() const = 0;
    virtual void set_stage_cleared(bool cleared) = 0;
    // The tank's first hit: the client's own announcement when a snapshot first shows it.
    virtual void on_tank_attacked() = 0;
    // A new enemy that is not yet in the scene, for a replica a snapshot names; null: the plain
    // enemy rifleman.
    virtual std::unique_ptr<Node2D> create_rifleman() { return nullptr; }
};

// Lives left and seconds until respawn, by seat.
class SquadLives {
  public:
    virtual ~SquadLives() = default;
    virtual std::vector<int> lives() const = 0;
    virtual void set_lives(const std::vector<int>& lives) = 0;
    virtual std::vector<float> respawn_times() const = 0;
    virtual void set_respawn_times(const std::vector<float>& times) = 0;
    // Rebuilds the respawn overlay from the lives and times.
    virtual void update_respawn_status() = 0;
};

// PvP: the capture zone's row.
class CaptureRound {
  public:
    virtual ~CaptureRound() = default;
    virtual Variant capture_snapshot() = 0;
    virtual void apply_capture_snapshot(const Variant& value) = 0;
};

// Reinforcements by label, in creation order.
class Reserves {
  public:
    virtual ~Reserves() = default;
    virtual std::vector<std::pair<std::string, combat::Runner*>> reinforcements() = 0;
    virtual combat::Runner* add_reinforcement(const std::string& label, int team, Vector2 at) = 0;
    virtual void remove_reinforcement(const std::string& label) = 0;
};

// A campaign map's own record (the Flanders campaign).
class CampaignRecord {
  public:
    virtual ~CampaignRecord() = default;
    virtual Variant campaign_snapshot() = 0;
    virtual void apply_campaign_snapshot(const Variant& value) = 0;
};

// Troopers beside the seat fighters that bot medics also heal (a wave defense's forces).
class Forces {
  public:
    virtual ~Forces() = default;
    virtual std::vector<Node2D*> forces() = 0;
};

}  // namespace qrv::battle
