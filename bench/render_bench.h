#pragma once
// Renderers shared by the render benchmarks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"

namespace qrv::bench {

// The renderer's own work only: batches are recorded but their vertices are not copied.
inline Renderer null_renderer() {
    auto device = std::make_unique<NullRenderDevice>();
    device->set_record_vertices(false);
    return Renderer(std::move(device), nullptr);
}

// One 1920 x 1080 GL window for the whole program (SDL's offscreen driver, Mesa's llvmpipe);
// null, with the benchmark marked as skipped, when no context can be made.
inline Renderer* gl_renderer(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    static std::unique_ptr<Renderer> renderer = [] {
        Renderer::Options o;
        o.headless = true;
        o.window.size = {1920, 1080};
        return Renderer::create(o);
    }();
    if (renderer->is_null()) {
        state.SkipWithError("no GL context");
        return nullptr;
    }
    return renderer.get();
}

}  // namespace qrv::bench
