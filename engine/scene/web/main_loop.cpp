// The web build's main loop: one frame per browser animation frame. The browser owns the loop, so
// run_main_loop hands the frame function over and never returns; the caller's stack stays as it was.
#include "engine/scene/main_loop.h"

#include <emscripten.h>

#include "engine/scene/game.h"

namespace qrv {
namespace {

struct Loop {
    Game& game;
    FrameSource& source;
};

void run_frame(void* arg) {
    Loop& loop = *static_cast<Loop*>(arg);
    if (loop.game.is_quit_requested()) {
        emscripten_cancel_main_loop();
        return;
    }
    std::optional<double> delta = loop.source.begin_frame(loop.game);
    if (!delta) {
        emscripten_cancel_main_loop();
        return;
    }
    loop.game.iterate(*delta);
    loop.source.end_frame(loop.game);
    // The page (and its tests) can see how far the game is: frames drawn, and when the first was.
    EM_ASM({
        Module.qrvFrames = (Module.qrvFrames || 0) + 1;
        if (Module.qrvFrames === 1) Module.qrvFirstFrameMs = performance.now();
    });
}

}  // namespace

int run_main_loop(Game& game, FrameSource& source) {
    static Loop* loop = nullptr;
    delete loop;
    loop = new Loop{game, source};
    emscripten_set_main_loop_arg(run_frame, loop, 0, true);
    return game.tree().get_exit_code();
}

}  // namespace qrv
