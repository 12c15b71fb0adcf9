#pragma once
// The live picture of an offscreen view. It doubles as the view's render target: the device that
// draws the view keeps a buffer under this texture's id, and anything sampling the texture sees
// the view's last finished picture.
#include <memory>

#include "engine/render/image.h"
#include "engine/render/texture2d.h"

namespace qrv {

class RenderDevice;

class ViewportTexture : public Texture2D {
  public:
    ViewportTexture() = default;
    ~ViewportTexture() override;

    Kind kind() const override { return Kind::VIEWPORT; }
    int32_t get_width() const override { return size_.x; }
    int32_t get_height() const override { return size_.y; }

    // The last finished picture, read back from the device that drew it; empty when it has never
    // been drawn (or its view is gone).
    Image get_image() const;
    // Pictures drawn into this target so far.
    uint64_t get_render_count() const { return render_count_; }
    bool is_attached() const { return attached_; }

    // Set by the owning view and the renderer.
    void set_buffer_size(Vector2i size);
    void set_msaa(int32_t samples) { msaa_ = samples; }
    int32_t get_msaa() const { return msaa_; }
    void detach();
    void mark_rendered(RenderDevice* device) {
        device_ = device;
        ++render_count_;
    }
    // The renderer notes the frames in which something drew with this texture.
    void mark_sampled(uint64_t frame) { last_sampled_ = frame; }
    uint64_t get_last_sampled_frame() const { return last_sampled_; }
    void forget_device(const RenderDevice* device) {
        if (device_ == device) device_ = nullptr;
    }

  private:
    Vector2i size_;
    int32_t msaa_ = 0;
    bool attached_ = true;
    uint64_t render_count_ = 0;
    uint64_t last_sampled_ = 0;
    RenderDevice* device_ = nullptr;
};

}  // namespace qrv
