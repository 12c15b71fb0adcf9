#pragma once
// The real renderer on SDL's offscreen GLES 3 context, for tests that look at drawn pictures: a
// small hidden window without vertical sync. Null when no GLES 3 context can be had (the caller
// skips then).
#include <cstdlib>
#include <memory>

#include "engine/render/renderer.h"

namespace qrv::testing_support {

inline std::unique_ptr<Renderer> offscreen_renderer() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Renderer::Options options;
    options.headless = true;
    options.window.size = {64, 48};
    options.window.hidden = true;
    options.window.vsync = false;
    std::unique_ptr<Renderer> renderer = Renderer::create(options);
    if (renderer->is_null()) return nullptr;
    return renderer;
}

}  // namespace qrv::testing_support
