/*
 * Keeps the blocking exceptions and pin links between bodies and runs single-body moves against
 * the world. An exception is stored in the lists of both bodies, so adding, removing and
 * destroying change both sides together. test_move and move_and_collide both ask the world's
 * body_test_motion, and only the latter can place the node.
 */
#include "engine/physics/physics_body2d.h"

#include <box2d/b2_fixture.h>

#include <algorithm>

#include "engine/physics/physics_world2d.h"
#include "engine/physics/pin_joint2d.h"

namespace qrv {

PhysicsBody2D::~PhysicsBody2D() {
    exit_world();
    while (!joints_.empty()) {
        PinJoint2D* joint = joints_.back();
        // Taken off before the pin is told, so the loop always gets shorter and an unlink_joint
        // coming from the pin finds nothing to erase.
        joints_.pop_back();
        joint->forget_body(this);
    }
    // Each call drops the entry from both lists, which ends the loop and leaves no other body with
    // a pointer to this one.
    while (!exceptions_.empty())
        remove_collision_exception_with(*exceptions_.back());
}

void PhysicsBody2D::add_collision_exception_with(PhysicsBody2D& other) {
    // A pair is listed once only, because drop erases a single match and a duplicate would outlive
    // the removal.
    if (&other == this || has_collision_exception_with(other)) return;
    exceptions_.push_back(&other);
    other.exceptions_.push_back(this);
    if (body_ && other.body_) {
        // Contacts already made between the two must be filtered again.
        for (int i = 0; i < get_shape_count(); ++i)
            for (b2Fixture* f : get_slot(i)->fixtures)
                f->Refilter();
    }
}

void PhysicsBody2D::remove_collision_exception_with(PhysicsBody2D& other) {
    auto drop = [](std::vector<PhysicsBody2D*>& v, PhysicsBody2D* b) {
        auto it = std::find(v.begin(), v.end(), b);
        if (it == v.end()) return false;
        v.erase(it);
        return true;
    };
    // A pair that was not listed changes nothing, so its contacts need no new filtering.
    if (!drop(exceptions_, &other)) return;
    drop(other.exceptions_, this);
    for (int i = 0; i < get_shape_count(); ++i)
        for (b2Fixture* f : get_slot(i)->fixtures)
            f->Refilter();
}

void PhysicsBody2D::link_joint(PinJoint2D* joint) {
    if (std::find(joints_.begin(), joints_.end(), joint) == joints_.end()) joints_.push_back(joint);
}

void PhysicsBody2D::unlink_joint(PinJoint2D* joint) {
    auto it = std::find(joints_.begin(), joints_.end(), joint);
    if (it != joints_.end()) joints_.erase(it);
}

bool PhysicsBody2D::is_pinned_without_collision_to(const PhysicsBody2D& other) const {
    for (const PinJoint2D* pin : joints_)
        if (pin->is_active() && pin->get_disable_collision() &&
            (pin->get_body_a() == &other || pin->get_body_b() == &other))
            return true;
    return false;
}

bool PhysicsBody2D::has_collision_exception_with(const PhysicsBody2D& other) const {
    return std::find(exceptions_.begin(), exceptions_.end(), &other) != exceptions_.end();
}

bool PhysicsBody2D::test_move(const Transform2D& from, Vector2 motion, KinematicCollision2D* collision,
                              float safe_margin, bool recovery_as_collision) const {
    if (!get_world()) return false;
    KinematicCollision2D result;
    bool hit = get_world()->body_test_motion(*this, from, motion, safe_margin, recovery_as_collision, result);
    if (collision) *collision = result;
    return hit;
}

std::optional<KinematicCollision2D> PhysicsBody2D::move_and_collide(Vector2 motion, bool test_only,
                                                                    float safe_margin,
                                                                    bool recovery_as_collision) {
    force_update_transform();
    Transform2D from = get_global_transform();
    if (!get_world()) {
        // Outside a world nothing can block, so the whole motion is taken.
        if (!test_only) set_global_position(from.origin + motion);
        return std::nullopt;
    }
    KinematicCollision2D result;
    bool hit = get_world()->body_test_motion(*this, from, motion, safe_margin, recovery_as_collision, result);
    // travel is the push out of nearby colliders plus the free part of the motion, so the node can
    // move even when motion is zero. A motion of (10, 0) that is blocked at 0.4 after a push of
    // (0, -1) gives (4, -1).
    if (!test_only) set_global_position(from.origin + result.travel);
    if (!hit) return std::nullopt;
    return result;
}

}  // namespace qrv
