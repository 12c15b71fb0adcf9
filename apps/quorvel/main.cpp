// The game's entry point: builds a Game, opens the first scene and runs the main loop.
//   quorvel [--headless] [--frames N] [--scene ID] [--screenshot out.png] [--size WxH] [-- user arguments...]
// --headless runs without a window at a fixed 1/60 s frame time; --frames stops after N frames;
// --scene opens that registered scene instead of the boot screen; --screenshot renders the scene
// headlessly for N frames (default 1) and writes the picture; --size sets the window or picture size.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/desktop_process_control.h"
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include "apps/quorvel/web/page_probe.h"
#include "engine/platform/browser_web_page_bridge.h"
#endif
#include "engine/platform/system_bridge.h"
#include "engine/platform/web_page_bridge.h"
#include "engine/render/render_frame_control.h"
#include "engine/render/render_frame_source.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/sdl_clipboard.h"
#include "engine/render/viewport.h"
#include "engine/render/window_input.h"
#include "engine/scene/game.h"
#include "engine/scene/headless_frame_source.h"
#include "engine/scene/main_loop.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/flanders/flanders_scenes.h"
#include "game/labs/lab_scenes.h"
#include "game/rts/rts.h"
#include "game/trials/trials_scenes.h"
#include "game/shell/screens/boot.h"
#include "game/shell/command_line.h"
#include "game/shell/coop.h"
#include "game/shell/fps_readout.h"
#include "game/shell/project_theme.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/shell/release_info.h"
#include "game/shell/screens/shell_scenes.h"

namespace {

// The whole game. `process` receives the game's process control, which outlives the game so that a
// restart asked for can start the program again once everything of this run is torn down.
int run_game(int argc, char** argv, std::shared_ptr<qrv::DesktopProcessControl>& process) {
    auto options = qrv::shell::CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(
            stderr,
            "usage: %s [--headless] [--frames N] [--scene ID] [--screenshot out.png] [--size WxH] [-- "
            "arguments...]\n",
            argv[0]);
        return 2;
    }
    qrv::GameOptions game_options;
    game_options.args = options->user_args;
    game_options.make_root = [] { return std::make_unique<qrv::Viewport>("root"); };
    qrv::Game game(std::move(game_options));
    qrv::shell::ProjectTheme::install(game);
#if defined(__EMSCRIPTEN__)
    install_page_probe(game);
#endif
    // First: a game pack is mounted before anything of the content is read.
    qrv::shell::ReleaseServicesOptions release_options;
#if defined(__EMSCRIPTEN__)
    // In a browser the hosting page answers the page bridge.
    release_options.platform.web = std::make_shared<qrv::BrowserWebPageBridge>();
#endif
    qrv::shell::ReleaseInfo* release = qrv::shell::ReleaseInfo::install(game, std::move(release_options));
    process = std::dynamic_pointer_cast<qrv::DesktopProcessControl>(release->platform().process);
    // The corner buttons and every touch question see the same page bridge as the update service.
    qrv::shell::PlatformButtons::Device device;
    device.web = release->platform().web;
    if (release->platform().system) device.os = release->platform().system->os_kind();
    game.set_service(std::make_unique<qrv::shell::PlatformButtons::Device>(std::move(device)));
    qrv::Input* input = game.set_service(std::make_unique<qrv::Input>(game.tree()));
    qrv::AudioServer* audio = game.set_service(qrv::AudioServer::create());
    audio->attach_to(game.tree());
    qrv::shell::register_shell_scenes(game.registry());
    qrv::combat::register_combat_scenes(game.registry());
    qrv::battle::register_battle_scenes(game.registry());
    qrv::flanders::register_flanders_scenes(game.registry());
    qrv::trials::register_trials_scenes(game.registry());
    qrv::labs::register_lab_scenes(game.registry());
    qrv::rts::rts::register_scenes(game.registry());
    // The window exists before the session, which fits it to the screen when it starts.
    const bool windowed = !options->headless && options->screenshot.empty();
    qrv::Renderer::Options renderer_options;
    if (options->size) renderer_options.window.size = *options->size;
#if defined(__EMSCRIPTEN__)
    // The canvas fills the page's window.
    else
        renderer_options.window.size = {EM_ASM_INT({ return Math.max(320, window.innerWidth | 0); }),
                                         EM_ASM_INT({ return Math.max(240, window.innerHeight | 0); })};
#endif
    qrv::Renderer* renderer = windowed ? game.set_service(qrv::Renderer::create(renderer_options)) : nullptr;
    qrv::shell::CoopOptions coop_options;
    coop_options.window = renderer ? renderer->get_window() : nullptr;
    coop_options.make_fps_readout = [](qrv::shell::Settings& store) {
        auto readout = std::make_unique<qrv::shell::FpsReadout>();
        readout->store = &store;
        return readout;
    };
    qrv::shell::ReleaseInfo::hook_session(game, coop_options);
    qrv::shell::Coop::install(game, std::move(coop_options));
    std::string first = options->scene.empty() ? std::string(qrv::shell::Boot::SCENE_ID) : options->scene;
    if (!options->screenshot.empty())
        return qrv::run_screenshot(game, first, options->frames < 0 ? 1 : options->frames,
                                   options->screenshot, options->size.value_or(qrv::Vector2i{1280, 720}));
    if (!game.start(first)) {
        std::fprintf(stderr, "Could not open the first scene \"%s\"\n", first.c_str());
        return 1;
    }
    if (!renderer) {
        qrv::HeadlessFrameSource source(options->frames);
        return qrv::run_main_loop(game, source);
    }
    qrv::RenderFrameSource source(*renderer, options->frames);
    if (qrv::Window* window = renderer->get_window()) {
        input->set_mouse_mode_hook(
            [window](qrv::MouseMode mode) { qrv::SdlInput::apply_mouse_mode(mode, window->sdl_window()); });
        qrv::WindowInput::attach(std::make_shared<qrv::WindowInput>(*window, *input), source);
        game.set_service<qrv::Clipboard>(std::make_unique<qrv::SdlClipboard>());
    }
    // Screens reach the loop's cap, pacing and figures through this; it goes before the source does.
    game.set_service<qrv::FrameControl>(std::make_unique<qrv::RenderFrameControl>(*renderer, source));
    const int code = qrv::run_main_loop(game, source);
    game.remove_service<qrv::FrameControl>();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    std::shared_ptr<qrv::DesktopProcessControl> process;
    int code = run_game(argc, argv, process);
    if (process && !process->relaunch_if_requested(std::vector<std::string>(argv, argv + argc))) {
        std::fprintf(stderr, "Could not start the game again\n");
        return 1;
    }
    return code;
}
