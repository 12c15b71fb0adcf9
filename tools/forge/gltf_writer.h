#pragma once
// Writes glTF 2.0 binary files (.glb) from nodes, flat meshes, skins and clips. The same calls give
// the same bytes: everything is laid out in call order and numbers are written as given.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/quaternion.h"
#include "engine/core/transform3d.h"

namespace qrv::forge {

class GltfWriter {
  public:
    struct Surface {
        int material = -1;
        std::vector<Vector3> positions;
        std::vector<Vector3> normals;
        std::vector<uint16_t> joints;  // 4 per vertex when skinned
        std::vector<float> weights;    // 4 per vertex when skinned
        std::vector<uint32_t> indices;
        // Per blend shape, a position offset for every vertex.
        std::vector<std::vector<Vector3>> targets;
    };
    struct Channel {
        int node = -1;
        enum class Path : uint8_t { TRANSLATION, ROTATION } path = Path::ROTATION;
        std::vector<float> times;
        std::vector<Vector3> translations;
        std::vector<Quaternion> rotations;
        bool step = false;
    };

    GltfWriter();
    ~GltfWriter();
    GltfWriter(const GltfWriter&) = delete;
    GltfWriter& operator=(const GltfWriter&) = delete;

    // Parent -1: a root of the scene.
    int add_node(const std::string& name, int parent, Vector3 position, const Quaternion& rotation = {},
                 Vector3 scale = {1, 1, 1});
    int add_material(const std::string& name, Color color, float roughness = 0.9f);
    int add_mesh(const std::string& name, const std::vector<Surface>& surfaces,
                 const std::vector<std::string>& target_names = {});
    void set_node_mesh(int node, int mesh, int skin = -1);
    // Joints are nodes; their inverse bind matrices are given as transforms.
    int add_skin(const std::vector<int>& joints, const std::vector<Transform3D>& inverse_binds);
    void add_animation(const std::string& name, const std::vector<Channel>& channels);

    std::vector<uint8_t> write_glb() const;
    int node_count() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qrv::forge
