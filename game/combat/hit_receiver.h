#pragma once
// What everything in a battle that can be shot, blown up, stabbed or healed offers: fighters,
// squadmates, riflemen, props, crews, the tank, zombies. Weapons find the receiver by its node
// (through `of`) and decide by the node's groups which calls it gets.
#include <limits>

#include "engine/core/vector2.h"

namespace qrv {
class Node;
class Node2D;
}  // namespace qrv

namespace qrv::combat {

class HitReceiver {
  public:
    static constexpr float INFINITE_CORE = std::numeric_limits<float>::infinity();

    virtual ~HitReceiver() = default;

    // The receiver behind a node, or null when the node offers none.
    static HitReceiver* of(Node* node);

    // Takes a hit. A damage of 0 means the receiver's own default hit, never a hit of nothing;
    // `use_cover` matters only to receivers that carry cover (fighters and squadmates), the rest
    // ignore it. Negative or non-finite damage is dropped.
    void receive_hit(float damage = 0.0f, bool use_cover = true);
    // The hit a receiver takes when a weapon names no damage (5 for fighters, 1 for the rest).
    virtual float default_damage() const = 0;

    // A blast near the receiver; distances are measured in blast-scaled space. Nothing by default.
    virtual void receive_blast(Vector2 center, Vector2 blast_scale, float radius, float core_radius = INFINITE_CORE) {}
    // Heals; true when anything was healed. Receivers that cannot be healed refuse.
    virtual bool restore_health(float amount) { return false; }
    // Where a fighter's tracer visibly ends on this receiver; the entry point by default.
    virtual Vector2 projectile_contact_point(Vector2 entry, Vector2 aim_target, Vector2 trace_end) { return entry; }
    virtual bool is_headshot_trace(Vector2 from, Vector2 to, bool assisted) { return false; }

    virtual bool is_downed() const { return false; }
    virtual bool is_destroyed() const { return false; }
    virtual float get_health() const { return 0.0f; }
    virtual float get_max_health() const { return 0.0f; }
    // Side in team modes; -1 without sides.
    virtual int get_team() const { return -1; }

  protected:
    // The checked hit: damage is finite and above 0 here.
    virtual void take_hit(float damage, bool use_cover) = 0;
};

}  // namespace qrv::combat
