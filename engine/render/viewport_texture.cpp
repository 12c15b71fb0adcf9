/*
 * Reads back, resizes and detaches an offscreen view's picture, bumping the texture's version when
 * its size changes or its view lets go.
 */
#include "engine/render/viewport_texture.h"

#include "engine/render/render_device.h"

namespace qrv {

ViewportTexture::~ViewportTexture() = default;

Image ViewportTexture::get_image() const {
    if (!device_ || !attached_ || render_count_ == 0) return {};
    return device_->read_target(*this);
}

void ViewportTexture::set_buffer_size(Vector2i size) {
    // An unchanged size leaves the version alone.
    if (size == size_) return;
    size_ = size;
    bump_version();
}

void ViewportTexture::detach() {
    attached_ = false;
    size_ = {};
    bump_version();
}

}  // namespace qrv
