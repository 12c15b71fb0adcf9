/*
 * Stores one local transform and derives global values on demand by walking up the parents, so no
 * cached value can go stale when an ancestor moves. The global setters convert back to local
 * through the parent's inverse and end in set_transform. Setters drop non-finite input and keep
 * the old value.
 */
#include "engine/render3d/node3d.h"

namespace qrv {

Node3D::Node3D() = default;
Node3D::Node3D(std::string name) : Node(std::move(name)) {}

void Node3D::set_transform(const Transform3D& t) {
    if (!t.is_finite()) return;
    transform_ = t;
}

void Node3D::set_position(Vector3 p) {
    if (!p.is_finite()) return;
    transform_.origin = p;
}

void Node3D::set_rotation(Vector3 euler) {
    if (!euler.is_finite()) return;
    // The scale is read before the basis is replaced. Rotation * scale means the scale acts first,
    // along the node's own axes.
    const Vector3 s = get_scale();
    transform_.basis = Basis::from_euler(euler) * Basis::from_scale(s);
}

Vector3 Node3D::get_rotation() const {
    // Scale is removed first, as angles can only be read from a pure rotation.
    return transform_.basis.orthonormalized().get_euler();
}

void Node3D::set_scale(Vector3 s) {
    if (!s.is_finite()) return;
    const Basis r = transform_.basis.orthonormalized();
    transform_.basis = r * Basis::from_scale(s);
}

void Node3D::set_basis(const Basis& b) {
    if (!b.is_finite()) return;
    transform_.basis = b;
}

void Node3D::rotate_y(float radians) {
    if (!std::isfinite(radians)) return;
    // Multiplying on the left turns about the parent's y axis, not the node's own; the origin
    // stays.
    transform_.basis = Basis({0, 1, 0}, radians) * transform_.basis;
}

Node3D* Node3D::get_parent_node_3d() const {
    Node* p = get_parent();
    return p ? p->as_node3d() : nullptr;
}

Transform3D Node3D::get_global_transform() const {
    Transform3D t = transform_;
    // Parents go on the left: a child at (0, 2, 0) under an unrotated, unscaled parent at (1, 0,
    // 0) ends at (1, 2, 0).
    for (const Node3D* p = get_parent_node_3d(); p; p = p->get_parent_node_3d())
        t = p->transform_ * t;
    return t;
}

void Node3D::set_global_transform(const Transform3D& t) {
    if (!t.is_finite()) return;
    const Node3D* p = get_parent_node_3d();
    // set_transform checks again, so a non-finite result of the inverse is dropped too.
    set_transform(p ? p->get_global_transform().affine_inverse() * t : t);
}

void Node3D::set_global_position(Vector3 p) {
    if (!p.is_finite()) return;
    Transform3D g = get_global_transform();
    g.origin = p;
    set_global_transform(g);
}

void Node3D::look_at(Vector3 target, Vector3 up) {
    look_at_from_position(get_global_position(), target, up);
}

void Node3D::look_at_from_position(Vector3 position, Vector3 target, Vector3 up) {
    if (!position.is_finite() || !target.is_finite()) return;
    const Basis b = Basis::looking_at(target - position, up);
    // The new basis carries only the facing, so the present global scale is put back.
    const Vector3 s = get_global_transform().basis.get_scale();
    set_global_transform(Transform3D(b * Basis::from_scale(s), position));
}

bool Node3D::is_visible_in_tree() const {
    for (const Node3D* n = this; n; n = n->get_parent_node_3d())
        if (!n->visible_) return false;
    return true;
}

}  // namespace qrv
