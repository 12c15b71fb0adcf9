/*
 * Turns a camera node's settings into a projection matrix and maps world points to view pixels.
 * Both the matrix and the point mapping take their scale from extents(), so a point lands on the
 * pixel where it is drawn. Which camera a view uses is settled by Viewport3D, and make_current
 * only hands out a rising order number. Setters ignore values that would break the projection,
 * which keeps its divisions by size and depth range valid.
 */
#include "engine/render3d/camera3d.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "engine/render/viewport.h"
#include "engine/render3d/viewport3d.h"

namespace qrv {

namespace {
std::atomic<uint64_t> current_counter{1};
bool positive(float v) {
    return std::isfinite(v) && v > 0.0f;
}
}  // namespace

Camera3D::Camera3D() = default;
Camera3D::Camera3D(std::string name) : Node3D(std::move(name)) {}

void Camera3D::_enter_tree() {
    if (Viewport* vp = get_viewport()) (void)Viewport3D::of(*vp);
}

void Camera3D::set_size(float size) {
    if (positive(size)) size_ = size;
}
void Camera3D::set_fov(float degrees) {
    if (positive(degrees) && degrees < 179.0f) fov_ = degrees;
}
void Camera3D::set_near(float near) {
    if (positive(near) && near < far_) near_ = near;
}
void Camera3D::set_far(float far) {
    if (positive(far) && far > near_) far_ = far;
}
// The planes are checked as a pair, because going through set_near and set_far would compare each
// with the other's old value: from 0.05..4000 to 5000..6000, set_near(5000) alone is refused. The
// projection switches even when the size or the planes are ignored.
void Camera3D::set_orthogonal(float size, float near, float far) {
    projection_ = Projection::ORTHOGONAL;
    set_size(size);
    if (positive(near) && positive(far) && far > near) {
        near_ = near;
        far_ = far;
    }
}

// Layers count from 1, so layer 1 is bit 0 and layer 32 is bit 31; other numbers change nothing.
void Camera3D::set_cull_mask_value(int layer, bool on) {
    if (layer < 1 || layer > 32) return;
    const uint32_t bit = 1u << uint32_t(layer - 1);
    cull_mask_ = on ? (cull_mask_ | bit) : (cull_mask_ & ~bit);
}

// The shared counter starts at 1 and rises, so a later call gets a larger order, and 0 is left to
// mean not made current.
void Camera3D::make_current() {
    current_order_ = current_counter.fetch_add(1);
}

void Camera3D::clear_current() {
    current_order_ = 0;
}

bool Camera3D::is_current() const {
    Viewport* vp = get_viewport();
    if (!vp) return false;
    return Viewport3D::of(*vp).get_camera() == this;
}

Vector2 Camera3D::get_view_size() const {
    Viewport* vp = get_viewport();
    if (!vp) return {1, 1};
    const Vector2 s = vp->get_visible_rect().size;
    return {std::max(s.x, 1.0f), std::max(s.y, 1.0f)};
}

// Gives the half extents at which clip space reaches 1. Orthographic KEEP_WIDTH with size 10 in a
// 200 x 100 view gives sx = 5 and sy = 2.5.
void Camera3D::extents(Vector2 size, float& sx, float& sy) const {
    const float aspect = size.y > 0 ? size.x / size.y : 1.0f;
    if (projection_ == Projection::ORTHOGONAL) {
        // Half width and half height of the box.
        if (keep_ == KeepAspect::KEEP_WIDTH) {
            sx = size_ * 0.5f;
            sy = sx / aspect;
        } else {
            sy = size_ * 0.5f;
            sx = sy * aspect;
        }
    } else {
        // Degrees times pi / 360 is half the angle in radians: 90 degrees gives tan(45 degrees) =
        // 1.
        const float t = std::tan(fov_ * std::numbers::pi_v<float> / 360.0f);
        if (keep_ == KeepAspect::KEEP_WIDTH) {
            sx = t;
            sy = t / aspect;
        } else {
            sy = t;
            sx = t * aspect;
        }
    }
}

// The view matrix is the inverse of the camera's global transform. Depth runs from -1 at the near
// plane to 1 at the far plane in both projections.
void Camera3D::get_view_projection(Vector2 size, bool flip_y, float out[16]) const {
    float sx = 1, sy = 1;
    extents(size, sx, sy);
    const Transform3D view = get_global_transform().affine_inverse();
    // Projection P (column-major) then P * view.
    float p[16] = {};
    const float n = near_, f = far_;
    if (projection_ == Projection::ORTHOGONAL) {
        p[0] = 1.0f / sx;
        p[5] = 1.0f / sy;
        p[10] = -2.0f / (f - n);
        p[14] = -(f + n) / (f - n);
        p[15] = 1.0f;
    } else {
        p[0] = 1.0f / sx;
        p[5] = 1.0f / sy;
        p[10] = -(f + n) / (f - n);
        p[11] = -1.0f;
        p[14] = -2.0f * f * n / (f - n);
    }
    // Negates the second row of the column-major matrix, which turns clip y over.
    if (flip_y) {
        p[1] = -p[1];
        p[5] = -p[5];
        p[9] = -p[9];
        p[13] = -p[13];
    }
    float v[16] = {};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) v[c * 4 + r] = view.basis.rows[r][c];
    v[12] = view.origin.x;
    v[13] = view.origin.y;
    v[14] = view.origin.z;
    v[15] = 1.0f;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += p[k * 4 + r] * v[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

// Measures against the near plane, not the eye: with near at 0.05, a point 0.03 ahead of an
// unscaled camera already counts as behind.
bool Camera3D::is_position_behind(Vector3 world_point) const {
    const Transform3D t = get_global_transform();
    const Vector3 forward = -t.basis.get_column(2);
    return forward.dot(world_point - t.origin) < near_;
}

Vector2 Camera3D::unproject_position(Vector3 world_point) const {
    return unproject_position_in(world_point, get_view_size());
}

Vector2 Camera3D::unproject_position_in(Vector3 world_point, Vector2 view_size) const {
    float sx = 1, sy = 1;
    extents(view_size, sx, sy);
    const Vector3 c = get_global_transform().affine_inverse().xform(world_point);
    float nx, ny;
    if (projection_ == Projection::ORTHOGONAL) {
        nx = c.x / sx;
        ny = c.y / sy;
    } else {
        // The camera looks along -z, so z >= 0 is at or behind the eye, where the division would
        // fail or mirror the point.
        if (c.z >= 0.0f) return view_size * 0.5f;
        nx = c.x / (-c.z * sx);
        ny = c.y / (-c.z * sy);
    }
    // Maps -1..1 to pixels with y turned over: in an 800 x 600 view (0, 0) gives (400, 300) and
    // (1, 1) gives (800, 0).
    return {(nx + 1.0f) * 0.5f * view_size.x, (1.0f - ny) * 0.5f * view_size.y};
}

}  // namespace qrv
