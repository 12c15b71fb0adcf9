/*
 * Answers the FrameControl calls by forwarding them: the cap, pacing and frame rate to the frame
 * source, the rest to the renderer and its window. It keeps no values of its own, so both
 * referenced objects must outlive it. The window pointer is fetched on each call and may be null.
 */
#include "engine/render/render_frame_control.h"

#include "engine/render/render_frame_source.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace qrv {

RenderFrameControl::RenderFrameControl(Renderer& renderer, RenderFrameSource& source)
    : renderer_(renderer), source_(source) {}

int32_t RenderFrameControl::max_fps() const { return source_.get_max_fps(); }
void RenderFrameControl::set_max_fps(int32_t fps) { source_.set_max_fps(fps); }
bool RenderFrameControl::is_pacing() const { return source_.is_pacing(); }
void RenderFrameControl::set_pacing(bool on) { source_.set_pacing(on); }

int32_t RenderFrameControl::vsync_mode() const {
    const Window* w = renderer_.get_window();
    // Without a window the mode reads as 0.
    return w ? w->get_vsync_mode() : 0;
}

void RenderFrameControl::set_vsync_mode(int32_t mode) {
    // Without a window the request is dropped, not remembered.
    if (Window* w = renderer_.get_window()) w->set_vsync_mode(mode);
}

bool RenderFrameControl::has_display() const {
    const Window* w = renderer_.get_window();
    return w && !w->is_offscreen();
}

double RenderFrameControl::frames_per_second() const { return source_.get_frames_per_second(); }
// The device zeroes these counters at the start of each frame, so a frame skipped as unchanged
// reads 0.
uint64_t RenderFrameControl::frame_draw_calls() const { return renderer_.get_frame_stats().draw_calls; }
uint64_t RenderFrameControl::frame_primitives() const { return renderer_.get_frame_stats().primitives; }

double RenderFrameControl::refresh_rate() const {
    const Window* w = renderer_.get_window();
    return w ? double(w->get_refresh_rate()) : 0.0;
}

Vector2i RenderFrameControl::window_size() const {
    const Window* w = renderer_.get_window();
    return w ? w->get_drawable_size() : Vector2i{};
}

std::string RenderFrameControl::adapter_name() const {
    const Window* w = renderer_.get_window();
    return w ? w->get_adapter_name() : std::string{};
}

}  // namespace qrv
