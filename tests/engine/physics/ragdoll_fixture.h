#pragma once
// A fighter's death ragdoll at its real size, built on the engine the way the rig art builds it: the
// parts-atlas rig standing at the floor point of a 256 x 160 canvas, one capsule body per bone (radii 1.6 to
// 4.5 px), pinned at the joints with turn limits, on a floor between two walls, pushed and spun. Shared by
// the physics tests and the ragdoll benchmark.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "engine/physics/capsule_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/physics/pin_joint2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/rigid_body2d.h"
#include "engine/physics/static_body2d.h"

namespace qrv::test {

class RagdollRig {
  public:
    enum Joint {
        PELVIS,
        SPINE,
        HEAD,
        REAR_ARM,
        REAR_FOREARM,
        ARM,
        FOREARM,
        REAR_THIGH,
        REAR_SHIN,
        REAR_BOOT,
        THIGH,
        SHIN,
        BOOT,
        COUNT
    };
    // Who keeps the joints within their turn limits: the pins' own limits, or those and impulses between
    // steps as well (what a ragdoll adds of its own).
    enum class Limits { PINS, PINS_AND_STEP_IMPULSES };

    static constexpr uint32_t BODY_LAYER = 1u << 19;
    static constexpr uint32_t STAGE_LAYER = 1u << 20;
    static constexpr float AREA_W = 256.0f, FLOOR_Y = 112.0f;
    static constexpr float PIN_BIAS = 0.48f;

    struct Pin {
        Joint child, parent;
        float lower, upper;  // radians from the start pose
        PinJoint2D* joint;
    };

    RagdollRig(PhysicsWorld2D& world, float motion_scale, float facing, Limits limits,
               float push_factor = 1.0f)
        : limits_(limits) {
        build_stage(world);
        const Vector2 root{128.0f, FLOOR_Y};
        for (int j = 0; j < COUNT; ++j) {
            Vector2 p = PIVOTS[j] - ROOT_PIVOT;
            position_[j] = root + Vector2{p.x * facing, p.y};
        }
        for (int j = 0; j < COUNT; ++j) {
            Vector2 tail = TAILS[j];
            if (TO_CHILD[j] >= 0) tail = PIVOTS[TO_CHILD[j]] - PIVOTS[j];
            tail_[j] = {tail.x * facing, tail.y};
        }
        // Ground clearance: lift everything clear of the floor before pinning.
        float deepest = 0.0f;
        for (int j = 0; j < COUNT; ++j) {
            float len = capsule_length(j);
            Vector2 dir = tail_[j].normalized();
            float lowest =
                position_[j].y + tail_[j].y * 0.5f + std::fabs(dir.y) * (len * 0.5f - RADII[j]) + RADII[j];
            deepest = std::max(deepest, lowest - FLOOR_Y);
        }
        if (deepest > 0.0f)
            for (auto& p : position_)
                p.y -= deepest + 0.5f;

        for (int j = 0; j < COUNT; ++j) {
            RigidBody2D& body = bodies.emplace_back();
            Vector2 dir = tail_[j].normalized();
            shapes_[j] = std::make_shared<CapsuleShape2D>(RADII[j], capsule_length(j));
            // The capsule's own axis is vertical: turn it onto the tail.
            local_[j] = Transform2D(std::atan2(dir.y, dir.x) - float(M_PI) * 0.5f, tail_[j] * 0.5f);
            body.add_shape(shapes_[j], local_[j]);
            body.set_global_position(position_[j]);
            body.set_mass(MASSES[j]);
            body.set_gravity_scale(motion_scale);
            body.set_collision_layer(BODY_LAYER);
            body.set_collision_mask(BODY_LAYER | STAGE_LAYER);
            body.set_linear_damp(0.55f);
            body.set_angular_damp(j == HEAD ? 2.4f : 1.65f);
            body.set_continuous_cd(true);
            body.enter_world(world);
        }
        // Capsules that overlap at the start never collide.
        for (int a = 0; a < COUNT; ++a)
            for (int b = a + 1; b < COUNT; ++b)
                if (shapes_[a]->collide(Transform2D::translation(position_[a]) * local_[a], *shapes_[b],
                                        Transform2D::translation(position_[b]) * local_[b]))
                    body(a).add_collision_exception_with(body(b));

        for (int j = 0; j < COUNT; ++j) {
            if (PARENT[j] < 0) continue;
            Pin pin{Joint(j), Joint(PARENT[j]), -TURN[j], TURN[j], nullptr};
            if (j == SHIN || j == REAR_SHIN) bend_limits(pin, KNEE_LOW, KNEE_HIGH, facing);
            if (j == FOREARM || j == REAR_FOREARM) bend_limits(pin, ELBOW_LOW, ELBOW_HIGH, -facing);
            PinJoint2D& joint = joints_.emplace_back();
            joint.set_bias(PIN_BIAS);
            joint.set_anchor(position_[j]);
            joint.set_angular_limit_enabled(true);
            joint.set_angular_limit_lower(pin.lower);
            joint.set_angular_limit_upper(pin.upper);
            joint.set_bodies(&body(PARENT[j]), &body(j));
            joint.attach(world);
            pin.joint = &joint;
            pins.push_back(pin);
        }

        const float spin = (2.5f + 1.7f * motion_scale) * facing;
        for (int j = 0; j < COUNT; ++j) {
            Vector2 offset = position_[j] - position_[PELVIS];
            body(j).set_linear_velocity(
                (Vector2{36.0f * facing, -20.0f} * motion_scale + Vector2{-offset.y, offset.x} * spin) *
                push_factor);
            body(j).set_angular_velocity(spin * push_factor);
        }
    }

