#pragma once
// Triangle surfaces with their material, optional skin weights (4 or 8 per vertex) and blend
// shapes (position and normal offsets, one set per named shape shared by every surface). The data
// is shared by every instance that shows the mesh; version() moves with every change so devices
// can keep uploaded copies.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "engine/render3d/material3d.h"

namespace qrv {

struct Aabb3 {
    Vector3 position;
    Vector3 size;
    Vector3 end() const { return position + size; }
    // Grows to take the point in; an empty box (size < 0 after reset) takes the point as it is.
    void expand(Vector3 p, bool first);
};

class ArrayMesh {
  public:
    struct Surface {
        std::string name;
        std::vector<Vector3> vertices;
        std::vector<Vector3> normals;  // empty: flat normals are made when drawn
        std::vector<Vector2> uvs;
        std::vector<Color> colors;
        std::vector<uint32_t> indices;  // triangles; empty: the vertices in threes
        // Skin: `influences` (0, 4 or 8) joint indices and weights per vertex.
        int influences = 0;
        std::vector<uint16_t> bones;
        std::vector<float> weights;
        // Per blend shape: an offset for every vertex (normals may be empty).
        std::vector<std::vector<Vector3>> blend_positions;
        std::vector<std::vector<Vector3>> blend_normals;
        Material3DRef material;

        size_t triangle_count() const { return (indices.empty() ? vertices.size() : indices.size()) / 3; }
    };

    ArrayMesh() = default;
    virtual ~ArrayMesh() = default;
    static std::shared_ptr<ArrayMesh> create() { return std::make_shared<ArrayMesh>(); }

    // Checks the arrays (sizes agree, indices and weights in range, numbers finite); false and no
    // change when they do not.
    [[nodiscard]] bool add_surface(Surface surface);
    void clear_surfaces();
    int get_surface_count() const { return int(surfaces_.size()); }
    const Surface& get_surface(int index) const { return surfaces_.at(size_t(index)); }
    const std::vector<Surface>& surfaces() const { return surfaces_; }
    Material3DRef surface_get_material(int index) const;
    void surface_set_material(int index, Material3DRef material);

    // Shapes are named before surfaces carrying them are added.
    void add_blend_shape(std::string name) { blend_shape_names_.push_back(std::move(name)); }
    int get_blend_shape_count() const { return int(blend_shape_names_.size()); }
    const std::string& get_blend_shape_name(int index) const { return blend_shape_names_.at(size_t(index)); }
    // -1 when there is none.
    int find_blend_shape(std::string_view name) const;

    size_t get_triangle_count() const;
    Aabb3 get_aabb() const;
    uint64_t version() const { return version_; }
    uint64_t id() const { return id_; }

  protected:
    void bump() { ++version_; }

  private:
    std::vector<Surface> surfaces_;
    std::vector<std::string> blend_shape_names_;
    uint64_t version_ = 1;
    uint64_t id_ = next_id();
    static uint64_t next_id();
};

using MeshRef = std::shared_ptr<ArrayMesh>;

}  // namespace qrv
