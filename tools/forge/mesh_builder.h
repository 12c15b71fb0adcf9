#pragma once
// Low-poly, flat-shaded solids for the forge's models: boxes, tapered boxes and faceted cylinders,
// each face with its own normal, each solid bound wholly to one joint, gathered into one surface
// per material.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/basis.h"
#include "engine/core/vector2.h"
#include "tools/forge/gltf_writer.h"

namespace qrv::forge {

class MeshBuilder {
  public:
    // skinned: every vertex carries its joint; targets: the number of blend shapes.
    explicit MeshBuilder(bool skinned, int targets = 0) : skinned_(skinned), targets_(targets) {}

    void set_joint(int joint) { joint_ = joint; }
    void set_material(int material) { material_ = material; }
    // Offsets that the following vertices get in blend shape `target` (cleared by clear_offsets).
    void set_target_offset(int target, Vector3 offset);
    void clear_offsets();

    void triangle(Vector3 a, Vector3 b, Vector3 c);
    void quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d);  // counter-clockwise from outside
    // A box of `size` turned by `basis` about its centre.
    void box(Vector3 centre, Vector3 size, const Basis& basis = {});
    // A box whose top (+y) face is `top` wide (x, z) and bottom face `bottom`.
    void tapered_box(Vector3 centre, float height, Vector2 bottom, Vector2 top, const Basis& basis = {});
    // A faceted cylinder (or cone) from a to b with end caps.
    void cylinder(Vector3 a, Vector3 b, float radius_a, float radius_b, int segments);

    size_t triangle_count() const;
    std::vector<GltfWriter::Surface> surfaces() const;

  private:
    void vertex(GltfWriter::Surface& s, Vector3 p, Vector3 n);

    bool skinned_;
    int targets_;
    int joint_ = 0;
    int material_ = 0;
    std::map<int, Vector3> offsets_;
    std::map<int, GltfWriter::Surface> by_material_;
};

}  // namespace qrv::forge
