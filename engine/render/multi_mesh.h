#pragma once
// Many copies of one textured quad, each with its own transform, colour and four free numbers,
// drawn in a single instanced call.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/transform2d.h"
#include "engine/render/render_device.h"

namespace qrv {

class MultiMesh {
  public:
    static std::shared_ptr<MultiMesh> create() { return std::make_shared<MultiMesh>(); }

    // New instances start at the identity transform, white, custom data zero. Negative counts
    // count as 0; the count is capped at MAX_INSTANCES.
    static constexpr int32_t MAX_INSTANCES = 1 << 22;
    void set_instance_count(int32_t count);
    int32_t get_instance_count() const { return int32_t(instances_.size()); }
    // -1 draws every instance; otherwise the first n.
    void set_visible_instance_count(int32_t count) { visible_ = count; }
    int32_t get_visible_instance_count() const { return visible_; }
    int32_t drawn_instance_count() const;

    // Out-of-range indices are ignored (reads give identity / white).
    void set_instance_transform_2d(int32_t index, const Transform2D& t);
    Transform2D get_instance_transform_2d(int32_t index) const;
    void set_instance_color(int32_t index, const Color& c);
    Color get_instance_color(int32_t index) const;
    void set_instance_custom_data(int32_t index, const Color& c);
    Color get_instance_custom_data(int32_t index) const;

    // The quad in each instance's own space (default a unit square centred on the origin) and the
    // part of the texture on it (normalised; default the whole texture).
    void set_quad_rect(const Rect2& r) { quad_rect_ = r; }
    const Rect2& get_quad_rect() const { return quad_rect_; }
    void set_uv_rect(const Rect2& r) { uv_rect_ = r; }
    const Rect2& get_uv_rect() const { return uv_rect_; }
    // Bounding box of the drawn instances' quads.
    Rect2 get_aabb() const;

    const std::vector<QuadInstance>& instances() const { return instances_; }

  private:
    std::vector<QuadInstance> instances_;
    int32_t visible_ = -1;
    Rect2 quad_rect_{-0.5f, -0.5f, 1.0f, 1.0f};
    Rect2 uv_rect_{0, 0, 1, 1};
};

}  // namespace qrv
