#pragma once
// A body that blocks and is blocked (as opposed to an area). Collision exceptions switch blocking off
// between two given bodies both ways, for contacts, motion tests and character moves alike.
#include <optional>
#include <vector>

#include "engine/physics/collision_object2d.h"
#include "engine/physics/kinematic_collision2d.h"

namespace qrv {

class PinJoint2D;

class PhysicsBody2D : public CollisionObject2D {
  public:
    static constexpr float DEFAULT_SAFE_MARGIN = 0.08f;

    ~PhysicsBody2D() override;
    std::string_view get_class() const override { return "PhysicsBody2D"; }

    void add_collision_exception_with(PhysicsBody2D& other);
    void remove_collision_exception_with(PhysicsBody2D& other);
    bool has_collision_exception_with(const PhysicsBody2D& other) const;
    // Whether an active pin that switches collision off joins the two bodies.
    bool is_pinned_without_collision_to(const PhysicsBody2D& other) const;
    const std::vector<PhysicsBody2D*>& get_collision_exceptions() const { return exceptions_; }

    // Would moving by `motion` (pixels) from `from` hit something this body is blocked by? The optional
    // collision receives the details. The body itself does not move.
    bool test_move(const Transform2D& from, Vector2 motion, KinematicCollision2D* collision = nullptr,
                   float safe_margin = DEFAULT_SAFE_MARGIN, bool recovery_as_collision = false) const;
    // Moves by `motion` until something blocks, stopping `safe_margin` short of it.
    std::optional<KinematicCollision2D> move_and_collide(Vector2 motion, bool test_only = false,
                                                         float safe_margin = DEFAULT_SAFE_MARGIN,
                                                         bool recovery_as_collision = false);

  protected:
    explicit PhysicsBody2D(Kind kind) : CollisionObject2D(kind) {}

  private:
    friend class PinJoint2D;
    void link_joint(PinJoint2D* joint);
    void unlink_joint(PinJoint2D* joint);

    std::vector<PhysicsBody2D*> exceptions_;
    std::vector<PinJoint2D*> joints_;
};

}  // namespace qrv
