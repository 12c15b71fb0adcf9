#pragma once
// A canvas item with a position, rotation, scale and skew. Angles are radians, clockwise on screen.
#include <string>
#include <string_view>

#include "engine/core/transform2d.h"
#include "engine/render/canvas_item.h"

namespace qrv {

class Node2D : public CanvasItem {
  public:
    Node2D();
    explicit Node2D(std::string name);
    std::string_view get_class() const override { return "Node2D"; }

    // Non-finite values are ignored, so a bad number from a peer cannot poison the tree.
    void set_position(Vector2 p);
    Vector2 get_position() const { return position_; }
    void set_rotation(float radians);
    float get_rotation() const { return rotation_; }
    void set_rotation_degrees(float degrees);
    float get_rotation_degrees() const;
    void set_scale(Vector2 s);
    Vector2 get_scale() const { return scale_; }
    void set_skew(float radians);
    float get_skew() const { return skew_; }
    // Sets position, rotation, scale and skew from the transform.
    void set_transform(const Transform2D& t);
    Transform2D get_transform() const override {
        if (xform_dirty_) {
            xform_ = Transform2D(rotation_, scale_, skew_, position_);
            xform_dirty_ = false;
        }
        return xform_;
    }

    void set_global_position(Vector2 p);
    Vector2 get_global_position() const { return get_global_transform().origin; }
    void set_global_rotation(float radians);
    float get_global_rotation() const { return get_global_transform().get_rotation(); }
    void set_global_scale(Vector2 s);
    Vector2 get_global_scale() const { return get_global_transform().get_scale(); }
    void set_global_transform(const Transform2D& t);

    void translate(Vector2 offset) { set_position(position_ + offset); }
    void global_translate(Vector2 offset) { set_global_position(get_global_position() + offset); }
    void rotate(float radians) { set_rotation(rotation_ + radians); }
    void look_at(Vector2 point);
    float get_angle_to(Vector2 point) const;
    // Canvas <-> this node's space.
    Vector2 to_local(Vector2 global_point) const { return get_global_transform().xform_inv(global_point); }
    Vector2 to_global(Vector2 local_point) const { return get_global_transform().xform(local_point); }
    // This node's transform relative to an ancestor (or to the canvas when `ancestor` is not one).
    Transform2D get_relative_transform_to_parent(const Node* ancestor) const;

    // "position", "rotation", "rotation_degrees", "scale", "skew", "global_position", "global_rotation",
    // "transform" is not a Variant kind here; the parts are.
    bool set_property(std::string_view name, const Variant& value) override;
    Variant get_property(std::string_view name) const override;

  private:
    void moved() {
        if (get_transform_watchers() != 0) transform_moved();
    }

    Vector2 position_;
    float rotation_ = 0.0f;
    Vector2 scale_{1, 1};
    float skew_ = 0.0f;
    // The composed transform, kept until a part changes (the sine and cosine are not free).
    mutable Transform2D xform_;
    mutable bool xform_dirty_ = false;
};

}  // namespace qrv
