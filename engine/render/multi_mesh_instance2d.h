#pragma once
// Draws a MultiMesh (instanced quads) with a texture in one call. Instance changes show without
// recording again.
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/multi_mesh.h"
#include "engine/render/node2d.h"

namespace qrv {

class MultiMeshInstance2D : public Node2D {
  public:
    MultiMeshInstance2D();
    explicit MultiMeshInstance2D(std::string name);
    std::string_view get_class() const override { return "MultiMeshInstance2D"; }

    void set_multimesh(std::shared_ptr<MultiMesh> multimesh);
    const std::shared_ptr<MultiMesh>& get_multimesh() const { return multimesh_; }
    void set_texture(TextureRef texture);
    const TextureRef& get_texture() const { return texture_; }

  protected:
    void _draw() override;

  private:
    std::shared_ptr<MultiMesh> multimesh_;
    TextureRef texture_;
};

}  // namespace qrv
