/*
 * Cuts a rectangle out of an atlas texture and converts its coordinates and pixels to the atlas's.
 * Because create refuses an atlas that is itself a region, drawn_texture needs only one step to
 * reach the real texture.
 */
#include "engine/render/region_texture.h"

#include <algorithm>

#include "engine/render/image.h"
#include "engine/render/image_texture.h"

namespace qrv {

std::shared_ptr<RegionTexture> RegionTexture::create(TextureRef atlas, const Rect2& region) {
    if (!atlas || atlas->kind() == Kind::REGION || !region.is_finite()) return nullptr;
    const Vector2 size = atlas->get_sizev();
    // Both corners are clamped separately: (-8, 10) sized 20 by 100 on a 64 by 64 atlas becomes
    // (0, 10) sized 12 by 54.
    const float x0 = std::clamp(region.position.x, 0.0f, size.x),
                y0 = std::clamp(region.position.y, 0.0f, size.y);
    const float x1 = std::clamp(region.end().x, 0.0f, size.x), y1 = std::clamp(region.end().y, 0.0f, size.y);
    // Less than one pixel would truncate to a width or height of 0.
    if (x1 - x0 < 1.0f || y1 - y0 < 1.0f) return nullptr;
    return std::make_shared<RegionTexture>(std::move(atlas), Rect2(x0, y0, x1 - x0, y1 - y0));
}

Image RegionTexture::get_image() const {
    if (atlas_->kind() != Kind::IMAGE) return {};
    const auto& image = static_cast<const ImageTexture&>(*atlas_).get_image();
    return image.get_region(
        Rect2i(int32_t(region_.position.x), int32_t(region_.position.y), get_width(), get_height()));
}

Vector2 RegionTexture::atlas_uv(Vector2 uv) const {
    const Vector2 size = atlas_->get_sizev();
    if (size.x <= 0.0f || size.y <= 0.0f) return uv;
    // A 32 by 32 region at (32, 0) of a 64 by 64 atlas maps (0.5, 0.5) to (0.75, 0.25).
    return (region_.position + uv * region_.size) / size;
}

const Texture2D* drawn_texture(const Texture2D* texture) {
    if (texture && texture->kind() == Texture2D::Kind::REGION)
        return static_cast<const RegionTexture*>(texture)->get_atlas().get();
    return texture;
}

}  // namespace qrv
