#pragma once
// Gives its parent body or area the shape of an outline, placed by this node's own transform (the ground
// outline of a prop, a building or a tank). Solid outlines may be concave: they are split into convex
// pieces that act as one shape. An outline that gives no solid (it crosses itself, has no area or fewer
// than three corners) gives no shape, and says so in the log.
#include <vector>

#include "engine/physics/collision_shape_node2d.h"

namespace qrv {

class CollisionPolygon2D : public CollisionShapeNode2D {
  public:
    enum class BuildMode { SOLIDS, SEGMENTS };

    CollisionPolygon2D() : CollisionShapeNode2D("CollisionPolygon2D") {}
    explicit CollisionPolygon2D(std::vector<Vector2> polygon, BuildMode mode = BuildMode::SOLIDS);
    std::string_view get_class() const override { return "CollisionPolygon2D"; }

    // Corners in this node's frame, either winding. Non-finite corners make the outline unusable.
    void set_polygon(std::vector<Vector2> polygon);
    const std::vector<Vector2>& get_polygon() const { return polygon_; }
    // SOLIDS fills the outline; SEGMENTS is only its closed edge, with no inside.
    void set_build_mode(BuildMode mode);
    BuildMode get_build_mode() const { return mode_; }
    // Whether the outline currently gives a shape.
    bool has_shape() const { return given_shape() != nullptr; }

  private:
    void rebuild();

    std::vector<Vector2> polygon_;
    BuildMode mode_ = BuildMode::SOLIDS;
};

}  // namespace qrv
