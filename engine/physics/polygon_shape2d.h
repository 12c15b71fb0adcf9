#pragma once
#include "engine/physics/shape2d.h"

namespace qrv {

// A solid simple polygon that may be concave (scenery outlines): split once into convex pieces, which act as
// one shape for queries: a ray starting anywhere inside counts as starting inside this shape.
class PolygonShape2D : public Shape2D {
  public:
    PolygonShape2D() = default;
    explicit PolygonShape2D(std::vector<Vector2> outline);

    // False when the outline crosses itself or has no area; the shape is then empty.
    bool set_outline(std::vector<Vector2> outline);
    const std::vector<Vector2>& get_outline() const { return outline_; }
    const std::vector<std::vector<Vector2>>& get_convex_pieces() const { return pieces_; }

    void build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const override;
    Rect2 get_rect() const override;

  private:
    std::vector<Vector2> outline_;
    std::vector<std::vector<Vector2>> pieces_;
};

}  // namespace qrv
