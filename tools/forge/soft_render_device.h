#pragma once
// A render device that draws on the CPU, so the forge can bake pictures from the game's own node
// trees (the rig art, the pose bank) without a GL context. It samples as the GL device does with
// nearest filtering (the texel under each pixel centre, straight alpha blended over), which is all
// the rig's pictures use; shaders, stencils and instanced quads are not drawn.
#include <map>

#include "engine/render/render_device.h"

namespace qrv::forge {

class SoftRenderDevice : public RenderDevice {
  public:
    bool is_null() const override { return false; }
    Image read_target(const ViewportTexture& target) override;
    Image read_screen() override { return screen_; }

  protected:
    void execute_pass(const CanvasPass& pass) override;

  private:
    void draw_triangle(Image& out, const CanvasVertex* v[3], const Transform2D& to_pixels,
                       const Texture2D* texture);
    const Image* image_of(const Texture2D* texture) const;

    std::map<uint64_t, Image> targets_;
    Image screen_;
};

}  // namespace qrv::forge
