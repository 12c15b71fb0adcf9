// The game's entry point: builds a Game, opens the first scene and runs the main loop.
//   quorvel [--headless] [--frames N] [user arguments...]
// --headless runs without a window at a fixed 1/60 s frame time; --frames stops after N frames.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/game.h"
#include "engine/scene/headless_frame_source.h"
#include "engine/scene/main_loop.h"
#include "engine/scene/node.h"

namespace {

struct Options {
    bool headless = false;
    int64_t frames = -1;  // without end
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
        std::fprintf(stderr, "usage: %s [--headless] [--frames N] [arguments...]\n", argv[0]);
        return 2;
    }
    qrv::GameOptions game_options;
    game_options.args = options.user_args;
    qrv::Game game(std::move(game_options));
    register_scenes(game.registry());
    if (!game.start("dev/boot")) {
        std::fprintf(stderr, "Could not open the first scene \"dev/boot\"\n");
        return 1;
    }
    // The window's frame source replaces this one when the renderer is in; until then both modes
    // run the same fixed-step loop.
    qrv::HeadlessFrameSource source(options.frames);
    return qrv::run_main_loop(game, source);
}
