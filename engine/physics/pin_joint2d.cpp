#include "engine/physics/pin_joint2d.h"

#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/physics/physics_body2d.h"
#include "engine/physics/physics_units.h"
#include "engine/physics/physics_world2d.h"

namespace qrv {
namespace {

// Box2D 2.4 fixes a revolute joint's anchors at creation; reaching them through a member pointer of a derived
// class is the language's own way in, and keeps the joint (and its warm start) alive.
struct RevoluteAnchor : b2RevoluteJoint {
    static b2Vec2& on_b(b2RevoluteJoint& joint) { return joint.*(&RevoluteAnchor::m_localAnchorB); }
};

// Gaps below this (metres) are left to Box2D's own slop.
constexpr float MIN_GAP_M = 1e-4f;

}  // namespace

PinJoint2D::PinJoint2D() : Node2D("PinJoint2D") {
    tree_entered.connect([this] { on_tree_entered(); });
    // Bodies added after the joint are there by the time the subtree is ready.
    ready.connect([this] { resolve_in_tree(); });
    tree_exiting.connect([this] {
        if (!tree_attached_) return;
        tree_attached_ = false;
        detach();
    });
}

void PinJoint2D::set_node_a(std::string path) {
    node_a_ = std::move(path);
    if (is_inside_tree()) resolve_in_tree();
}

void PinJoint2D::set_node_b(std::string path) {
    node_b_ = std::move(path);
    if (is_inside_tree()) resolve_in_tree();
}

void PinJoint2D::on_tree_entered() {
    if (world_) return;  // attached by hand
    resolve_in_tree();
}

void PinJoint2D::resolve_in_tree() {
    if (!is_inside_tree() || node_a_.empty() || node_b_.empty()) return;
    if (world_ && !tree_attached_) return;
    auto* a = dynamic_cast<PhysicsBody2D*>(get_node_or_null(node_a_));
    auto* b = dynamic_cast<PhysicsBody2D*>(get_node_or_null(node_b_));
    if (!a || !b || a == b) return;
    if (a == a_ && b == b_ && joint_) return;
    PhysicsWorld2D* space = PhysicsWorld2D::of(*this);
    if (!space) return;
    anchor_ = get_global_position();
    set_bodies(a, b);
    attach(*space);
    tree_attached_ = true;
}

PinJoint2D::~PinJoint2D() {
    detach();
    set_bodies(nullptr, nullptr);
}

void PinJoint2D::set_bodies(PhysicsBody2D* a, PhysicsBody2D* b) {
    if (a == b) b = nullptr;
    destroy_joint();
    if (a_) a_->unlink_joint(this);
    if (b_) b_->unlink_joint(this);
    a_ = a;
    b_ = b;
    if (a_) a_->link_joint(this);
    if (b_) b_->link_joint(this);
    captured_ = false;
    rebuild();
}

void PinJoint2D::set_anchor(Vector2 anchor) {
    if (!anchor.is_finite()) return;
    anchor_ = anchor;
    destroy_joint();
    captured_ = false;
    rebuild();
}

void PinJoint2D::set_bias(float bias) {
    if (std::isfinite(bias)) bias_ = std::clamp(bias, 0.0f, 1.0f);
}

void PinJoint2D::set_disable_collision(bool disable) {
    if (disable_collision_ == disable) return;
    disable_collision_ = disable;
    destroy_joint();
    rebuild();
}

void PinJoint2D::set_angular_limit_enabled(bool enabled) {
    limit_enabled_ = enabled;
    apply_limits();
}

void PinJoint2D::set_angular_limit_lower(float lower) {
    if (!std::isfinite(lower)) return;
    lower_ = lower;
    apply_limits();
}

void PinJoint2D::set_angular_limit_upper(float upper) {
    if (!std::isfinite(upper)) return;
    upper_ = upper;
    apply_limits();
}

void PinJoint2D::apply_limits() {
    if (!joint_) return;
    joint_->EnableLimit(limit_enabled_);
    const auto [low, high] = solver_limits();
    joint_->SetLimits(low, high);
}

void PinJoint2D::attach(PhysicsWorld2D& world) {
    if (world_ == &world) return;
    detach();
    world_ = &world;
    world.register_joint(*this);
    rebuild();
}

void PinJoint2D::detach() {
    if (!world_) return;
    destroy_joint();
    world_->unregister_joint(*this);
    world_ = nullptr;
}

float PinJoint2D::get_relative_angle() const {
    if (joint_) return joint_->GetJointAngle();
    if (!a_ || !b_) return 0.0f;
    return b_->get_global_rotation() - a_->get_global_rotation() - reference_angle_;
}

void PinJoint2D::rebuild() {
    if (joint_ || !world_ || !a_ || !b_) return;
    if (a_->get_world() != world_ || b_->get_world() != world_) return;
    b2Body* ba = a_->get_b2_body();
    b2Body* bb = b_->get_b2_body();
    if (!ba || !bb) return;
    if (!captured_) {
        b2Vec2 anchor = to_b2(anchor_);
        local_a_ = ba->GetLocalPoint(anchor);
        local_b_ = bb->GetLocalPoint(anchor);
        reference_angle_ = bb->GetAngle() - ba->GetAngle();
        captured_ = true;
    }
    b2RevoluteJointDef def;
    def.bodyA = ba;
    def.bodyB = bb;
    def.localAnchorA = local_a_;
    def.localAnchorB = local_b_;
    def.referenceAngle = reference_angle_;
    def.collideConnected = !disable_collision_;
    def.enableLimit = limit_enabled_;
    std::tie(def.lowerAngle, def.upperAngle) = solver_limits();
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    joint_ = static_cast<b2RevoluteJoint*>(world_->get_b2_world().CreateJoint(&def));
}

std::pair<float, float> PinJoint2D::solver_limits() const {
    // Box2D lets a loaded joint rest up to its angular slop past a limit: it is given limits drawn in by that
    // much, so a joint at rest stays within the ones set here.
    const float low = std::min(lower_, upper_), high = upper_;
    if (high - low <= 2.0f * b2_angularSlop) return {0.5f * (low + high), 0.5f * (low + high)};
    return {low + b2_angularSlop, high - b2_angularSlop};
}

void PinJoint2D::before_step() {
    // Box2D's position pass closes the whole gap it sees; it is shown only the bias' share of it.
    if (!joint_ || bias_ <= 0.0f || bias_ >= 1.0f) return;
    const b2Body* ba = joint_->GetBodyA();
    const b2Body* bb = joint_->GetBodyB();
    const b2Vec2 on_a = ba->GetWorldPoint(local_a_);
    const b2Vec2 gap = bb->GetWorldPoint(local_b_) - on_a;
    if (gap.LengthSquared() <= MIN_GAP_M * MIN_GAP_M) return;
    RevoluteAnchor::on_b(*joint_) = bb->GetLocalPoint(on_a + bias_ * gap);
    anchor_moved_ = true;
}

void PinJoint2D::after_step() {
    if (!anchor_moved_) return;
    anchor_moved_ = false;
    if (joint_) RevoluteAnchor::on_b(*joint_) = local_b_;
}

void PinJoint2D::destroy_joint() {
    anchor_moved_ = false;
    if (!joint_) return;
    if (world_) world_->get_b2_world().DestroyJoint(joint_);
    joint_ = nullptr;
}

void PinJoint2D::forget_body(PhysicsBody2D* body) {
    destroy_joint();
    if (a_ == body) a_ = nullptr;
    if (b_ == body) b_ = nullptr;
}

}  // namespace qrv
