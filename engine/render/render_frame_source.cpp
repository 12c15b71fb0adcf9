/*
 * Supplies the time step that opens each frame, then draws, presents and sleeps at its end.
 * frame_start_, set by begin_frame, is what end_frame measures the work against, so the two must
 * be called in pairs.
 */
#include "engine/render/render_frame_source.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/render/window.h"
#include "engine/scene/game.h"

namespace qrv {

RenderFrameSource::RenderFrameSource(Renderer& renderer, int64_t frames)
    : renderer_(renderer), frames_(frames), fps_window_(std::chrono::steady_clock::now()) {}

std::optional<double> RenderFrameSource::begin_frame(Game& game) {
    // With frames_ at 3, the fourth call ends the loop; 0 ends it at once.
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
    // The first frame has no predecessor and takes 1/60 s. A stall of 2 s yields 0.25.
    if (last_) delta = std::clamp(std::chrono::duration<double>(now - *last_).count(), 0.0, MAX_DELTA);
    last_ = now;
    frame_start_ = now;
    ++frames_run_;
    return delta;
}

void RenderFrameSource::end_frame(Game& game) {
    if (Viewport* root = game.tree().get_root()->as_viewport()) renderer_.draw_frame_if_changed(*root);
    renderer_.present();
    auto now = std::chrono::steady_clock::now();
    Window* window = renderer_.get_window();
    // Read once a second: the window may move to another display.
    if (window && fps_frames_ == 0) pacer_.set_refresh_rate(window->get_refresh_rate());
    // In a browser the page's animation frames pace the loop; a sleep there would only block it.
#ifndef __EMSCRIPTEN__
    // Without a window nothing is shown, so only the cap applies.
    FramePacer pacer = pacer_;
    // Changes the copy only, so the stored pacing setting survives.
    if (!window) pacer.set_pacing(false);
    const double took = std::chrono::duration<double>(now - frame_start_).count();
    if (const double sleep = pacer.get_sleep(took); sleep > 0.0) {
        // The deadline counts from the frame's start: 6 ms of work plus 10 ms of sleep wakes 16 ms
        // after it.
        std::this_thread::sleep_until(frame_start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                         std::chrono::duration<double>(took + sleep)));
        // Read again so that the sleep counts towards the frame rate.
        now = std::chrono::steady_clock::now();
    }
#endif
    ++fps_frames_;
    const double counted = std::chrono::duration<double>(now - fps_window_).count();
    if (counted >= 1.0) {
        // Divides by the real span: 61 frames in 1.02 s give about 59.8.
        fps_ = fps_frames_ / counted;
        fps_frames_ = 0;
        fps_window_ = now;
    }
}

}  // namespace qrv
