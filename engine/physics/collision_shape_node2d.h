#pragma once
// Base of the nodes that give their parent body or area one shape, placed by the node's own transform. The
// shape joins the parent when the node is added to it and leaves when the node is removed or freed; moving
// the node moves the shape.
#include <memory>
#include <string>

#include "engine/physics/shape2d.h"
#include "engine/render/node2d.h"

namespace qrv {

class CollisionObject2D;

class CollisionShapeNode2D : public Node2D {
  public:
    ~CollisionShapeNode2D() override;

    void set_disabled(bool disabled);
    bool is_disabled() const { return disabled_; }
    // The body or area holding the shape, or null.
    CollisionObject2D* get_body() const;
    // Index of the shape in its body (what queries report as `shape`), or -1.
    int get_shape_index() const;

  protected:
    explicit CollisionShapeNode2D(std::string name) : Node2D(std::move(name)) {}
    void _notification(int what) override;
    // Moving the node moves its shape: the body compares it at the next step.
    void transform_moved() override;
    // Replaces the shape given to the body; null gives none.
    void give_shape(std::shared_ptr<Shape2D> shape);
    const std::shared_ptr<Shape2D>& given_shape() const { return shape_; }

  private:
    void attach(CollisionObject2D* body);
    void detach();

    std::shared_ptr<Shape2D> shape_;
    bool disabled_ = false;
    bool watching_ = false;  // counted as a watcher on itself while its shape is in a body
    ObjectId body_;
};

}  // namespace qrv
