/*
 * Keeps position, rotation, scale and skew as the source values and a composed transform as a
 * cache. Changing rotation, scale or skew marks the cache stale for get_transform to rebuild on
 * the next read, while a move patches it directly. The global setters convert into the parent's
 * space and finish in the local setters, which also report the movement.
 */
#include "engine/render/node2d.h"

#include <cmath>
#include <numbers>

namespace qrv {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// Skew is the angle between the axes minus a quarter turn: x (1, 0) and y (1, 1) are 45 degrees
// apart, giving -45 degrees, in radians. A mirrored basis has its y axis turned round first, and
// the clamp keeps rounding from pushing acos outside its domain.
float skew_of(const Transform2D& t) {
    const float det = t.determinant();
    const Vector2 x = t.x.normalized(), y = t.y.normalized() * (det < 0 ? -1.0f : 1.0f);
    return std::acos(std::clamp(x.dot(y), -1.0f, 1.0f)) - PI * 0.5f;
}

bool finite(float v) {
    return std::isfinite(v);
}

}  // namespace

Node2D::Node2D() = default;
Node2D::Node2D(std::string name) : CanvasItem(std::move(name)) {}

void Node2D::set_position(Vector2 p) {
    if (!p.is_finite()) return;
    // Both copies are needed: a later rebuild composes from position_, not from the cached origin.
    position_ = p;
    // Moving changes only the origin: no need to rebuild the rest.
    xform_.origin = p;
    moved();
}

void Node2D::set_rotation(float radians) {
    if (!finite(radians)) return;
    rotation_ = radians;
    xform_dirty_ = true;
    moved();
}

void Node2D::set_rotation_degrees(float degrees) {
    set_rotation(degrees * PI / 180.0f);
}

float Node2D::get_rotation_degrees() const {
    return rotation_ * 180.0f / PI;
}

void Node2D::set_scale(Vector2 s) {
    if (!s.is_finite()) return;
    scale_ = s;
    xform_dirty_ = true;
    moved();
}

void Node2D::set_skew(float radians) {
    if (!finite(radians)) return;
    skew_ = radians;
    xform_dirty_ = true;
    moved();
}

void Node2D::set_transform(const Transform2D& t) {
    if (!t.is_finite()) return;
    position_ = t.origin;
    rotation_ = t.get_rotation();
    scale_ = t.get_scale();
    skew_ = skew_of(t);
    // Keeps a skew that could not be computed out of the rebuilt transform.
    if (!finite(skew_)) skew_ = 0.0f;
    xform_dirty_ = true;
    moved();
}

void Node2D::set_global_transform(const Transform2D& t) {
    if (!t.is_finite()) return;
    const CanvasItem* p = get_parent_item();
    // Global is parent times local, so the parent's inverse goes on the left.
    set_transform(p ? p->get_global_transform().affine_inverse() * t : t);
}

void Node2D::set_global_position(Vector2 p) {
    if (!p.is_finite()) return;
    const CanvasItem* parent = get_parent_item();
    set_position(parent ? parent->get_global_transform().xform_inv(p) : p);
}

void Node2D::set_global_rotation(float radians) {
    if (!finite(radians)) return;
    const CanvasItem* parent = get_parent_item();
    set_rotation(parent ? radians - parent->get_global_transform().get_rotation() : radians);
}

void Node2D::set_global_scale(Vector2 s) {
    if (!s.is_finite()) return;
    const CanvasItem* parent = get_parent_item();
    if (!parent) {
        set_scale(s);
        return;
    }
    const Vector2 ps = parent->get_global_transform().get_scale();
    // A wanted 6 under a parent scale of 2 becomes 3. A parent axis of 0 would give a non-finite
    // quotient and make set_scale refuse both axes, so that axis takes the value undivided.
    set_scale({ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y});
}

void Node2D::look_at(Vector2 point) {
    // The angle is measured from the node's current x axis, so it is added to the rotation.
    rotate(get_angle_to(point));
}

float Node2D::get_angle_to(Vector2 point) const {
    // Multiplying puts the node's own scale back before measuring: local (1, 2) with scale (2, 1)
    // becomes (2, 2), which is 45 degrees.
    return (to_local(point) * get_scale()).angle();
}

Transform2D Node2D::get_relative_transform_to_parent(const Node* ancestor) const {
    Transform2D t = get_transform();
    // Each parent is applied on the left while walking up; the ancestor's own transform is left
    // out.
    for (const CanvasItem* p = get_parent_item(); p && p != ancestor; p = p->get_parent_item())
        t = p->get_transform() * t;
    return t;
}

bool Node2D::set_property(std::string_view name, const Variant& value) {
    const bool number = value.is_number();
    const float f = float(value.as_float());
    // True means that name and kind matched, even if the setter then ignored a non-finite value. A
    // known name with the wrong kind falls through to CanvasItem.
    if (name == "position" && value.is<Vector2>()) return set_position(value.get<Vector2>()), true;
    if (name == "global_position" && value.is<Vector2>())
        return set_global_position(value.get<Vector2>()), true;
    if (name == "scale" && value.is<Vector2>()) return set_scale(value.get<Vector2>()), true;
    if (name == "rotation" && number) return set_rotation(f), true;
    if (name == "rotation_degrees" && number) return set_rotation_degrees(f), true;
    if (name == "global_rotation" && number) return set_global_rotation(f), true;
    if (name == "skew" && number) return set_skew(f), true;
    return CanvasItem::set_property(name, value);
}

Variant Node2D::get_property(std::string_view name) const {
    if (name == "position") return position_;
    if (name == "global_position") return get_global_position();
    if (name == "scale") return scale_;
    if (name == "rotation") return rotation_;
    if (name == "rotation_degrees") return get_rotation_degrees();
    if (name == "global_rotation") return get_global_rotation();
    if (name == "skew") return skew_;
    return CanvasItem::get_property(name);
}

}  // namespace qrv
