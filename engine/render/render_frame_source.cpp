#include "engine/render/render_frame_source.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"

namespace qrv {

RenderFrameSource::RenderFrameSource(Renderer& renderer, int64_t frames)
    : renderer_(renderer), frames_(frames), fps_window_(std::chrono::steady_clock::now()) {}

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
    frame_start_ = now;
    ++frames_run_;
    return delta;
}

void RenderFrameSource::end_frame(Game& game) {
    if (Viewport* root = game.tree().get_root()->as_viewport()) renderer_.draw_frame(*root);
    renderer_.present();
    auto now = std::chrono::steady_clock::now();
    if (max_fps_ > 0) {
        const auto budget = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / max_fps_));
        if (now - frame_start_ < budget) {
            std::this_thread::sleep_until(frame_start_ + budget);
            now = std::chrono::steady_clock::now();
        }
    }
    ++fps_frames_;
    const double window = std::chrono::duration<double>(now - fps_window_).count();
    if (window >= 1.0) {
        fps_ = fps_frames_ / window;
        fps_frames_ = 0;
        fps_window_ = now;
    }
}

void RenderFrameSource::set_max_fps(int32_t fps) {
    max_fps_ = std::clamp(fps, 0, 1000);
}

}  // namespace qrv
