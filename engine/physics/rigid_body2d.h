#pragma once
// A body moved by Box2D's solver (the ragdoll's bones). Values are in pixels and seconds: velocities in px/s,
// impulses in mass·px/s, angular impulses in mass·px²/s, inertia in mass·px². Mass is in the solver's own
// units and is spread over the shapes by their area. Settings made before the body enters a world apply when
// it does.
#include "engine/physics/physics_body2d.h"

namespace qrv {

class RigidBody2D : public PhysicsBody2D {
  public:
    RigidBody2D() : PhysicsBody2D(Kind::RIGID) {}
    ~RigidBody2D() override;

    std::string_view get_class() const override { return "RigidBody2D"; }
    Transform2D get_physics_transform() const override;

    // Non-finite or non-positive values are refused.
    void set_mass(float mass);
    float get_mass() const { return mass_; }
    float get_inverse_mass() const;
    // About the centre of mass; 0 outside a world or without shapes.
    float get_inertia() const;
    float get_inverse_inertia() const;
    Vector2 get_center_of_mass_global() const;

    void set_gravity_scale(float scale);
    float get_gravity_scale() const { return gravity_scale_; }
    void set_linear_damp(float damp);
    float get_linear_damp() const { return linear_damp_; }
    void set_angular_damp(float damp);
    float get_angular_damp() const { return angular_damp_; }
    // Before each step its motion is swept against everything it is blocked by (other moving bodies where
    // they stand), and whatever would carry it into something is taken off, so small fast parts do not
    // tunnel. Without it a body steps discretely and a fast one can pass through thin things.
    void set_continuous_cd(bool on);
    bool is_continuous_cd() const { return continuous_cd_; }
    void set_can_sleep(bool on);
    bool is_able_to_sleep() const { return can_sleep_; }
    void set_sleeping(bool sleeping);
    bool is_sleeping() const;
    // A frozen body stays where it is and acts like scenery until thawed.
    void set_freeze_enabled(bool frozen);
    bool is_freeze_enabled() const { return frozen_; }
    void set_lock_rotation_enabled(bool locked);
    bool is_lock_rotation_enabled() const { return lock_rotation_; }

    void set_linear_velocity(Vector2 velocity);
    Vector2 get_linear_velocity() const;
    void set_angular_velocity(float velocity);
    float get_angular_velocity() const;

    void apply_central_impulse(Vector2 impulse);
    // `offset` is from the body's origin, in world axes.
    void apply_impulse(Vector2 impulse, Vector2 offset);
    void apply_torque_impulse(float impulse);
    // Forces and torques act during the next step only.
    void apply_central_force(Vector2 force);
    void apply_force(Vector2 force, Vector2 offset);
    void apply_torque(float torque);

  protected:
    void configure_body_def(b2BodyDef& def) const override;
    void on_body_created() override;
    void on_body_destroying() override;
    void on_fixtures_changed() override;
    float fixture_density() const override { return 1.0f; }
    void sync_to_node() override;

  private:
    void apply_mass();

    float mass_ = 1.0f;
    float gravity_scale_ = 1.0f;
    float linear_damp_ = 0.0f;
    float angular_damp_ = 0.0f;
    bool continuous_cd_ = false;
    bool can_sleep_ = true;
    bool frozen_ = false;
    bool lock_rotation_ = false;
    Vector2 linear_velocity_;
    float angular_velocity_ = 0.0f;
};

}  // namespace qrv
