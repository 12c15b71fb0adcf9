#pragma once
#include "engine/physics/shape2d.h"

namespace qrv {

// Many independent segments in one shape: `segments` holds them as pairs of end points (an odd last point is
// ignored). Segments have no inside: a point query never finds them and a ray from "within" passes out.
class ConcavePolygonShape2D : public Shape2D {
  public:
    ConcavePolygonShape2D() = default;
    explicit ConcavePolygonShape2D(std::vector<Vector2> segments) : segments_(std::move(segments)) {}

    void set_segments(std::vector<Vector2> segments);
    const std::vector<Vector2>& get_segments() const { return segments_; }

    void build_pieces(const Transform2D& xform, std::vector<ShapePiece>& out) const override;
    Rect2 get_rect() const override;

  private:
    std::vector<Vector2> segments_;
};

}  // namespace qrv
