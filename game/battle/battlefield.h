#pragma once
// What a battle root offers to its replication node and to the bots: the battle's effects, its
// fighters by seat, the camera whose bounds hold every aim point, the opening hold, the end of the
// battle and the restart. A root that plays online derives from it beside its node class.
//
// The second half is what the full battle snapshot reads on the host and writes on the clients.
// Every member has a neutral default (no enemies, no crews, no tank, stage 1, nothing to apply),
// so a root overrides only what its battle has: the campaign its enemies, crews, tank, lives and
// end screen; the PvP arena its capture state and reserves.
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
    virtual void restart_battle() {}
    // The campaign map a cleared level goes on to; empty outside the campaign.
    virtual std::string next_campaign_map() const { return {}; }

    // ---- Read and written by the full snapshot ----

    // The node holding the medkit pickups: the root's child "MedkitDrops" unless overridden.
    virtual Node2D* medkit_drops();
    // The node whose children are the crews (`Defense`), in the order the crew rows use.
    virtual Node* emplacements() { return nullptr; }
    // The node whose children are the enemy soldiers (campaign).
    virtual Node* opponents() { return nullptr; }
    // The boss whose destruction clears a campaign stage; null where there is none.
    virtual tank_boss* tank() { return nullptr; }
    // The level's barracks; clients hide their spawn flags when the tank falls.
    virtual std::vector<destructible_barracks*> barracks() { return {}; }

    virtual int stage_number() const { return 1; }
    virtual void set_stage_number(int stage) {}
    virtual int wave_index() const { return 0; }
    virtual void set_wave_index(int wave) {}
    virtual bool stage_cleared() const { return false; }
    virtual void set_stage_cleared(bool cleared) {}

    // Lives left and seconds until respawn, by seat (campaign); empty where the battle has none.
    virtual std::vector<int> lives() const { return {}; }
    virtual void set_lives(const std::vector<int>& lives) {}
    virtual std::vector<float> respawn_times() const { return {}; }
    virtual void set_respawn_times(const std::vector<float>& times) {}
    // Rebuilds the respawn overlay from the lives and times.
    virtual void update_respawn_status() {}

    // The end screen: its title, its button, and the operation that ends the battle with a title.
    virtual Label* death_title() { return nullptr; }
    virtual Button* restart_button() { return nullptr; }
    virtual void show_restart(const std::string& title) {}

    // The tank's first hit: the client's own announcement when a snapshot first shows it.
    virtual void on_tank_attacked() {}
    // Units drawn from models carry their art's own pose rows.
    virtual bool infantry_3d() const { return false; }
    // A new enemy that is not yet in the scene, for a replica a snapshot names; null: the plain
    // enemy rifleman.
    virtual std::unique_ptr<Node2D> create_rifleman() { return nullptr; }

    // PvP: the capture zone's row, and the reserves by label in creation order.
    virtual Variant capture_snapshot() { return {}; }
    virtual void apply_capture_snapshot(const Variant& value) {}
    virtual std::vector<std::pair<std::string, combat::Runner*>> reinforcements() { return {}; }
    virtual combat::Runner* add_reinforcement(const std::string& label, int team, Vector2 at) { return nullptr; }
    virtual void remove_reinforcement(const std::string& label) {}

    // The Flanders campaign's own record; nothing elsewhere.
    virtual bool has_campaign_record() const { return false; }
    virtual Variant campaign_snapshot() { return {}; }
    virtual void apply_campaign_snapshot(const Variant& value) {}

    // ---- Read by the bots ----

    // The mean of a point list (a footprint's anchor); empty gives the origin.
    virtual Vector2 polygon_center(std::span<const Vector2> points) const;
    // Troopers beside the seat fighters that bot medics also heal (a wave defense's forces).
    virtual std::vector<Node2D*> forces() { return {}; }
};

}  // namespace qrv::battle
