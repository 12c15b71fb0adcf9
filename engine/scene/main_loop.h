#pragma once
#include "engine/scene/frame_source.h"

namespace qrv {

class Game;

// Runs frames from `source` until it stops or the game asks to quit; returns the exit code the game
// asked for (0 when the source simply ran out).
int run_main_loop(Game& game, FrameSource& source);

}  // namespace qrv