    RigidBody2D& body(int j) { return bodies[size_t(j)]; }
    const RigidBody2D& body(int j) const { return bodies[size_t(j)]; }

    // Between steps, when the limits are not the pins': equal and opposite angular impulses bring each
    // joint's relative turn rate within what keeps it inside its limits next step.
    void enforce_limits(double delta) {
        if (limits_ != Limits::PINS_AND_STEP_IMPULSES || delta <= 0.0) return;
        for (const Pin& pin : pins) {
            RigidBody2D& c = body(pin.child);
            RigidBody2D& p = body(pin.parent);
            float angle = relative_angle(pin);
            float k = (angle < pin.lower || angle > pin.upper) ? 0.55f : 1.0f;
            float low = (pin.lower - angle) * k / float(delta);
            float high = (pin.upper - angle) * k / float(delta);
            float rate = c.get_angular_velocity() - p.get_angular_velocity();
            float wanted = std::clamp(rate, low, high);
            float inverse = c.get_inverse_inertia() + p.get_inverse_inertia();
            if (wanted == rate || inverse <= 0.0f) continue;
            float impulse = (wanted - rate) / inverse;
            c.apply_torque_impulse(impulse);
            p.apply_torque_impulse(-impulse);
        }
    }

    float relative_angle(const Pin& pin) const {
        float a = body(pin.child).get_global_rotation() - body(pin.parent).get_global_rotation();
        return std::remainder(a, 2.0f * float(M_PI));
    }

    // How far the joint is outside its limits (0 inside).
    float limit_excess(const Pin& pin) const {
        float a = relative_angle(pin);
        return std::max({0.0f, pin.lower - a, a - pin.upper});
    }

    // Distance between the pin point carried by the parent and the one carried by the child.
    float pin_gap(const Pin& pin) const {
        Vector2 on_parent = body(pin.parent).get_global_transform().xform(anchor_in(pin.parent, pin.child));
        return on_parent.distance_to(body(pin.child).get_global_position());
    }

    // The lowest and the outermost reach of any capsule (pixels, canvas space).
    float lowest_point() const {
        return -reach([](Vector2 v, float r) { return -(v.y + r); });
    }
    float leftmost_point() const {
        return reach([](Vector2 v, float r) { return v.x - r; });
    }
    float rightmost_point() const {
        return -reach([](Vector2 v, float r) { return -(v.x + r); });
    }

    // Fastest point speed (px/s) of a body, counting its turn at the capsule's far end.
    float speed(int j) const {
        return body(j).get_linear_velocity().length() +
               std::fabs(body(j).get_angular_velocity()) * capsule_length(j);
    }
    float fastest_speed(bool arms = true) const {
        float fastest = 0.0f;
        for (int j = 0; j < COUNT; ++j)
            if (arms || !is_arm(j)) fastest = std::max(fastest, speed(j));
        return fastest;
    }
    static bool is_arm(int j) { return j == REAR_ARM || j == REAR_FOREARM || j == ARM || j == FOREARM; }

    std::deque<RigidBody2D> bodies;
    std::deque<StaticBody2D> stage;
    std::vector<Pin> pins;

