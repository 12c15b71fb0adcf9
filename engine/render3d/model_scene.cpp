/*
 * Builds a live node tree from the flat list of specs. instantiate makes the nodes in list order,
 * hanging each under an already made parent, and binds skinned meshes to the skeleton only once
 * the whole tree stands. The binding is a relative path of names, which MeshInstance3D later
 * resolves to find its skeleton.
 */
#include "engine/render3d/model_scene.h"

#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/bone_attachment3d.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/skeleton3d.h"

namespace qrv {

namespace {

// The path from `from` to `to` through their common ancestor, by names ("..", "../Skeleton3D").
std::string relative_path(const Node* from, const Node* to) {
    // Lists from and its ancestors, nearest first, so an index in this list is the number of ".."
    // steps. From root/A/Mesh to root/Skel the list is Mesh, A, root; root is at index 2, giving
    // "../../Skel".
    std::vector<const Node*> up;
    for (const Node* n = from; n; n = n->get_parent()) up.push_back(n);
    std::vector<std::string> down;
    const Node* t = to;
    size_t hops = 0;
    for (; t; t = t->get_parent()) {
        auto it = std::find(up.begin(), up.end(), t);
        if (it != up.end()) {
            hops = size_t(it - up.begin());
            break;
        }
        // Collected from the target upward, hence the reverse walk when the path is put together.
        down.push_back(t->get_name());
    }
    // No common ancestor means there is no path; get_skeleton takes an empty path as no skeleton.
    if (!t) return {};
    std::string path;
    for (size_t i = 0; i < hops; ++i) path += path.empty() ? ".." : "/..";
    for (auto it = down.rbegin(); it != down.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
    return path.empty() ? "." : path;
}

}  // namespace

// Names are unique only among siblings, so this gives the first match in list order. The pointer
// is valid until nodes changes.
const ModelScene::NodeSpec* ModelScene::find_node(const std::string& wanted) const {
    for (const NodeSpec& n : nodes)
        if (n.name == wanted) return &n;
    return nullptr;
}

std::unique_ptr<Node3D> ModelScene::instantiate() const {
    auto root = std::make_unique<Node3D>(name);
    std::vector<Node3D*> made(nodes.size(), nullptr);
    Skeleton3D* skeleton = nullptr;
    std::vector<std::pair<MeshInstance3D*, const NodeSpec*>> skinned;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const NodeSpec& spec = nodes[i];
        // Only earlier entries of made are filled, so a parent index that is negative or not below
        // i falls back to the root.
        Node3D* parent = spec.parent >= 0 && size_t(spec.parent) < i ? made[size_t(spec.parent)] : root.get();
        std::unique_ptr<Node3D> node;
        switch (spec.kind) {
            case NodeSpec::Kind::SKELETON: {
                auto s = std::make_unique<Skeleton3D>(spec.name);
                for (const Bone& b : bones) (void)s->add_bone(b.name, b.parent, b.rest);
                skeleton = s.get();
                node = std::move(s);
                break;
            }
            case NodeSpec::Kind::MESH: {
                auto m = std::make_unique<MeshInstance3D>(spec.name);
                m->set_mesh(spec.mesh);
                // Must follow set_mesh, which sizes the values and resets them to 0; values beyond
                // the mesh's shapes are ignored.
                for (size_t k = 0; k < spec.blend_values.size(); ++k) m->set_blend_shape_value(int(k), spec.blend_values[k]);
                if (spec.skin) skinned.emplace_back(m.get(), &spec);
                node = std::move(m);
                break;
            }
            case NodeSpec::Kind::ATTACHMENT: {
                auto a = std::make_unique<BoneAttachment3D>(spec.name);
                a->set_bone_name(spec.bone);
                node = std::move(a);
                break;
            }
            case NodeSpec::Kind::NODE:
                node = std::make_unique<Node3D>(spec.name);
                break;
        }
        node->set_transform(spec.transform);
        made[i] = parent->add_child(std::move(node));
    }
    // Done after the loop because the skeleton may come later in the list than a mesh, and the
    // path needs both in the tree.
    for (auto& [mesh, spec] : skinned) {
        mesh->set_skin(spec->skin);
        mesh->set_skeleton_path(skeleton ? relative_path(mesh, skeleton) : std::string());
    }
    if (skeleton) skeleton->force_update_all_bone_transforms();
    auto* player = root->make_child<AnimationPlayer3D>("AnimationPlayer");
    (void)player->add_animation_library("", clips);
    return root;
}

}  // namespace qrv
