#pragma once
#include "engine/physics/shape2d.h"

namespace qrv {

// A vertical capsule centred on its origin; `height` is the whole length including both caps. Built as a box
// and two circles, which is what Box2D can simulate.
class CapsuleShape2D : public Shape2D {
  public:
    explicit CapsuleShape2D(float radius = 10.0f, float height = 30.0f) : radius_(radius), height_(height) {}

    void set_radius(float radius);
    void set_height(float height);
    float get_radius() const { return radius_; }
    float get_height() const { return height_; }

    void build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const override;
    Rect2 get_rect() const override;

  private:
    float radius_;
    float height_;
};

}  // namespace qrv
