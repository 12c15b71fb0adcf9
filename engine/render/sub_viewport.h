#pragma once
// An offscreen view: it draws into its own texture, which sprites and shaders can show while it
// lives. When it draws is up to its update mode; ONCE asks for one picture at the next frame, and
// any number of requests within a frame still give one picture.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/image.h"
#include "engine/render/viewport.h"
#include "engine/render/viewport_texture.h"

namespace qrv {

class SubViewport : public Viewport {
  public:
    enum class UpdateMode : uint8_t {
        DISABLED,             // never
        ONCE,                 // at the next frame, then DISABLED
        WHEN_VISIBLE,         // while something showed its texture in the last frame (and at first)
        WHEN_PARENT_VISIBLE,  // while its parent item is visible in the tree
        ALWAYS,               // every frame
    };
    enum class ClearMode : uint8_t { ALWAYS, NEVER, ONCE };

    SubViewport();
    explicit SubViewport(std::string name);
    ~SubViewport() override;
    std::string_view get_class() const override { return "SubViewport"; }

    // Sizes below 1 or above Image::MAX_SIDE are clamped into range.
    void set_size(Vector2i size) override;

    void set_update_mode(UpdateMode mode) { update_mode_ = mode; }
    UpdateMode get_update_mode() const { return update_mode_; }
    void set_clear_mode(ClearMode mode) { clear_mode_ = mode; }
    ClearMode get_clear_mode() const { return clear_mode_; }
    // 0 (off), 2, 4 or 8 samples; the device may give fewer.
    void set_msaa_2d(int32_t samples);
    int32_t get_msaa_2d() const { return msaa_; }

    // The live picture: the same texture for the view's whole life.
    const std::shared_ptr<ViewportTexture>& get_texture() const { return texture_; }
    // The last picture, read back (empty before the first one).
    Image get_image() const { return texture_->get_image(); }
    // Pictures drawn so far.
    uint64_t get_render_count() const { return texture_->get_render_count(); }

    bool wants_render(uint64_t frame) const override;
    void rendered(uint64_t frame) override;
    std::shared_ptr<ViewportTexture> get_render_target() const override { return texture_; }
    bool clears_this_frame() const override;

    bool set_property(std::string_view name, const Variant& value) override;
    Variant get_property(std::string_view name) const override;

  private:
    std::shared_ptr<ViewportTexture> texture_;
    UpdateMode update_mode_ = UpdateMode::WHEN_VISIBLE;
    ClearMode clear_mode_ = ClearMode::ALWAYS;
    int32_t msaa_ = 0;
    bool cleared_once_ = false;
};

}  // namespace qrv
