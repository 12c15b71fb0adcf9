/*
 * Declares a box shape whose only own state is its size, from which pieces and bounds are worked
 * out on request.
 */
#pragma once
#include "engine/physics/shape2d.h"

namespace qrv {

// An axis-aligned box centred on its origin.
class RectangleShape2D : public Shape2D {
  public:
    explicit RectangleShape2D(Vector2 size = {20.0f, 20.0f}) : size_(size) {}

    void set_size(Vector2 size);
    Vector2 get_size() const { return size_; }

    void build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const override;
    // Size (20, 20) gives position (-10, -10).
    Rect2 get_rect() const override { return {size_ * -0.5f, size_}; }

  private:
    Vector2 size_;
};

}  // namespace qrv
