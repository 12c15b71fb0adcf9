/*
 * Validates and stores the triangle surfaces of a mesh and answers questions about them. A surface
 * goes through add_surface, which checks each array against the vertex count before anything is
 * stored, so code that draws or skins can index the arrays without checking again. Changes to the
 * surface list or a material move the version through bump(), while id() tells one mesh object
 * from another. The bounds and the triangle count are computed from the surfaces on each call.
 */
#include "engine/render3d/array_mesh.h"

#include <atomic>
#include <cmath>

namespace qrv {

// With `first` the old box is thrown away, so a default box at the origin does not count as a
// point. Otherwise the corners are widened per axis: a box from x 0 to 1 given x = 3 becomes
// position 0, size 3.
void Aabb3::expand(Vector3 p, bool first) {
    if (first) {
        position = p;
        size = {};
        return;
    }
    Vector3 lo = position, hi = end();
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], p[i]);
        hi[i] = std::max(hi[i], p[i]);
    }
    position = lo;
    size = hi - lo;
}

// The counter is atomic, so meshes made on different threads still get different ids; the first id
// is 1.
uint64_t ArrayMesh::next_id() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

namespace {

bool all_finite(const std::vector<Vector3>& v) {
    for (const Vector3& p : v)
        if (!p.is_finite()) return false;
    return true;
}

}  // namespace

// The surface is taken by value and pushed only after the last check, so a refusal at any point
// leaves the mesh and its version as they were.
bool ArrayMesh::add_surface(Surface s) {
    const size_t n = s.vertices.size();
    if (n == 0 || n > (size_t(1) << 24)) return false;
    if (!all_finite(s.vertices) || !all_finite(s.normals)) return false;
    if (!s.normals.empty() && s.normals.size() != n) return false;
    if (!s.uvs.empty() && s.uvs.size() != n) return false;
    if (!s.colors.empty() && s.colors.size() != n) return false;
    for (const Vector2& uv : s.uvs)
        if (!uv.is_finite()) return false;
    // With indices the vertex count is free: 4 vertices and 6 indices make a quad. Without them 4
    // vertices are refused.
    if (s.indices.empty() ? n % 3 != 0 : s.indices.size() % 3 != 0) return false;
    for (uint32_t i : s.indices)
        if (i >= n) return false;
    if (s.influences != 0 && s.influences != 4 && s.influences != 8) return false;
    // Zero influences make this 0, so both skin arrays must then be empty; 100 vertices with 4
    // influences need 400 entries in each.
    const size_t w = n * size_t(s.influences);
    if (s.bones.size() != w || s.weights.size() != w) return false;
    for (float f : s.weights)
        if (!std::isfinite(f) || f < 0.0f) return false;
    if (s.blend_positions.size() > blend_shape_names_.size()) return false;
    // A surface may carry fewer shapes than the mesh names; the missing ones become empty lists,
    // which the loop below accepts as no offset.
    s.blend_positions.resize(blend_shape_names_.size());
    s.blend_normals.resize(blend_shape_names_.size());
    for (size_t k = 0; k < s.blend_positions.size(); ++k) {
        if (!s.blend_positions[k].empty() && s.blend_positions[k].size() != n) return false;
        if (!s.blend_normals[k].empty() && s.blend_normals[k].size() != n) return false;
        if (!all_finite(s.blend_positions[k]) || !all_finite(s.blend_normals[k])) return false;
    }
    surfaces_.push_back(std::move(s));
    bump();
    return true;
}

void ArrayMesh::clear_surfaces() {
    surfaces_.clear();
    bump();
}

Material3DRef ArrayMesh::surface_get_material(int index) const {
    if (index < 0 || size_t(index) >= surfaces_.size()) return nullptr;
    return surfaces_[size_t(index)].material;
}

void ArrayMesh::surface_set_material(int index, Material3DRef material) {
    if (index < 0 || size_t(index) >= surfaces_.size()) return;
    surfaces_[size_t(index)].material = std::move(material);
    bump();
}

int ArrayMesh::find_blend_shape(std::string_view name) const {
    for (size_t i = 0; i < blend_shape_names_.size(); ++i)
        if (blend_shape_names_[i] == name) return int(i);
    return -1;
}

size_t ArrayMesh::get_triangle_count() const {
    size_t t = 0;
    for (const Surface& s : surfaces_) t += s.triangle_count();
    return t;
}

// Covers the stored vertices of every surface, without blend shapes or skinning. A mesh without
// surfaces gives the default box.
Aabb3 ArrayMesh::get_aabb() const {
    Aabb3 box;
    bool first = true;
    for (const Surface& s : surfaces_)
        for (const Vector3& p : s.vertices) {
            box.expand(p, first);
            first = false;
        }
    return box;
}

}  // namespace qrv
