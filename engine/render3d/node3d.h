#pragma once
// A node with a 3D transform relative to its nearest Node3D ancestor (or to its world when it has
// none), and a visibility that children inherit. Metres, y up; a node looks along its −z axis.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/transform3d.h"
#include "engine/scene/node.h"

namespace qrv {

class Node3D : public Node {
  public:
    Node3D();
    explicit Node3D(std::string name);
    std::string_view get_class() const override { return "Node3D"; }
    // Cheap type test used while walking trees (no dynamic_cast per node).
    Node3D* as_node3d() override { return this; }

    // Non-finite transforms are ignored, so a bad number from a file or a peer cannot poison the tree.
    void set_transform(const Transform3D& t);
    const Transform3D& get_transform() const { return transform_; }
    void set_position(Vector3 p);
    Vector3 get_position() const { return transform_.origin; }
    // Euler angles in the YXZ order; setting them keeps the scale.
    void set_rotation(Vector3 euler);
    Vector3 get_rotation() const;
    void set_scale(Vector3 s);
    Vector3 get_scale() const { return transform_.basis.get_scale(); }
    void set_basis(const Basis& b);
    const Basis& get_basis() const { return transform_.basis; }
    void rotate_y(float radians);

    Node3D* get_parent_node_3d() const;
    Transform3D get_global_transform() const;
    void set_global_transform(const Transform3D& t);
    Vector3 get_global_position() const { return get_global_transform().origin; }
    void set_global_position(Vector3 p);
    Vector3 to_local(Vector3 global_point) const { return get_global_transform().affine_inverse().xform(global_point); }
    Vector3 to_global(Vector3 local_point) const { return get_global_transform().xform(local_point); }
    // Turns −z toward `target` (a global point) with y as near `up` as possible, from where it stands.
    void look_at(Vector3 target, Vector3 up = {0, 1, 0});
    void look_at_from_position(Vector3 position, Vector3 target, Vector3 up = {0, 1, 0});

    void set_visible(bool visible) { visible_ = visible; }
    bool is_visible() const { return visible_; }
    // Visible itself and every Node3D ancestor visible.
    bool is_visible_in_tree() const;
    void show() { set_visible(true); }
    void hide() { set_visible(false); }

  private:
    Transform3D transform_;
    bool visible_ = true;
};

}  // namespace qrv
