// The game's entry point: builds a Game, opens the first scene and runs the main loop.
//   quorvel [--headless] [--frames N] [--scene ID] [-- user arguments...]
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
#include "game/shell/boot.h"
#include "game/shell/command_line.h"
#include "game/shell/shell_scenes.h"

namespace {

std::vector<std::string> arguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

}  // namespace

int main(int argc, char** argv) {
    auto options = qrv::shell::CommandLine::parse(arguments(argc, argv));
    if (!options) {
        std::fprintf(stderr, "usage: %s [--headless] [--frames N] [--scene ID] [-- user arguments...]\n",
                     argv[0]);
        return 2;
    }
    qrv::GameOptions game_options;
    game_options.args = options->user_args;
    qrv::Game game(std::move(game_options));
    qrv::shell::register_shell_scenes(game.registry());
    std::string first = options->scene.empty() ? std::string(qrv::shell::Boot::SCENE_ID) : options->scene;
    if (!game.start(first)) {
        std::fprintf(stderr, "Could not open the first scene \"%s\"\n", first.c_str());
        return 1;
    }
    // The window's frame source replaces this one when the renderer is in; until then both modes
    // run the same fixed-step loop.
    qrv::HeadlessFrameSource source(options->frames);
    return qrv::run_main_loop(game, source);
}
