#pragma once
// Small scenes on the null device: a tree whose root is a viewport, a renderer drawing it, and
// helpers that read back what was batched.
#include <memory>
#include <vector>

#include "engine/render/image_texture.h"
#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"

namespace qrv::test {

inline std::shared_ptr<ImageTexture> solid_texture(Vector2i size, const Color& c) {
    Image img(size.x, size.y, Image::Format::RGBA8);
    img.fill(c);
    return ImageTexture::create_from_image(std::move(img));
}

struct NullCanvas {
    SceneTree tree{std::make_unique<Viewport>("root")};
    Viewport* root = tree.get_root()->as_viewport();
    Renderer renderer{std::make_unique<NullRenderDevice>(), nullptr};

    NullCanvas() { root->set_size({200, 100}); }
    NullRenderDevice& device() { return static_cast<NullRenderDevice&>(renderer.get_device()); }
    void frame() { renderer.draw_frame(*root); }
    // The pass that drew the window (the last one without a target).
    const NullRenderDevice::RecordedPass* screen_pass() {
        const NullRenderDevice::RecordedPass* out = nullptr;
        for (const auto& p : device().recorded())
            if (!p.target) out = &p;
        return out;
    }
    const NullRenderDevice::RecordedPass* pass_for(const ViewportTexture* target) {
        for (const auto& p : device().recorded())
            if (p.target.get() == target) return &p;
        return nullptr;
    }
    // The red channel (0..255) of the first vertex of every quad, in drawing order: scenes give
    // each item its own red through modulate to read the order back.
    static std::vector<int> quad_reds(const NullRenderDevice::RecordedPass& p) {
        std::vector<int> out;
        for (size_t i = 0; i + 3 < p.vertices.size(); i += 4)
            out.push_back(int(p.vertices[i].r * 255.0f + 0.5f));
        return out;
    }
};

}  // namespace qrv::test
