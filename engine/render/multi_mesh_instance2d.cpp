/*
 * Gives a shared multimesh and a texture to one draw call; replacing either queues a redraw.
 */
#include "engine/render/multi_mesh_instance2d.h"

namespace qrv {

MultiMeshInstance2D::MultiMeshInstance2D() = default;
MultiMeshInstance2D::MultiMeshInstance2D(std::string name) : Node2D(std::move(name)) {}

void MultiMeshInstance2D::set_multimesh(std::shared_ptr<MultiMesh> multimesh) {
    multimesh_ = std::move(multimesh);
    queue_redraw();
}

void MultiMeshInstance2D::set_texture(TextureRef texture) {
    texture_ = std::move(texture);
    queue_redraw();
}

void MultiMeshInstance2D::_draw() {
    // Without a multimesh nothing is recorded, even when a texture is set.
    if (multimesh_) draw_multimesh(multimesh_, texture_);
}

}  // namespace qrv
