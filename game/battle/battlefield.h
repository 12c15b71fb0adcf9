#pragma once
// What a battle root offers to its replication node and to the bots: the battle's effects, its
// fighters by seat, the camera whose bounds hold every aim point, the opening hold, the end of the
// battle and the restart. A root that plays online derives from it beside its node class.
#include <span>
#include <string>
#include <vector>

#include "engine/core/vector2.h"

namespace qrv {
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
    // The fighters by seat (null where a seat has none).
    virtual std::vector<combat::Runner*> fighters() = 0;
    // The battle camera; remote aim points are clamped into its world bounds.
    virtual combat::DepotCamera* camera() = 0;
    // The host's restart, from its own button or a client's request; clients only ask for it.
    virtual void restart_battle() {}
    // The campaign map a cleared level goes on to; empty outside the campaign.
    virtual std::string next_campaign_map() const { return {}; }

    // --- what the bots read ---
    // Every barracks of the battle, standing or not; besieging bots pick theirs from it.
    virtual std::vector<destructible_barracks*> barracks() { return {}; }
    // The mean of a point list (a footprint's anchor); empty gives the origin.
    virtual Vector2 polygon_center(std::span<const Vector2> points) const;
    // Troopers beside the seat fighters that bot medics also heal (a wave defense's forces).
    virtual std::vector<Node2D*> forces() { return {}; }
};

}  // namespace qrv::battle
