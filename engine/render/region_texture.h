#pragma once
// A sub-rectangle of another texture (its atlas), usable wherever a texture is. Its size is the
// region's; drawing it draws the atlas with the texture coordinates mapped into the region, so
// pictures cut from one atlas batch together as if they were the atlas itself. Shaders therefore see
// the atlas's coordinates and pixel size.
#include <memory>

#include "engine/core/rect2.h"
#include "engine/render/texture2d.h"

namespace qrv {

class Image;

class RegionTexture : public Texture2D {
  public:
    // Null without an atlas, for a region of no area or not finite, or for an atlas that is itself a
    // region (cut from the atlas underneath instead). The region is clipped to the atlas.
    static std::shared_ptr<RegionTexture> create(TextureRef atlas, const Rect2& region);

    Kind kind() const override { return Kind::REGION; }
    int32_t get_width() const override { return int32_t(region_.size.x); }
    int32_t get_height() const override { return int32_t(region_.size.y); }

    const TextureRef& get_atlas() const { return atlas_; }
    // In atlas pixels.
    const Rect2& get_region() const { return region_; }
    // The region's pixels when the atlas is an image texture; empty otherwise.
    Image get_image() const;

    // A rectangle in this texture's pixels as atlas pixels.
    Rect2 to_atlas(const Rect2& source) const { return {source.position + region_.position, source.size}; }
    // A texture coordinate over this texture (0..1) as one over the atlas.
    Vector2 atlas_uv(Vector2 uv) const;

    // Use create; public only for make_shared.
    RegionTexture(TextureRef atlas, const Rect2& region) : atlas_(std::move(atlas)), region_(region) {}

  private:
    TextureRef atlas_;
    Rect2 region_;
};

// The texture a device samples for `texture`: the atlas of a region, else the texture itself.
const Texture2D* drawn_texture(const Texture2D* texture);

}  // namespace qrv
