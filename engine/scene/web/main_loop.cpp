// The web build's main loop: one frame per browser animation frame. The browser owns the loop, so
// run_main_loop hands the frame function over and never returns; the caller's stack stays as it was.
#include "engine/scene/main_loop.h"

#include <emscripten.h>
#include <time.h>

#include "engine/scene/game.h"

// A sleep in a browser cannot give the page back: it spins the one thread until it ends, with the
// frame stalled. The browser's animation frames pace the loop, so the frame pacing's sleeps (and any
// other) return at once here.
extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining) {
    if (remaining) *remaining = timespec{};
    return 0;
}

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
