/*
 * Drives the game one frame at a time; a quit requested during iterate still lets that frame reach
 * end_frame.
 */
#include "engine/scene/main_loop.h"

#include "engine/scene/game.h"

namespace qrv {

int run_main_loop(Game& game, FrameSource& source) {
    while (!game.is_quit_requested()) {
        std::optional<double> delta = source.begin_frame(game);
        if (!delta) break;
        game.iterate(*delta);
        source.end_frame(game);
    }
    return game.tree().get_exit_code();
}

}  // namespace qrv
