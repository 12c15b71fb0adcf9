#pragma once
// A collision shape: geometry in pixels in its own frame, shared by any number of colliders. Changing a
// shape rebuilds the fixtures of every collider using it.
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/transform2d.h"
#include "engine/physics/shape_piece.h"

namespace qrv {

class CollisionObject2D;

class Shape2D {
  public:
    Shape2D() = default;
    Shape2D(const Shape2D&) = delete;
    Shape2D& operator=(const Shape2D&) = delete;
    virtual ~Shape2D();

    // Appends this shape's convex pieces placed by `xform` (pixels to the body's frame) in metres.
    virtual void build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const = 0;
    // Bounds in the shape's own frame.
    virtual Rect2 get_rect() const = 0;

    // Whether this shape placed by `xform` and `other` placed by `other_xform` (pixels) touch, overlap or
    // come nearer than `margin` pixels. Exact, with no world involved; a shape that builds no pieces (and a
    // non-finite placement or margin) meets nothing.
    bool collide(const Transform2D& xform, const Shape2D& other, const Transform2D& other_xform,
                 float margin = 0.0f) const;

  protected:
    // Setters call this so colliders holding the shape rebuild.
    void emit_changed();

  private:
    friend class CollisionObject2D;
    std::vector<CollisionObject2D*> users_;
};

}  // namespace qrv
