/*
 * A line segment shape given by two points in pixels.
 */
#pragma once
#include "engine/physics/shape2d.h"

namespace qrv {

class SegmentShape2D : public Shape2D {
  public:
    SegmentShape2D() = default;
    SegmentShape2D(Vector2 a, Vector2 b) : a_(a), b_(b) {}

    void set_a(Vector2 a);
    void set_b(Vector2 b);
    Vector2 get_a() const { return a_; }
    Vector2 get_b() const { return b_; }

    void build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const override;
    // The rect starts at a_ with no extent and is expanded to b_, so neither end has to be the
    // smaller one.
    Rect2 get_rect() const override { return Rect2{a_, {}}.expand(b_); }

  private:
    Vector2 a_;
    Vector2 b_{0.0f, 10.0f};
};

}  // namespace qrv
