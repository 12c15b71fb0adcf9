#pragma once
// A picture: a whole texture, a region of it, or one frame of a sheet of hframes x vframes frames
// (inside the region when one is set). Centred on the node by default; flips mirror the picture
// in place.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/signal.h"
#include "engine/render/node2d.h"

namespace qrv {

class Sprite2D : public Node2D {
  public:
    Sprite2D();
    explicit Sprite2D(std::string name);
    std::string_view get_class() const override { return "Sprite2D"; }

    void set_texture(TextureRef texture);
    const TextureRef& get_texture() const { return texture_; }
    void set_centered(bool centered);
    bool is_centered() const { return centered_; }
    void set_offset(Vector2 offset);
    Vector2 get_offset() const { return offset_; }
    void set_flip_h(bool flip);
    bool is_flipped_h() const { return flip_h_; }
    void set_flip_v(bool flip);
    bool is_flipped_v() const { return flip_v_; }

    // 1 to 4096 each; the frame is clamped to the sheet.
    void set_hframes(int32_t n);
    int32_t get_hframes() const { return hframes_; }
    void set_vframes(int32_t n);
    int32_t get_vframes() const { return vframes_; }
    void set_frame(int32_t frame);
    int32_t get_frame() const { return frame_; }
    void set_frame_coords(Vector2i coords);
    Vector2i get_frame_coords() const { return {frame_ % hframes_, frame_ / hframes_}; }

    void set_region_enabled(bool enabled);
    bool is_region_enabled() const { return region_enabled_; }
    // In texture pixels.
    void set_region_rect(const Rect2& rect);
    const Rect2& get_region_rect() const { return region_; }

    // The drawn rectangle in the node's space (before flips), empty without a texture.
    Rect2 get_rect() const;
    // The source rectangle of the current frame, in texture pixels.
    Rect2 get_frame_source_rect() const;

    Signal<> frame_changed;
    Signal<> texture_changed;

    // "frame", "frame_coords", "offset", "flip_h", "flip_v", "centered", "region_rect", "hframes", "vframes".
    bool set_property(std::string_view name, const Variant& value) override;
    Variant get_property(std::string_view name) const override;

  protected:
    void _draw() override;

  private:
    TextureRef texture_;
    Vector2 offset_;
    Rect2 region_;
    int32_t hframes_ = 1;
    int32_t vframes_ = 1;
    int32_t frame_ = 0;
    bool centered_ = true;
    bool flip_h_ = false;
    bool flip_v_ = false;
    bool region_enabled_ = false;
};

}  // namespace qrv
