#pragma once
// Gives its parent body or area one shape, placed by this node's own transform.
#include <memory>

#include "engine/physics/collision_shape_node2d.h"

namespace qrv {

class CollisionShape2D : public CollisionShapeNode2D {
  public:
    CollisionShape2D() : CollisionShapeNode2D("CollisionShape2D") {}
    explicit CollisionShape2D(std::shared_ptr<Shape2D> shape) : CollisionShape2D() {
        give_shape(std::move(shape));
    }
    std::string_view get_class() const override { return "CollisionShape2D"; }

    void set_shape(std::shared_ptr<Shape2D> shape) { give_shape(std::move(shape)); }
    const std::shared_ptr<Shape2D>& get_shape() const { return given_shape(); }
};

}  // namespace qrv
