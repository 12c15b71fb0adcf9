/*
 * Deforms one surface in two passes over copies of its arrays: weighted blend offsets first, then
 * a weighted mix of joint matrices. The order matters because the offsets are added in the mesh's
 * unskinned space. The surface itself is not changed, so instances can share it.
 */
#include "engine/render3d/mesh_skinning.h"

namespace qrv {

void MeshSkinning::deform(const ArrayMesh::Surface& s, std::span<const float> shape_weights,
                          std::span<const Transform3D> joints, std::vector<Vector3>& positions,
                          std::vector<Vector3>& normals) {
    const size_t n = s.vertices.size();
    positions.assign(s.vertices.begin(), s.vertices.end());
    if (s.normals.size() == n)
        normals.assign(s.normals.begin(), s.normals.end());
    else
        normals.assign(n, Vector3{0, 1, 0});
    // Surplus weights, or shapes without a weight, are left out.
    const size_t shapes = std::min(shape_weights.size(), s.blend_positions.size());
    for (size_t k = 0; k < shapes; ++k) {
        const float w = shape_weights[k];
        if (w == 0.0f || !std::isfinite(w)) continue;
        const std::vector<Vector3>& dp = s.blend_positions[k];
        // A shape whose offset count differs from the vertex count is skipped, which keeps the
        // index in range.
        if (dp.size() == n)
            for (size_t i = 0; i < n; ++i) positions[i] += dp[i] * w;
        const std::vector<Vector3>& dn = s.blend_normals[k];
        if (dn.size() == n)
            for (size_t i = 0; i < n; ++i) normals[i] += dn[i] * w;
    }
    if (joints.empty() || s.influences == 0) return;
    const size_t k = size_t(s.influences);
    for (size_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (size_t j = 0; j < k; ++j) {
            // Influences lie in a row per vertex: with k = 4, vertex 2's second weight is at 2 * 4
            // + 1 = 9.
            const float w = s.weights[i * k + j];
            if (w > 0.0f && s.bones[i * k + j] < joints.size()) sum += w;
        }
        if (sum <= 0.0f) continue;
        Vector3 p, nn;
        for (size_t j = 0; j < k; ++j) {
            const float w = s.weights[i * k + j];
            const uint16_t b = s.bones[i * k + j];
            if (w <= 0.0f || b >= joints.size()) continue;
            const Transform3D& m = joints[b];
            // Dividing by the usable sum keeps the total at 1: weights 0.5 and 0.25 become 2/3 and
            // 1/3.
            p += m.xform(positions[i]) * (w / sum);
            // Only the basis is used, since a normal must not be moved by the joint's translation.
            nn += m.basis.xform(normals[i]) * (w / sum);
        }
        positions[i] = p;
        normals[i] = nn;
    }
    for (Vector3& v : normals) v = v.normalized();
}

}  // namespace qrv
