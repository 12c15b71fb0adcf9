/*
 * Generates the vertices and triangles of a cylinder or cone from its parameters. Each setter
 * stores an accepted value and calls rebuild, which makes the side and the caps anew and swaps
 * them in as the single surface. Radii and height that are negative or not finite are ignored
 * without a rebuild, while counts are clamped. Setting several parameters in a row therefore
 * builds the mesh once per call.
 */
#include "engine/render3d/cylinder_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qrv {

namespace {
bool size_ok(float v) {
    return std::isfinite(v) && v >= 0.0f;
}
}  // namespace

void CylinderMesh::set_top_radius(float r) {
    if (!size_ok(r)) return;
    top_radius_ = r;
    rebuild();
}
void CylinderMesh::set_bottom_radius(float r) {
    if (!size_ok(r)) return;
    bottom_radius_ = r;
    rebuild();
}
void CylinderMesh::set_height(float h) {
    if (!size_ok(h)) return;
    height_ = h;
    rebuild();
}
void CylinderMesh::set_radial_segments(int n) {
    radial_segments_ = std::clamp(n, 3, 256);
    rebuild();
}
void CylinderMesh::set_rings(int n) {
    rings_ = std::clamp(n, 0, 256);
    rebuild();
}
void CylinderMesh::set_cap_top(bool on) {
    cap_top_ = on;
    rebuild();
}
void CylinderMesh::set_cap_bottom(bool on) {
    cap_bottom_ = on;
    rebuild();
}
void CylinderMesh::set_material(Material3DRef material) {
    material_ = std::move(material);
    rebuild();
}

// Builds into a local surface and replaces the old one at the end. The defaults (64 segments, 4
// rings) give 6 rows of 65 side vertices and two caps of 66, so 522 vertices.
void CylinderMesh::rebuild() {
    constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
    Surface s;
    s.material = material_;
    const int seg = radial_segments_;
    const float half = height_ * 0.5f;
    // The side's slope tilts its normals on a cone.
    const float slope = height_ > 0.0f ? (bottom_radius_ - top_radius_) / height_ : 0.0f;
    // Side: rings + 2 rows of seg + 1 vertices, top row first.
    const int rows = rings_ + 2;
    // Zero rings still leave a top and a bottom row, so the division by rows - 1 is by at least 1.
    for (int r = 0; r < rows; ++r) {
        const float v = float(r) / float(rows - 1);
        const float y = half - v * height_;
        const float radius = top_radius_ + (bottom_radius_ - top_radius_) * v;
        // Runs to seg inclusive: the last column repeats the first position with u = 1 instead of
        // 0, so the texture does not run backwards across the seam.
        for (int i = 0; i <= seg; ++i) {
            const float u = float(i) / float(seg);
            const float a = u * TAU;
            const float x = std::sin(a), z = std::cos(a);
            s.vertices.push_back({x * radius, y, z * radius});
            // With bottom radius 1, top radius 0 and height 1 the slope is 1, which tilts the
            // normal 45 degrees upwards.
            s.normals.push_back(Vector3{x, slope, z}.normalized());
            s.uvs.push_back({u, v * 0.5f});
        }
    }
    for (int r = 0; r + 1 < rows; ++r)
        for (int i = 0; i < seg; ++i) {
            // a and b are neighbours in one row, c and d lie below them; both triangles run
            // counter-clockwise seen from outside.
            const uint32_t a = uint32_t(r * (seg + 1) + i), b = a + 1, c = a + uint32_t(seg + 1), d = c + 1;
            s.indices.insert(s.indices.end(), {a, c, b, b, c, d});
        }
    auto cap = [&](float y, float radius, float ny) {
        // A cone's tip has no area to close.
        if (radius <= 0.0f) return;
        // The cap has its own rim vertices, since its normals point along y while those of the
        // side point outwards.
        const uint32_t centre = uint32_t(s.vertices.size());
        s.vertices.push_back({0, y, 0});
        s.normals.push_back({0, ny, 0});
        s.uvs.push_back({0.25f, ny > 0 ? 0.75f : 0.75f});
        for (int i = 0; i <= seg; ++i) {
            const float a = float(i) / float(seg) * TAU;
            s.vertices.push_back({std::sin(a) * radius, y, std::cos(a) * radius});
            s.normals.push_back({0, ny, 0});
            // Cap uvs form a circle of radius 0.25 around (0.25, 0.75), in the half of the texture
            // with v from 0.5 to 1, which the side leaves free. Both caps use the same circle.
            s.uvs.push_back({0.25f + std::sin(a) * 0.25f, 0.75f + std::cos(a) * 0.25f});
        }
        for (int i = 0; i < seg; ++i) {
            const uint32_t a = centre + 1 + uint32_t(i), b = a + 1;
            // Counter-clockwise seen from outside.
            if (ny > 0)
                s.indices.insert(s.indices.end(), {centre, a, b});
            else
                s.indices.insert(s.indices.end(), {centre, b, a});
        }
    };
    if (cap_top_) cap(half, top_radius_, 1.0f);
    if (cap_bottom_) cap(-half, bottom_radius_, -1.0f);
    // Without this the new surface would be added beside the old one.
    clear_surfaces();
    (void)add_surface(std::move(s));
}

}  // namespace qrv
