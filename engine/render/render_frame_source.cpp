#include "engine/render/render_frame_source.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"

namespace qrv {

RenderFrameSource::RenderFrameSource(Renderer& renderer, int64_t frames)
    : renderer_(renderer), frames_(frames) {}

std::optional<double> RenderFrameSource::begin_frame(Game& game) {
    if (frames_ >= 0 && frames_run_ >= frames_) return std::nullopt;
    if (pump_) {
        pump_(game);
    } else if (renderer_.get_window()) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) game.tree().quit(0);
    }
    const auto now = std::chrono::steady_clock::now();
    double delta = 1.0 / 60.0;
    if (last_) delta = std::clamp(std::chrono::duration<double>(now - *last_).count(), 0.0, MAX_DELTA);
    last_ = now;
    ++frames_run_;
    return delta;
}

void RenderFrameSource::end_frame(Game& game) {
    if (Viewport* root = game.tree().get_root()->as_viewport()) renderer_.draw_frame(*root);
    renderer_.present();
}

}  // namespace qrv
