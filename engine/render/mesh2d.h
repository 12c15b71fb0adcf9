#pragma once
// A 2D triangle mesh: points, optional texture coordinates (normalised) and vertex colours, and
// triangle indices (empty: the points taken three by three).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/core/vector2.h"

namespace qrv {

class Mesh2D {
  public:
    static std::shared_ptr<Mesh2D> create() { return std::make_shared<Mesh2D>(); }

    // False (and the mesh unchanged) when the arrays do not fit together: uvs and colors must be
    // empty or one per point, indices a multiple of three and inside the points, every number finite.
    bool set_arrays(std::vector<Vector2> points, std::vector<Vector2> uvs = {},
                    std::vector<Color> colors = {}, std::vector<int32_t> indices = {});
    void clear();

    const std::vector<Vector2>& get_points() const { return points_; }
    const std::vector<Vector2>& get_uvs() const { return uvs_; }
    const std::vector<Color>& get_colors() const { return colors_; }
    const std::vector<int32_t>& get_indices() const { return indices_; }
    int32_t get_triangle_count() const {
        return int32_t((indices_.empty() ? points_.size() : indices_.size()) / 3);
    }
    Rect2 get_aabb() const;

    // After every change; mesh nodes record again on it.
    Signal<> changed;

  private:
    std::vector<Vector2> points_;
    std::vector<Vector2> uvs_;
    std::vector<Color> colors_;
    std::vector<int32_t> indices_;
};

}  // namespace qrv