  private:
    static constexpr Vector2 ROOT_PIVOT{23, 181};
    // Atlas pivots of the parts-atlas skin, by joint.
    static constexpr std::array<Vector2, COUNT> PIVOTS{{{24, 167},
                                                        {21, 156},
                                                        {26, 155},
                                                        {26, 155},
                                                        {26, 161},
                                                        {19, 155},
                                                        {15, 161},
                                                        {21, 167},
                                                        {17, 173},
                                                        {15, 178},
                                                        {27, 167},
                                                        {29, 172},
                                                        {30, 178}}};
    static constexpr std::array<int, COUNT> PARENT{
        -1, PELVIS, SPINE, SPINE, REAR_ARM, SPINE, ARM, PELVIS, REAR_THIGH, REAR_SHIN, PELVIS, THIGH, SHIN};
    // A tail to another joint (the pelvis for the spine, the limb tip otherwise), or -1 for a fixed tail.
    static constexpr std::array<int, COUNT> TO_CHILD{
        -1, PELVIS, -1, REAR_FOREARM, -1, FOREARM, -1, REAR_SHIN, REAR_BOOT, -1, SHIN, BOOT, -1};
    // Fixed tails; the near forearm holds a rifle, so its tail runs to the trigger wrist.
    static constexpr std::array<Vector2, COUNT> TAILS{
        {{0, 5}, {}, {1, -6}, {}, {6, 1}, {}, {7, 4}, {}, {}, {-4, 1}, {}, {}, {5, 1}}};
    static constexpr std::array<float, COUNT> RADII{3.5f, 4.5f, 4.0f, 2.0f, 1.6f, 2.0f, 2.5f,
                                                    2.8f, 2.1f, 1.6f, 2.8f, 2.1f, 1.6f};
    static constexpr std::array<float, COUNT> MASSES{2.1f,  2.6f,  0.75f, 0.44f, 0.32f, 0.44f, 0.35f,
                                                     0.78f, 0.55f, 0.3f,  0.78f, 0.55f, 0.3f};
    static constexpr float DEG = float(M_PI) / 180.0f;
    static constexpr std::array<float, COUNT> TURN{0,        25 * DEG, 34 * DEG, 74 * DEG, 0, 74 * DEG, 0,
                                                   34 * DEG, 0,        28 * DEG, 34 * DEG, 0, 28 * DEG};
    static constexpr float KNEE_LOW = -8 * DEG, KNEE_HIGH = 75 * DEG;
    static constexpr float ELBOW_LOW = -10 * DEG, ELBOW_HIGH = 140 * DEG;
    static constexpr float MAX_LIMIT = 2.55f;

    float capsule_length(int j) const {
        float r = RADII[j];
        float len = tail_[j].length() + (j == FOREARM ? 2.0f * r : r);
        return std::max(len, 2.0f * r);
    }

    void bend_limits(Pin& pin, float low, float high, float facing) const {
        Vector2 tp = tail_[pin.parent], tc = tail_[pin.child];
        float initial =
            std::remainder(std::atan2(tc.y, tc.x) - std::atan2(tp.y, tp.x), 2.0f * float(M_PI)) * facing;
        float a = (low - initial) * facing, b = (high - initial) * facing;
        pin.lower = std::max(std::min({0.0f, a, b}), -MAX_LIMIT);
        pin.upper = std::min(std::max({0.0f, a, b}), MAX_LIMIT);
    }

    // The child's joint in the parent body's frame at the start (bodies start unturned).
    Vector2 anchor_in(int parent, int child) const {
        return position_[size_t(child)] - position_[size_t(parent)];
    }

    // The least of `edge` (a corner or circle centre, its radius) over every piece of every capsule.
    template <class Edge>
    float reach(Edge edge) const {
        float least = 1e9f;
        for (int j = 0; j < COUNT; ++j)
            for (const auto& piece : body(j).get_shape_in_world(0))
                for (const Vector2& v : piece.points)
                    least = std::min(least, edge(v, piece.radius));
        return least;
    }

    void build_stage(PhysicsWorld2D& world) {
        auto wall = [&](Vector2 centre, Vector2 size) {
            StaticBody2D& s = stage.emplace_back();
            s.add_shape(std::make_shared<RectangleShape2D>(size));
            s.set_global_position(centre);
            s.set_collision_layer(STAGE_LAYER);
            s.set_collision_mask(0);
            s.enter_world(world);
        };
        wall({AREA_W / 2, FLOOR_Y + 8}, {AREA_W + 32, 16});
        wall({-8, FLOOR_Y / 2}, {16, FLOOR_Y + 48});
        wall({AREA_W + 8, FLOOR_Y / 2}, {16, FLOOR_Y + 48});
    }

    Limits limits_;
    std::array<Vector2, COUNT> position_{};
    std::array<Vector2, COUNT> tail_{};
    std::array<std::shared_ptr<CapsuleShape2D>, COUNT> shapes_{};
    std::array<Transform2D, COUNT> local_{};
    std::deque<PinJoint2D> joints_;
};

}  // namespace qrv::test
