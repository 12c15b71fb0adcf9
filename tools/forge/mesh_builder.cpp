/*
 * Gathers flat-shaded triangles into one surface per material. Solids break into quads and quads
 * into triangles, and each triangle appends three vertices of its own, so neighbouring faces never
 * share a normal. Joint, material and blend shape offsets are read as a vertex is appended, so
 * they must be set before the solid they belong to.
 */
#include "tools/forge/mesh_builder.h"

#include <cmath>

namespace qrv::forge {

void MeshBuilder::set_target_offset(int target, Vector3 offset) {
    offsets_[target] = offset;
}

void MeshBuilder::clear_offsets() {
    offsets_.clear();
}

// The joint takes the whole weight in the first of four slots. A target without an offset still
// gets a zero, which keeps each target list as long as positions.
void MeshBuilder::vertex(GltfWriter::Surface& s, Vector3 p, Vector3 n) {
    s.positions.push_back(p);
    s.normals.push_back(n);
    if (skinned_) {
        s.joints.insert(s.joints.end(), {uint16_t(joint_), 0, 0, 0});
        s.weights.insert(s.weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
    }
    s.targets.resize(size_t(targets_));
    for (int k = 0; k < targets_; ++k) {
        auto it = offsets_.find(k);
        s.targets[size_t(k)].push_back(it == offsets_.end() ? Vector3{} : it->second);
    }
    s.indices.push_back(uint32_t(s.positions.size() - 1));
}

void MeshBuilder::triangle(Vector3 a, Vector3 b, Vector3 c) {
    GltfWriter::Surface& s = by_material_[material_];
    s.material = material_;
    // Corners running counter-clockwise give the outward normal: (0,0,0), (1,0,0), (0,1,0) yields
    // (0,0,1).
    const Vector3 n = (b - a).cross(c - a).normalized();
    vertex(s, a, n);
    vertex(s, b, n);
    vertex(s, c, n);
}

void MeshBuilder::quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    triangle(a, b, c);
    triangle(a, c, d);
}

void MeshBuilder::box(Vector3 centre, Vector3 size, const Basis& basis) {
    tapered_box(centre, size.y, {size.x, size.z}, {size.x, size.z}, basis);
}

void MeshBuilder::tapered_box(Vector3 c, float height, Vector2 bottom, Vector2 top, const Basis& basis) {
    const float h = height * 0.5f;
    auto at = [&](float x, float y, float z) { return c + basis.xform({x, y, z}); };
    // Corners 0 to 3 go round from (-x, -z) by (+x, -z) and (+x, +z) to (-x, +z); the quads'
    // outward winding depends on this order.
    const Vector3 b0 = at(-bottom.x / 2, -h, -bottom.y / 2), b1 = at(bottom.x / 2, -h, -bottom.y / 2),
                  b2 = at(bottom.x / 2, -h, bottom.y / 2), b3 = at(-bottom.x / 2, -h, bottom.y / 2);
    const Vector3 t0 = at(-top.x / 2, h, -top.y / 2), t1 = at(top.x / 2, h, -top.y / 2), t2 = at(top.x / 2, h, top.y / 2),
                  t3 = at(-top.x / 2, h, top.y / 2);
    quad(t3, t2, t1, t0);  // top
    quad(b0, b1, b2, b3);  // bottom
    quad(b3, b2, t2, t3);  // +z
    quad(b1, b0, t0, t1);  // -z
    quad(b2, b1, t1, t2);  // +x
    quad(b0, b3, t3, t0);  // -x
}

void MeshBuilder::cylinder(Vector3 a, Vector3 b, float ra, float rb, int segments) {
    const Vector3 axis = (b - a).normalized();
    // For an axis close to y the cross product with y would nearly vanish, so x stands in.
    const Vector3 helper = std::abs(axis.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
    const Vector3 u = axis.cross(helper).normalized(), v = axis.cross(u);
    for (int i = 0; i < segments; ++i) {
        const float a0 = float(i) / float(segments) * 6.2831853f, a1 = float(i + 1) / float(segments) * 6.2831853f;
        const Vector3 d0 = u * std::cos(a0) + v * std::sin(a0), d1 = u * std::cos(a1) + v * std::sin(a1);
        quad(a + d0 * ra, a + d1 * ra, b + d1 * rb, b + d0 * rb);
        // A zero radius gets no cap: 8 segments make 32 triangles for a cylinder, 24 for a cone.
        if (ra > 0) triangle(a, a + d1 * ra, a + d0 * ra);
        if (rb > 0) triangle(b, b + d0 * rb, b + d1 * rb);
    }
}

size_t MeshBuilder::triangle_count() const {
    size_t n = 0;
    for (const auto& [m, s] : by_material_) n += s.indices.size() / 3;
    return n;
}

std::vector<GltfWriter::Surface> MeshBuilder::surfaces() const {
    std::vector<GltfWriter::Surface> out;
    // The map yields ascending material order, whatever order the solids were added in.
    for (const auto& [m, s] : by_material_) out.push_back(s);
    return out;
}

}  // namespace qrv::forge
