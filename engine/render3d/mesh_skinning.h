#pragma once
// The vertex work of drawing a mesh: blend shapes added by weight, then linear blend skinning by
// the joint matrices (bone global pose × inverse bind pose). Done on the CPU so that every device,
// the null one included, sees the same positions, and tests can check them.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/transform3d.h"
#include "engine/render3d/array_mesh.h"

namespace qrv {

class MeshSkinning {
  public:
    // Positions and normals of one surface. `shape_weights` has one weight per blend shape (missing
    // ones count 0); `joints` one matrix per skin joint, or is empty for an unskinned surface.
    // A vertex whose weights sum to 0, or that names a joint out of range, keeps its unskinned
    // place; weights are normalised by their sum.
    static void deform(const ArrayMesh::Surface& surface, std::span<const float> shape_weights,
                       std::span<const Transform3D> joints, std::vector<Vector3>& positions,
                       std::vector<Vector3>& normals);
};

}  // namespace qrv
