/*
 * Builds textures around a non-empty image and replaces that image later, raising the version only
 * after the new pixels are stored.
 */
#include "engine/render/image_texture.h"

namespace qrv {

std::shared_ptr<ImageTexture> ImageTexture::create_from_image(const Image& image) {
    if (image.is_empty()) return nullptr;
    return std::make_shared<ImageTexture>(image);
}

std::shared_ptr<ImageTexture> ImageTexture::create_from_image(Image&& image) {
    if (image.is_empty()) return nullptr;
    return std::make_shared<ImageTexture>(std::move(image));
}

// Only the size is compared: a 64x64 L8 image may replace a 64x64 RGBA8 one.
bool ImageTexture::update(const Image& image) {
    if (image.is_empty() || image.get_size() != image_.get_size()) return false;
    image_ = image;
    bump_version();
    return true;
}

bool ImageTexture::set_image(const Image& image) {
    if (image.is_empty()) return false;
    image_ = image;
    bump_version();
    return true;
}

}  // namespace qrv
