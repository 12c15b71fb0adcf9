#pragma once
// One offscreen GLES context per test program (SDL's offscreen driver on Mesa's llvmpipe). Tests
// that need it derive their fixture from GlTest and are skipped when no context can be made (they
// fail instead with QRV_REQUIRE_GL set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/gl_render_device.h"
#include "engine/render/window.h"
#include "gl_required.h"

namespace qrv::test {

struct GlContext {
    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderDevice> device;
    std::string error;

    static GlContext& get() {
        static GlContext ctx = [] {
            GlContext c;
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            Window::Options o;
            o.size = {64, 48};
            o.hidden = true;
            o.vsync = false;
            o.offscreen = true;
            c.window = Window::create(o, &c.error);
            if (c.window) c.device = GlRenderDevice::create(*c.window, &c.error);
            return c;
        }();
        return ctx;
    }
};

// With QRV_TEST_PICTURES naming a folder, a test's picture is saved there as "<name>.png", to be
// looked at by eye: small pictures blown up with whole pixels to about 240 wide.
inline void save_picture(const Image& image, const std::string& name) {
    const char* dir = std::getenv("QRV_TEST_PICTURES");
    if (!dir || image.is_empty()) return;
    Image big = image;
    const int32_t scale = std::max(1, 240 / image.get_width());
    (void)big.resize(image.get_width() * scale, image.get_height() * scale, Image::Interpolation::NEAREST);
    (void)big.save_png(std::string(dir) + "/" + name + ".png");
}

class GlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GlContext::get().device) QRV_GL_UNAVAILABLE() << "no GLES 3 context: " << GlContext::get().error;
    }
    Window& window() { return *GlContext::get().window; }
    GlRenderDevice& device() { return *GlContext::get().device; }
};

}  // namespace qrv::test

#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"

namespace qrv::test {

// A tree whose root viewport is the shared window, drawn by the shared GL device.
class GlCanvasTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        tree_ = std::make_unique<SceneTree>(std::make_unique<Viewport>("root"));
        renderer_ = std::make_unique<Renderer>(device(), &window());
    }
    void TearDown() override {
        tree_.reset();
        renderer_.reset();
    }
    Viewport* root() { return tree_->get_root()->as_viewport(); }
    Renderer& renderer() { return *renderer_; }
    void frame() { renderer_->draw_frame(*root()); }

    std::unique_ptr<SceneTree> tree_;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace qrv::test
