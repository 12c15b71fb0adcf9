/*
 * Drives a Box2D body from values given in pixels. Setters keep their value and pass it on when a
 * body exists; configure_body_def replays the kept values into a new body, and on_body_destroying
 * reads pose and velocity back. Mass goes another way: apply_mass overrides what Box2D derives
 * from the fixtures, so it must run again after each call here that makes Box2D recompute mass.
 */
#include "engine/physics/rigid_body2d.h"

#include <box2d/b2_fixture.h>

#include <cmath>

#include "engine/physics/physics_units.h"

namespace qrv {
namespace {

// Inertia, torque and angular impulse carry length squared, so they convert by the square of the
// scale: at, say, 50 pixels per metre, 2500 would become 1.
constexpr float PX2_PER_M2 = PIXELS_PER_METRE * PIXELS_PER_METRE;

bool finite_non_negative(float v) {
    return std::isfinite(v) && v >= 0.0f;
}

}  // namespace

RigidBody2D::~RigidBody2D() {
    // Called here because, once a base destructor runs, virtual calls no longer reach this class's
    // overrides such as on_body_destroying.
    exit_world();
}

Transform2D RigidBody2D::get_physics_transform() const {
    if (!body_) return CollisionObject2D::get_physics_transform();
    // Box2D holds just an angle and a position, so the shape basis is multiplied back in, on the
    // body's local side.
    return Transform2D(body_->GetAngle(), from_b2(body_->GetPosition())) * get_shape_basis();
}

void RigidBody2D::sync_to_node() {
    if (!body_ || frozen_ || !body_->IsAwake()) return;
    Node2D::set_global_transform(get_physics_transform());
    // What the node now reads back (rounded through its parts) counts as given, so no teleport follows.
    node_transform_ = get_global_transform();
    update_collision_descendants();
}

void RigidBody2D::set_mass(float mass) {
    if (!std::isfinite(mass) || mass <= 0.0f) return;
    mass_ = mass;
    apply_mass();
}

float RigidBody2D::get_inverse_mass() const {
    if (frozen_) return 0.0f;
    // mass_ starts at 1 and set_mass refuses zero, so the divisor is positive.
    return 1.0f / mass_;
}

float RigidBody2D::get_inertia() const {
    if (!body_ || frozen_) return 0.0f;
    b2Vec2 c = body_->GetLocalCenter();
    // GetInertia is about the body's origin; the parallel axis term moves it to the centre of
    // mass. With inertia 20, mass 2 and a centre 3 m away, 20 - 2 * 9 leaves 2.
    float about_centre = body_->GetInertia() - body_->GetMass() * b2Dot(c, c);
    return about_centre > 0.0f ? about_centre * PX2_PER_M2 : 0.0f;
}

float RigidBody2D::get_inverse_inertia() const {
    float inertia = get_inertia();
    return inertia > 0.0f && !lock_rotation_ ? 1.0f / inertia : 0.0f;
}

Vector2 RigidBody2D::get_center_of_mass_global() const {
    if (!body_) return get_physics_transform().origin;
    return from_b2(body_->GetWorldCenter());
}

void RigidBody2D::set_gravity_scale(float scale) {
    if (!std::isfinite(scale)) return;
    gravity_scale_ = scale;
    if (body_) body_->SetGravityScale(scale);
}

void RigidBody2D::set_linear_damp(float damp) {
    if (!finite_non_negative(damp)) return;
    linear_damp_ = damp;
    if (body_) body_->SetLinearDamping(damp);
}

void RigidBody2D::set_angular_damp(float damp) {
    if (!finite_non_negative(damp)) return;
    angular_damp_ = damp;
    if (body_) body_->SetAngularDamping(damp);
}

void RigidBody2D::set_continuous_cd(bool on) {
    continuous_cd_ = on;
    if (body_) body_->SetBullet(on);
}

void RigidBody2D::set_can_sleep(bool on) {
    can_sleep_ = on;
    if (body_) body_->SetSleepingAllowed(on);
}

void RigidBody2D::set_sleeping(bool sleeping) {
    // Putting a body to sleep also makes Box2D zero its velocities and pending forces.
    if (body_) body_->SetAwake(!sleeping);
}

bool RigidBody2D::is_sleeping() const {
    return body_ && !body_->IsAwake();
}

void RigidBody2D::set_freeze_enabled(bool frozen) {
    if (frozen_ == frozen) return;
    frozen_ = frozen;
    if (!body_) return;
    if (frozen) {
        linear_velocity_ = get_linear_velocity();
        angular_velocity_ = get_angular_velocity();
        body_->SetType(b2_kinematicBody);
        // A kinematic body still moves by its velocity, so both parts must be zero to hold it in
        // place.
        body_->SetLinearVelocity({0.0f, 0.0f});
        body_->SetAngularVelocity(0.0f);
    } else {
        body_->SetType(b2_dynamicBody);
        // SetType has just recomputed the mass from fixture density. This needs frozen_ already
        // cleared, as apply_mass skips frozen bodies.
        apply_mass();
        body_->SetLinearVelocity(to_b2(linear_velocity_));
        body_->SetAngularVelocity(angular_velocity_);
        body_->SetAwake(true);
    }
}

void RigidBody2D::set_lock_rotation_enabled(bool locked) {
    lock_rotation_ = locked;
    if (body_) {
        body_->SetFixedRotation(locked);
        // SetFixedRotation stops the spin and recomputes the mass from density when the flag
        // changes, so the wanted mass is applied again.
        apply_mass();
    }
}

void RigidBody2D::set_linear_velocity(Vector2 velocity) {
    if (!velocity.is_finite()) return;
    linear_velocity_ = velocity;
    // While frozen the value is just stored; thawing hands it to the body.
    if (body_ && !frozen_) body_->SetLinearVelocity(to_b2(velocity));
}

Vector2 RigidBody2D::get_linear_velocity() const {
    if (!body_ || frozen_) return frozen_ ? Vector2{} : linear_velocity_;
    return from_b2(body_->GetLinearVelocity());
}

void RigidBody2D::set_angular_velocity(float velocity) {
    if (!std::isfinite(velocity)) return;
    angular_velocity_ = velocity;
    if (body_ && !frozen_) body_->SetAngularVelocity(velocity);
}

float RigidBody2D::get_angular_velocity() const {
    if (!body_ || frozen_) return frozen_ ? 0.0f : angular_velocity_;
    return body_->GetAngularVelocity();
}

void RigidBody2D::apply_central_impulse(Vector2 impulse) {
    if (body_ && !frozen_ && impulse.is_finite()) body_->ApplyLinearImpulseToCenter(to_b2(impulse), true);
}

void RigidBody2D::apply_impulse(Vector2 impulse, Vector2 offset) {
    if (!body_ || frozen_ || !impulse.is_finite() || !offset.is_finite()) return;
    // Box2D wants a world point. GetPosition is the origin, not the centre of mass, so even a zero
    // offset can spin a body whose shapes sit off-centre.
    body_->ApplyLinearImpulse(to_b2(impulse), body_->GetPosition() + to_b2(offset), true);
}

void RigidBody2D::apply_torque_impulse(float impulse) {
    if (body_ && !frozen_ && std::isfinite(impulse)) body_->ApplyAngularImpulse(impulse / PX2_PER_M2, true);
}

void RigidBody2D::apply_central_force(Vector2 force) {
    if (body_ && !frozen_ && force.is_finite()) body_->ApplyForceToCenter(to_b2(force), true);
}

void RigidBody2D::apply_force(Vector2 force, Vector2 offset) {
    if (!body_ || frozen_ || !force.is_finite() || !offset.is_finite()) return;
    body_->ApplyForce(to_b2(force), body_->GetPosition() + to_b2(offset), true);
}

void RigidBody2D::apply_torque(float torque) {
    if (body_ && !frozen_ && std::isfinite(torque)) body_->ApplyTorque(torque / PX2_PER_M2, true);
}

void RigidBody2D::configure_body_def(b2BodyDef& def) const {
    // A b2BodyDef has no mass field; mass follows through on_fixtures_changed.
    def.type = frozen_ ? b2_kinematicBody : b2_dynamicBody;
    def.linearVelocity = frozen_ ? b2Vec2{0.0f, 0.0f} : to_b2(linear_velocity_);
    def.angularVelocity = frozen_ ? 0.0f : angular_velocity_;
    def.linearDamping = linear_damp_;
    def.angularDamping = angular_damp_;
    def.allowSleep = can_sleep_;
    def.bullet = continuous_cd_;
    def.gravityScale = gravity_scale_;
    def.fixedRotation = lock_rotation_;
}

void RigidBody2D::on_body_created() {}

void RigidBody2D::on_body_destroying() {
    // Keep the body's state for a later world.
    body_position_ = from_b2(body_->GetPosition());
    body_rotation_ = body_->GetAngle();
    // A frozen body has zero velocity in Box2D, and copying that would overwrite a velocity set
    // while frozen.
    if (!frozen_) {
        linear_velocity_ = from_b2(body_->GetLinearVelocity());
        angular_velocity_ = body_->GetAngularVelocity();
    }
}

void RigidBody2D::on_fixtures_changed() {
    apply_mass();
}

void RigidBody2D::apply_mass() {
    if (!body_ || frozen_) return;
    // Each fixture has density 1, so its mass is its area; scale the sum to the wanted mass.
    float area = 0.0f, inertia = 0.0f;
    b2Vec2 centre{0.0f, 0.0f};
    for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
        b2MassData md;
        f->GetMassData(&md);
        area += md.mass;
        centre += md.mass * md.center;
        inertia += md.I;
    }
    b2MassData data;
    data.mass = mass_;
    if (area > 0.0f) {
        // Areas 1 and 3 centred at x = 0 and x = 4 give 12 / 4 = 3. With mass_ 8 the inertia is
        // scaled by 8 / 4 = 2; it stays about the body's origin, as SetMassData expects.
        data.center = (1.0f / area) * centre;
        data.I = inertia * (mass_ / area);
    } else {
        // With no area the mass sits at the origin, and Box2D takes zero inertia to mean that
        // torque cannot turn the body.
        data.center = {0.0f, 0.0f};
        data.I = 0.0f;
    }
    body_->SetMassData(&data);
}

}  // namespace qrv
