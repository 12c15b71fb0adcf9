#pragma once
// Frames paced by the real clock for a windowed game: each frame polls the window's events, runs the
// tree with the time since the last frame (at most MAX_DELTA, so a stall does not make a leap), then
// draws the root viewport, shows it and sleeps out the rest of its frame (FramePacer): one refresh of
// the window's display, or the frame-rate cap when that is longer. Without a window nothing is paced.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "engine/render/frame_pacer.h"
#include "engine/scene/frame_source.h"

namespace qrv {

class Renderer;

class RenderFrameSource : public FrameSource {
  public:
    static constexpr double MAX_DELTA = 0.25;

    // frames < 0: without end.
    explicit RenderFrameSource(Renderer& renderer, int64_t frames = -1);

    std::optional<double> begin_frame(Game& game) override;
    void end_frame(Game& game) override;

    // Replaces the built-in event handling (which only turns a close request into quit) with the
    // input module's translation.
    void set_event_pump(std::function<void(Game&)> pump) { pump_ = std::move(pump); }
    int64_t get_frames_run() const { return frames_run_; }
    // 0 (the default): no cap; otherwise each frame lasts at least 1 / max_fps seconds. Values are
    // clamped to 0..1000.
    void set_max_fps(int32_t fps) { pacer_.set_max_fps(fps); }
    int32_t get_max_fps() const { return pacer_.get_max_fps(); }
    // Pacing to the display's refresh (on by default); a benchmark that lifts every cap turns it off.
    void set_pacing(bool on) { pacer_.set_pacing(on); }
    bool is_pacing() const { return pacer_.is_pacing(); }
    const FramePacer& get_pacer() const { return pacer_; }
    // Frames shown in the last whole second.
    double get_frames_per_second() const { return fps_; }

  private:
    Renderer& renderer_;
    int64_t frames_;
    int64_t frames_run_ = 0;
    std::function<void(Game&)> pump_;
    std::optional<std::chrono::steady_clock::time_point> last_;
    std::chrono::steady_clock::time_point frame_start_;
    std::chrono::steady_clock::time_point fps_window_;
    FramePacer pacer_;
    int32_t fps_frames_ = 0;
    double fps_ = 0.0;
};

}  // namespace qrv
