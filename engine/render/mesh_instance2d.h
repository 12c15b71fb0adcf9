/*
 * Holds a shared mesh, an optional texture and the signal connection that turns mesh edits into
 * redraws.
 */
#pragma once
// Draws a Mesh2D with a texture; records again whenever the mesh changes.
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/mesh2d.h"
#include "engine/render/node2d.h"

namespace qrv {

class MeshInstance2D : public Node2D {
  public:
    MeshInstance2D();
    explicit MeshInstance2D(std::string name);
    ~MeshInstance2D() override;
    std::string_view get_class() const override { return "MeshInstance2D"; }

    void set_mesh(std::shared_ptr<Mesh2D> mesh);
    const std::shared_ptr<Mesh2D>& get_mesh() const { return mesh_; }
    void set_texture(TextureRef texture);
    const TextureRef& get_texture() const { return texture_; }

  protected:
    void _draw() override;

  private:
    std::shared_ptr<Mesh2D> mesh_;
    // Belongs to the current mesh_: replace both together, disconnecting from the old mesh first.
    // It is a default Connection when there is no mesh.
    Connection changed_;
    TextureRef texture_;
};

}  // namespace qrv
