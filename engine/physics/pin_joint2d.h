#pragma once
// Pins two bodies together at one point, leaving them free to turn about it, optionally within limits.
// The pin point and the relative turn of the two bodies are captured when the joint is first made in a
// world; the limits count from that turn, so the pose at pinning is always allowed.
//
// As a node in a tree it pins the bodies at node_a and node_b (paths from itself) at its own global
// position, in the space of its viewport. By hand: set_bodies, set_anchor and attach.
#include <box2d/b2_revolute_joint.h>

#include <string>
#include <utility>

#include "engine/core/vector2.h"
#include "engine/render/node2d.h"

namespace qrv {

class PhysicsWorld2D;
class PhysicsBody2D;

class PinJoint2D : public Node2D {
  public:
    PinJoint2D();
    ~PinJoint2D() override;
    std::string_view get_class() const override { return "PinJoint2D"; }

    // Paths (relative to this node) of the two bodies, used when the joint enters a tree.
    void set_node_a(std::string path);
    void set_node_b(std::string path);
    const std::string& get_node_a() const { return node_a_; }
    const std::string& get_node_b() const { return node_b_; }

    // Either body may be null (the joint then does nothing). Changing bodies or the anchor re-pins.
    void set_bodies(PhysicsBody2D* a, PhysicsBody2D* b);
    PhysicsBody2D* get_body_a() const { return a_; }
    PhysicsBody2D* get_body_b() const { return b_; }
    // The pin point in world pixels at the moment the joint is made.
    void set_anchor(Vector2 anchor);
    Vector2 get_anchor() const { return anchor_; }

    // How much of a gap that opened in the pin (an impact, a body moved by hand) is closed per step, 0 to 1.
    // 0 (the default) and 1 close it at once; between them the gap shrinks by that share each step, so a
    // lower bias gives a looser pin.
    void set_bias(float bias);
    float get_bias() const { return bias_; }
    // When set (the default) the two pinned bodies never collide with each other.
    void set_disable_collision(bool disable);
    bool get_disable_collision() const { return disable_collision_; }

    // Radians, relative to the turn at pinning; lower is clamped to at most upper.
    void set_angular_limit_enabled(bool enabled);
    bool is_angular_limit_enabled() const { return limit_enabled_; }
    void set_angular_limit_lower(float lower);
    void set_angular_limit_upper(float upper);
    float get_angular_limit_lower() const { return lower_; }
    float get_angular_limit_upper() const { return upper_; }

    // The joint is made as soon as it is attached and both bodies are in that world, and made again when a
    // body re-enters it.
    void attach(PhysicsWorld2D& world);
    void detach();
    bool is_active() const { return joint_ != nullptr; }
    // Turn of body b relative to body a, minus the turn at pinning.
    float get_relative_angle() const;

  private:
    friend class PhysicsWorld2D;
    friend class PhysicsBody2D;

    void rebuild();
    void destroy_joint();
    // Around each world step: the anchor Box2D corrects toward is moved so it closes only the bias' share.
    void before_step();
    void after_step();
    void on_tree_entered();
    void resolve_in_tree();
    void forget_body(PhysicsBody2D* body);
    void apply_limits();
    std::pair<float, float> solver_limits() const;

    std::string node_a_, node_b_;
    bool tree_attached_ = false;
    PhysicsWorld2D* world_ = nullptr;
    PhysicsBody2D* a_ = nullptr;
    PhysicsBody2D* b_ = nullptr;
    Vector2 anchor_;
    float bias_ = 0.0f;
    bool disable_collision_ = true;
    bool limit_enabled_ = false;
    float lower_ = 0.0f;
    float upper_ = 0.0f;
    // Captured at the first pinning.
    bool captured_ = false;
    b2Vec2 local_a_{0.0f, 0.0f};
    b2Vec2 local_b_{0.0f, 0.0f};
    float reference_angle_ = 0.0f;
    b2RevoluteJoint* joint_ = nullptr;
    bool anchor_moved_ = false;
};

}  // namespace qrv
