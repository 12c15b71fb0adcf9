// Arbitrary bytes into the model loader: it must never crash, and whatever it accepts must
// instantiate, play each of its clips and deform each of its meshes without fault.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/gltf_loader.h"
#include "engine/render3d/mesh_instance3d.h"

namespace {

void deform_all(qrv::Node* node) {
    if (auto* m = dynamic_cast<qrv::MeshInstance3D*>(node)) {
        std::vector<qrv::Vector3> p, n;
        for (int s = 0; s < m->get_surface_override_material_count(); ++s) m->get_deformed_surface(s, p, n);
    }
    for (qrv::Node* c : node->get_children()) deform_all(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qrv::GltfLoader::Result r = qrv::GltfLoader::load_bytes(std::span<const uint8_t>(data, size), "fuzz.glb");
    if (!r.ok()) return 0;
    std::unique_ptr<qrv::Node3D> root = r.scene->instantiate();
    auto* player = dynamic_cast<qrv::AnimationPlayer3D*>(root->find_child("AnimationPlayer"));
    if (player)
        for (const std::string& clip : player->get_animation_list()) {
            (void)player->play(clip);
            player->seek(player->get_current_animation_length() * 0.5, true);
        }
    deform_all(root.get());
    return 0;
}
