/*
 * Ties a node to a shared mesh: the mesh's changed signal queues a redraw, and _draw records the
 * mesh.
 */
#include "engine/render/mesh_instance2d.h"

namespace qrv {

MeshInstance2D::MeshInstance2D() = default;
MeshInstance2D::MeshInstance2D(std::string name) : Node2D(std::move(name)) {}

MeshInstance2D::~MeshInstance2D() {
    // The mesh is shared and may outlive this node, while the connected callback captures this.
    if (mesh_) mesh_->changed.disconnect(changed_);
}

void MeshInstance2D::set_mesh(std::shared_ptr<Mesh2D> mesh) {
    if (mesh_) mesh_->changed.disconnect(changed_);
    mesh_ = std::move(mesh);
    changed_ = mesh_ ? mesh_->changed.connect(this, [this] { queue_redraw(); }) : Connection{};
    queue_redraw();
}

void MeshInstance2D::set_texture(TextureRef texture) {
    texture_ = std::move(texture);
    queue_redraw();
}

void MeshInstance2D::_draw() {
    if (mesh_) draw_mesh(*mesh_, texture_);
}

}  // namespace qrv
