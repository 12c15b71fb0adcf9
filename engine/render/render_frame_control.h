#pragma once
// The windowed frame loop's FrameControl: the cap and pacing of its RenderFrameSource, the vertical
// sync and display figures of the renderer's window, the statistics of the renderer's last frame.
#include "engine/scene/frame_control.h"

namespace qrv {

class Renderer;
class RenderFrameSource;

class RenderFrameControl : public FrameControl {
  public:
    RenderFrameControl(Renderer& renderer, RenderFrameSource& source);

    int32_t max_fps() const override;
    void set_max_fps(int32_t fps) override;
    bool is_pacing() const override;
    void set_pacing(bool on) override;
    int32_t vsync_mode() const override;
    void set_vsync_mode(int32_t mode) override;
    bool has_display() const override;
    double frames_per_second() const override;
    uint64_t frame_draw_calls() const override;
    uint64_t frame_primitives() const override;
    double refresh_rate() const override;
    Vector2i window_size() const override;
    std::string adapter_name() const override;
    std::string renderer_name() const override { return "gles3"; }

  private:
    Renderer& renderer_;
    RenderFrameSource& source_;
};

}  // namespace qrv
