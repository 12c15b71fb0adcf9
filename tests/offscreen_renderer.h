#pragma once
// The real renderer on SDL's offscreen GLES 3 context, for tests that look at drawn pictures: a
// hidden window (small unless a test draws into the window itself) without vertical sync. Null when no GLES 3 context can be had (the caller
// skips then).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/image.h"
#include "engine/render/renderer.h"

namespace qrv::testing_support {

inline std::unique_ptr<Renderer> offscreen_renderer(Vector2i window = {64, 48}) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Renderer::Options options;
    options.headless = true;
    options.window.size = window;
    options.window.hidden = true;
    options.window.vsync = false;
    std::unique_ptr<Renderer> renderer = Renderer::create(options);
    if (renderer->is_null()) return nullptr;
    return renderer;
}

// Saves a drawn picture under the build folder's `folder` as `name`.png and, 3× larger for looking
// at, `name`_x3.png.
inline void save_picture(const Image& shot, const std::string& folder, const std::string& name) {
    const std::filesystem::path out_dir = std::filesystem::path(QRV_BINARY_DIR) / folder;
    std::filesystem::create_directories(out_dir);
    EXPECT_TRUE(shot.save_png((out_dir / (name + ".png")).string()));
    Image closer = shot;
    EXPECT_TRUE(closer.resize(shot.get_size().x * 3, shot.get_size().y * 3, Image::Interpolation::NEAREST));
    EXPECT_TRUE(closer.save_png((out_dir / (name + "_x3.png")).string()));
}

}  // namespace qrv::testing_support
