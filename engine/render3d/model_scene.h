#pragma once
// A loaded model: the node tree it describes (plain nodes, one skeleton, meshes, bone attachments)
// with its meshes, skins and clips, ready to be instantiated any number of times. Instances share
// the mesh, skin and clip data; nodes, poses, blend shape values and override materials are their
// own. An instance's root is a Node3D named after the model with an "AnimationPlayer" child holding
// the model's clips in the library "".
#include <memory>
#include <string>
#include <vector>

#include "engine/core/transform3d.h"
#include "engine/render3d/animation_library.h"
#include "engine/render3d/array_mesh.h"
#include "engine/render3d/skin.h"

namespace qrv {

class Node3D;

class ModelScene {
  public:
    struct Bone {
        std::string name;
        int parent = -1;
        Transform3D rest;
    };
    struct NodeSpec {
        enum class Kind : uint8_t { NODE, SKELETON, MESH, ATTACHMENT };
        Kind kind = Kind::NODE;
        std::string name;  // already a valid node name, unique among its siblings
        int parent = -1;   // index of an earlier spec; -1 is the instance's root
        Transform3D transform;
        MeshRef mesh;
        SkinRef skin;                  // skinned meshes
        std::vector<float> blend_values;
        std::string bone;              // attachments
    };

    std::string name = "Model";
    std::vector<NodeSpec> nodes;
    std::vector<Bone> bones;  // of the skeleton spec, if any
    AnimationLibraryRef clips = AnimationLibrary::create();

    std::unique_ptr<Node3D> instantiate() const;
    // Counting helpers for callers and tests.
    const NodeSpec* find_node(const std::string& name) const;
};

using ModelSceneRef = std::shared_ptr<const ModelScene>;

}  // namespace qrv
