#pragma once
#include <memory>

#include "engine/render/image.h"
#include "engine/render/texture2d.h"

namespace qrv {

// A texture made from an Image. The CPU copy is kept so every device can upload it when it first
// meets the texture; update() replaces the pixels in place (same texture, same id, new version).
class ImageTexture : public Texture2D {
  public:
    // Null for an empty image.
    static std::shared_ptr<ImageTexture> create_from_image(const Image& image);
    static std::shared_ptr<ImageTexture> create_from_image(Image&& image);

    Kind kind() const override { return Kind::IMAGE; }
    int32_t get_width() const override { return image_.get_width(); }
    int32_t get_height() const override { return image_.get_height(); }

    // Pixels of the same size (any format): the GPU copy is refreshed in place. False, and no
    // change, for another size or an empty image.
    bool update(const Image& image);
    // Any size; the GPU copy is rebuilt.
    bool set_image(const Image& image);
    const Image& get_image() const { return image_; }

    // Use create_from_image; public only for make_shared.
    explicit ImageTexture(Image image) : image_(std::move(image)) {}

  private:
    Image image_;
};

}  // namespace qrv
