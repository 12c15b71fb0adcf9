// The game's entry point: builds a Game, opens the first scene and runs the main loop.
//   quorvel [--headless] [--frames N] [--scene ID] [--screenshot out.png] [user arguments...]
// --headless runs without a window at a fixed 1/60 s frame time; --frames stops after N frames;
// --scene opens that registered scene instead of the first one; --screenshot renders the scene
// headlessly for N frames (default 1) and writes the picture.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/render_frame_source.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/headless_frame_source.h"
#include "engine/scene/main_loop.h"
#include "engine/scene/node.h"

namespace {

struct Options {
    bool headless = false;
    int64_t frames = -1;  // without end
    std::string scene = "dev/boot";
    std::string screenshot;
    std::vector<std::string> user_args;
};

bool parse_frames(const char* text, int64_t& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < 0) return false;
    out = v;
    return true;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            if (i + 1 >= argc || !parse_frames(argv[i + 1], o.frames)) return false;
            ++i;
        } else if (a == "--scene" || a == "--screenshot") {
            if (i + 1 >= argc || !*argv[i + 1]) return false;
            (a == "--scene" ? o.scene : o.screenshot) = argv[++i];
        } else {
            o.user_args.emplace_back(a);
        }
    }
    return true;
}

// The first scene, until the shell's boot screen takes its place.
void register_scenes(qrv::SceneRegistry& registry) {
    registry.register_scene("dev/boot", [](qrv::Game&) { return std::make_unique<qrv::Node>("Boot"); });
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: %s [--headless] [--frames N] [--scene ID] [--screenshot out.png] [arguments...]\n",
            argv[0]);
        return 2;
    }
    qrv::GameOptions game_options;
    game_options.args = options.user_args;
    game_options.make_root = [] { return std::make_unique<qrv::Viewport>("root"); };
    qrv::Game game(std::move(game_options));
    register_scenes(game.registry());
    if (!options.screenshot.empty())
        return qrv::run_screenshot(game, options.scene, options.frames < 0 ? 1 : options.frames,
                                   options.screenshot);
    if (!game.start(options.scene)) {
        std::fprintf(stderr, "Could not open the first scene \"%s\"\n", options.scene.c_str());
        return 1;
    }
    if (options.headless) {
        qrv::HeadlessFrameSource source(options.frames);
        return qrv::run_main_loop(game, source);
    }
    qrv::Renderer* renderer = game.set_service(qrv::Renderer::create({}));
    qrv::RenderFrameSource source(*renderer, options.frames);
    return qrv::run_main_loop(game, source);
}
