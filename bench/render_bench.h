#pragma once
// Renderers shared by the render benchmarks, and a main for the GL ones.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"

namespace qrv::bench {

// The renderer's own work only: batches are recorded but their vertices are not copied.
inline Renderer null_renderer() {
    auto device = std::make_unique<NullRenderDevice>();
    device->set_record_vertices(false);
    return Renderer(std::move(device), nullptr);
}

// How many threads llvmpipe rasterises with in this process, as a label for GL rows.
inline std::string llvmpipe_label() {
    const char* n = std::getenv("LP_NUM_THREADS");
    if (!n) return "llvmpipe default threads";
    return std::strcmp(n, "0") == 0 ? "llvmpipe one thread" : std::string("llvmpipe threads: ") + n;
}

// One 1920 x 1080 GL window for the whole program (SDL's offscreen driver, Mesa's llvmpipe);
// null, with the benchmark marked as skipped, when no context can be made. The row's label says how
// many threads llvmpipe draws with: on llvmpipe most of a frame's work is on those threads, so GL
// rows measure the whole process's CPU time.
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
    state.SetLabel(llvmpipe_label());
    return renderer.get();
}

// Runs the benchmarks asked for; then, unless LP_NUM_THREADS was set, runs the GL ones again in a
// fresh process with LP_NUM_THREADS=0 (llvmpipe reads it when the context is made), so single-
// threaded rows print beside the default ones. GL benchmarks carry "Gl" or "Llvmpipe" in their name.
inline int gl_bench_main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (std::getenv("LP_NUM_THREADS")) return 0;
    bool filtered = false;
    for (const std::string& a : args) filtered = filtered || a.rfind("--benchmark_filter", 0) == 0;
    if (!filtered) args.emplace_back("--benchmark_filter=Gl|Llvmpipe");
    std::vector<char*> child;
    for (std::string& a : args) child.push_back(a.data());
    child.push_back(nullptr);
    setenv("LP_NUM_THREADS", "0", 1);
    std::fflush(nullptr);
    execv("/proc/self/exe", child.data());
    return 1;
}

}  // namespace qrv::bench

#define QRV_GL_BENCH_MAIN() \
    int main(int argc, char** argv) { return qrv::bench::gl_bench_main(argc, argv); }
