/*
 * Builds the sphere as a latitude and longitude grid of vertices joined by triangles. The size
 * setters ignore bad values, the count setters clamp theirs, and every setter that accepts its
 * value ends in rebuild, which replaces the whole surface.
 */
#include "engine/render3d/sphere_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qrv {

namespace {
bool size_ok(float v) {
    return std::isfinite(v) && v >= 0.0f;
}
}  // namespace

void SphereMesh::set_radius(float r) {
    if (!size_ok(r)) return;
    radius_ = r;
    rebuild();
}
void SphereMesh::set_height(float h) {
    if (!size_ok(h)) return;
    height_ = h;
    rebuild();
}
void SphereMesh::set_radial_segments(int n) {
    radial_segments_ = std::clamp(n, 3, 256);
    rebuild();
}
void SphereMesh::set_rings(int n) {
    rings_ = std::clamp(n, 1, 256);
    rebuild();
}
void SphereMesh::set_is_hemisphere(bool on) {
    hemisphere_ = on;
    rebuild();
}
void SphereMesh::set_material(Material3DRef material) {
    material_ = std::move(material);
    rebuild();
}

void SphereMesh::rebuild() {
    constexpr float PI = std::numbers::pi_v<float>;
    Surface s;
    s.material = material_;
    const int seg = radial_segments_;
    // rings + 2 rows of latitude from the top pole down (to the equator for a hemisphere).
    const int rows = rings_ + 2;
    const float half = height_ * 0.5f;
    for (int r = 0; r < rows; ++r) {
        const float v = float(r) / float(rows - 1);
        const float lat = hemisphere_ ? v * PI * 0.5f : v * PI;
        const float ring = std::sin(lat), y = std::cos(lat);
        // The first column is repeated at u = 1, so the texture does not run backwards across the
        // seam; 64 segments give 65 vertices a row.
        for (int i = 0; i <= seg; ++i) {
            const float u = float(i) / float(seg);
            const float a = u * 2.0f * PI;
            const Vector3 n{std::sin(a) * ring, y, std::cos(a) * ring};
            s.vertices.push_back({n.x * radius_, n.y * (hemisphere_ ? height_ : half), n.z * radius_});
            // The ellipsoid's normal: the unit-sphere normal scaled by the inverse radii.
            const float ry = hemisphere_ ? height_ : half;
            // A zero radius would divide by zero, so that axis is dropped; if nothing is left, the
            // unit-sphere normal is used.
            Vector3 nn{radius_ > 0 ? n.x / radius_ : 0, ry > 0 ? n.y / ry : 0, radius_ > 0 ? n.z / radius_ : 0};
            s.normals.push_back(nn.length_squared() > 0 ? nn.normalized() : n);
            s.uvs.push_back({u, v});
        }
    }
    for (int r = 0; r + 1 < rows; ++r)
        for (int i = 0; i < seg; ++i) {
            const uint32_t a = uint32_t(r * (seg + 1) + i), b = a + 1, c = a + uint32_t(seg + 1), d = c + 1;
            // In the top row a and b are both at the pole, so this triangle would have no area. In
            // the bottom row c and d meet the same way, except on a hemisphere, whose last row is
            // the equator.
            if (r > 0) s.indices.insert(s.indices.end(), {a, c, b});
            if (r + 2 < rows || hemisphere_) s.indices.insert(s.indices.end(), {b, c, d});
        }
    clear_surfaces();
    (void)add_surface(std::move(s));
}

}  // namespace qrv
