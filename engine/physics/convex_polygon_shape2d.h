#pragma once
#include "engine/physics/shape2d.h"

namespace qrv {

// A convex polygon. Any point cloud is accepted: its hull is used, split into pieces of at most eight
// corners when larger.
class ConvexPolygonShape2D : public Shape2D {
  public:
    ConvexPolygonShape2D() = default;
    explicit ConvexPolygonShape2D(std::vector<Vector2> points);

    void set_points(std::vector<Vector2> points);
    // The hull of the cloud becomes the points.
    void set_point_cloud(const std::vector<Vector2>& cloud);
    const std::vector<Vector2>& get_points() const { return points_; }

    void build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const override;
    Rect2 get_rect() const override;

  private:
    std::vector<Vector2> points_;
};

}  // namespace qrv
