#pragma once
// The developer's look at a scene: renders a registered scene headlessly (GL on SDL's offscreen
// driver, the null device when even that is missing) for a number of frames and writes the last
// picture as a PNG.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/vector2.h"

namespace qrv {

class Game;

// The game's tree must have a Viewport root (GameOptions::make_root). Runs `frames` frames of
// 1/60 s (at least one) and writes the window's picture to `path`. Returns 0 on success; 1 when the
// scene cannot be opened, 2 when the root is not a viewport, 3 when the picture cannot be written.
// A renderer already in the game's service slot is used; otherwise one is made (and left there).
int run_screenshot(Game& game, std::string_view scene_id, int64_t frames, const std::string& path,
                   Vector2i size = {1280, 720});

}  // namespace qrv
