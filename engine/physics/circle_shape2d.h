/*
 * A circle centred on its own origin and defined by its radius alone.
 */
#pragma once
#include "engine/physics/shape2d.h"

namespace qrv {

class CircleShape2D : public Shape2D {
  public:
    explicit CircleShape2D(float radius = 10.0f) : radius_(radius) {}

    void set_radius(float radius);
    float get_radius() const { return radius_; }

    void build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const override;
    // Corner first, then size: radius 10 gives (-10, -10) and (20, 20).
    Rect2 get_rect() const override { return {{-radius_, -radius_}, {radius_ * 2.0f, radius_ * 2.0f}}; }

  private:
    float radius_;
};

}  // namespace qrv
