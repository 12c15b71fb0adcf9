/*
 * Keeps one shape slot in the parent body in step with this node. Being parented leads to attach,
 * being unparented or destroyed to detach, while give_shape adds, swaps or removes the slot as the
 * shape comes and goes. The body is held by id and the slot is looked up by this node's instance
 * id on each use, so no pointer or index is kept that could go stale.
 */
#include "engine/physics/collision_shape_node2d.h"

#include "engine/physics/collision_object2d.h"

namespace qrv {

CollisionShapeNode2D::~CollisionShapeNode2D() {
    detach();
}

CollisionObject2D* CollisionShapeNode2D::get_body() const {
    return ObjectDB::get_as<CollisionObject2D>(body_);
}

int CollisionShapeNode2D::get_shape_index() const {
    CollisionObject2D* body = get_body();
    return body ? body->find_shape_from(get_instance_id()) : -1;
}

void CollisionShapeNode2D::_notification(int what) {
    if (what == NOTIFICATION_PARENTED)
        attach(dynamic_cast<CollisionObject2D*>(get_parent()));
    else if (what == NOTIFICATION_UNPARENTED)
        detach();
}

void CollisionShapeNode2D::attach(CollisionObject2D* body) {
    detach();
    if (!body) return;
    // Set even when there is no shape yet, so that a later give_shape finds the body and attaches
    // to it.
    body_ = body->get_instance_id();
    if (!shape_) return;
    int index = body->add_shape(shape_, get_transform());
    body->set_shape_source(index, this);
    body->set_shape_disabled(index, disabled_);
    if (!watching_) {
        watching_ = true;
        add_transform_watchers(1);
    }
}

void CollisionShapeNode2D::detach() {
    // A body being freed is no CollisionObject2D any more by the time its children go: nothing to undo.
    if (CollisionObject2D* body = get_body()) body->remove_shape(body->find_shape_from(get_instance_id()));
    body_ = {};
    // The flag keeps the +1 and -1 watcher counts paired, however often detach runs.
    if (watching_) {
        watching_ = false;
        add_transform_watchers(-1);
    }
}

void CollisionShapeNode2D::transform_moved() {
    if (CollisionObject2D* body = get_body()) body->moved_ = true;
    Node2D::transform_moved();
}

void CollisionShapeNode2D::give_shape(std::shared_ptr<Shape2D> shape) {
    shape_ = std::move(shape);
    CollisionObject2D* body = get_body();
    if (!body) return;
    int index = body->find_shape_from(get_instance_id());
    if (index >= 0 && shape_) {
        body->set_shape(index, shape_);
    } else if (index >= 0) {
        body->remove_shape(index);
    } else if (shape_) {
        attach(body);
    }
}

void CollisionShapeNode2D::set_disabled(bool disabled) {
    // Kept in the node as well, since attach hands it to whatever body the shape joins next.
    disabled_ = disabled;
    if (CollisionObject2D* body = get_body())
        body->set_shape_disabled(body->find_shape_from(get_instance_id()), disabled);
}

}  // namespace qrv
