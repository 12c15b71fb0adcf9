#pragma once
// The eye of a 3D view: orthographic or perspective, looking along its −z axis. An orthographic
// camera's `size` is the width it shows (KEEP_WIDTH, the default here) or its height (KEEP_HEIGHT);
// the other side follows the view's aspect. A view draws with its current camera: the one made
// current last, else the first camera found in it.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/vector2.h"
#include "engine/render3d/node3d.h"

namespace qrv {

class Camera3D : public Node3D {
  public:
    enum class Projection : uint8_t { PERSPECTIVE, ORTHOGONAL };
    enum class KeepAspect : uint8_t { KEEP_WIDTH, KEEP_HEIGHT };

    Camera3D();
    explicit Camera3D(std::string name);
    std::string_view get_class() const override { return "Camera3D"; }

    void set_projection(Projection p) { projection_ = p; }
    Projection get_projection() const { return projection_; }
    // Sizes and planes: finite and above 0 (far above near), else ignored.
    void set_size(float size);
    float get_size() const { return size_; }
    void set_fov(float degrees);
    float get_fov() const { return fov_; }
    void set_near(float near);
    float get_near() const { return near_; }
    void set_far(float far);
    float get_far() const { return far_; }
    void set_keep_aspect_mode(KeepAspect k) { keep_ = k; }
    KeepAspect get_keep_aspect_mode() const { return keep_; }
    void set_orthogonal(float size, float near, float far);
    void set_cull_mask(uint32_t mask) { cull_mask_ = mask; }
    uint32_t get_cull_mask() const { return cull_mask_; }
    void set_cull_mask_value(int layer, bool on);

    void make_current();
    void clear_current();
    bool is_current() const;
    uint64_t current_order() const { return current_order_; }

    Transform3D get_camera_transform() const { return get_global_transform(); }
    // World -> clip space for a view of `size` pixels, as 16 column-major floats; with flip_y the
    // picture's rows run top down.
    void get_view_projection(Vector2 size, bool flip_y, float out[16]) const;
    // Where a world point shows in the camera's view, in the view's logical pixels (origin at the
    // top-left, y down). A point behind a perspective camera gives the view's centre.
    Vector2 unproject_position(Vector3 world_point) const;
    // The same for a view of the given size, with or without a view around the camera.
    Vector2 unproject_position_in(Vector3 world_point, Vector2 view_size) const;
    bool is_position_behind(Vector3 world_point) const;
    // The view size the camera draws for (its viewport's logical size; (1, 1) outside one).
    Vector2 get_view_size() const;

  protected:
    // A view with a camera draws 3D.
    void _enter_tree() override;

  private:
    // Half extents of the orthographic box, or the perspective scale factors.
    void extents(Vector2 size, float& sx, float& sy) const;

    Projection projection_ = Projection::PERSPECTIVE;
    KeepAspect keep_ = KeepAspect::KEEP_HEIGHT;
    float size_ = 1.0f;
    float fov_ = 75.0f;
    float near_ = 0.05f;
    float far_ = 4000.0f;
    uint32_t cull_mask_ = 0xfffff;
    uint64_t current_order_ = 0;
};

}  // namespace qrv
