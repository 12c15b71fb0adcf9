#pragma once
// What a screen may read and change of the running frame loop and its window: the frame-rate cap,
// the pacing to the display, vertical sync, and the figures a measurement reports (frames per second,
// the last frame's draw calls and triangles, the adapter). The game's entry installs the windowed
// loop's implementation as a Game service; there is none without a window. Tests use FakeFrameControl.
#include <cstdint>
#include <string>

#include "engine/core/vector2.h"

namespace qrv {

class FrameControl {
  public:
    virtual ~FrameControl() = default;

    // 0: no cap.
    virtual int32_t max_fps() const = 0;
    virtual void set_max_fps(int32_t fps) = 0;
    virtual bool is_pacing() const = 0;
    virtual void set_pacing(bool on) = 0;
    // The window's swap interval: 0 off, 1 on, -1 adaptive.
    virtual int32_t vsync_mode() const = 0;
    virtual void set_vsync_mode(int32_t mode) = 0;
    // False on a window without a display (the offscreen driver): vertical sync means nothing there.
    virtual bool has_display() const = 0;

    virtual double frames_per_second() const = 0;
    virtual uint64_t frame_draw_calls() const = 0;
    virtual uint64_t frame_primitives() const = 0;
    // Hz; 0 when the display does not say.
    virtual double refresh_rate() const = 0;
    virtual Vector2i window_size() const = 0;
    // The graphics adapter as the driver names it, and the rendering method.
    virtual std::string adapter_name() const = 0;
    virtual std::string renderer_name() const = 0;
};

class FakeFrameControl : public FrameControl {
  public:
    int32_t max_fps() const override { return cap; }
    void set_max_fps(int32_t fps) override { cap = fps; }
    bool is_pacing() const override { return pacing; }
    void set_pacing(bool on) override { pacing = on; }
    int32_t vsync_mode() const override { return vsync; }
    void set_vsync_mode(int32_t mode) override { vsync = mode; }
    bool has_display() const override { return display; }
    double frames_per_second() const override { return fps; }
    uint64_t frame_draw_calls() const override { return draw_calls; }
    uint64_t frame_primitives() const override { return primitives; }
    double refresh_rate() const override { return refresh; }
    Vector2i window_size() const override { return window; }
    std::string adapter_name() const override { return adapter; }
    std::string renderer_name() const override { return renderer; }

    int32_t cap = 0;
    bool pacing = true;
    int32_t vsync = 1;
    bool display = true;
    double fps = 60.0;
    uint64_t draw_calls = 0;
    uint64_t primitives = 0;
    double refresh = 60.0;
    Vector2i window{1280, 720};
    std::string adapter = "Test adapter";
    std::string renderer = "gles3";
};

}  // namespace qrv
