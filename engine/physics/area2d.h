#pragma once
// A region that detects (a Box2D sensor): never blocks anything. While monitoring, each world step finds
// the bodies and monitorable areas whose layer its mask includes and that overlap it. The overlap lists keep
// a stable order: earlier entrants first, simultaneous entrants in world registration order.
#include <vector>

#include "engine/core/signal.h"
#include "engine/physics/collision_object2d.h"

namespace qrv {

class PhysicsBody2D;

class Area2D : public CollisionObject2D {
  public:
    Area2D() : CollisionObject2D(Kind::AREA) {}
    ~Area2D() override;
    std::string_view get_class() const override { return "Area2D"; }

    // Switching monitoring off empties the lists at the next step, with exit notices.
    void set_monitoring(bool on) { monitoring_ = on; }
    bool is_monitoring() const { return monitoring_; }
    // Whether other monitoring areas can detect this one (queries find it either way).
    void set_monitorable(bool on) { monitorable_ = on; }
    bool is_monitorable() const { return monitorable_; }

    const std::vector<PhysicsBody2D*>& get_overlapping_bodies() const { return bodies_; }
    const std::vector<Area2D*>& get_overlapping_areas() const { return areas_; }
    bool has_overlapping_bodies() const { return !bodies_.empty(); }
    bool overlaps_body(const PhysicsBody2D& body) const;
    bool overlaps_area(const Area2D& area) const;

    // Emitted at the end of the world step in which the change was found, still inside the step (layer
    // changes made by handlers wait until it ends). Within one area the exits of a step come first.
    Signal<PhysicsBody2D*> body_entered;
    Signal<PhysicsBody2D*> body_exited;
    Signal<Area2D*> area_entered;
    Signal<Area2D*> area_exited;

  private:
    friend class PhysicsWorld2D;

    bool monitoring_ = true;
    bool monitorable_ = true;
    std::vector<PhysicsBody2D*> bodies_;
    std::vector<Area2D*> areas_;
};

}  // namespace qrv
