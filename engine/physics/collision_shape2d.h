#pragma once
// Gives its parent body or area one shape, placed by this node's own transform. It joins the parent when
// added to it and leaves when removed or freed; moving this node moves the shape.
#include <memory>

#include "engine/physics/shape2d.h"
#include "engine/render/node2d.h"

namespace qrv {

class CollisionObject2D;

class CollisionShape2D : public Node2D {
  public:
    CollisionShape2D();
    explicit CollisionShape2D(std::shared_ptr<Shape2D> shape);
    ~CollisionShape2D() override;
    std::string_view get_class() const override { return "CollisionShape2D"; }

    void set_shape(std::shared_ptr<Shape2D> shape);
    const std::shared_ptr<Shape2D>& get_shape() const { return shape_; }
    void set_disabled(bool disabled);
    bool is_disabled() const { return disabled_; }
    // The body or area holding the shape, or null.
    CollisionObject2D* get_body() const;
    // Index of the shape in its body (what queries report as `shape`), or -1.
    int get_shape_index() const;

  protected:
    void _notification(int what) override;

  private:
    void attach(CollisionObject2D* body);
    void detach();

    std::shared_ptr<Shape2D> shape_;
    bool disabled_ = false;
    ObjectId body_;
};

}  // namespace qrv
