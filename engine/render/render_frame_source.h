#pragma once
// Frames paced by the real clock for a windowed game: each frame polls the window's events, runs the
// tree with the time since the last frame (at most MAX_DELTA, so a stall does not make a leap), then
// draws the root viewport and shows it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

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
    // 0 (the default) leaves pacing to vertical sync; otherwise each frame waits out the rest of
    // 1 / max_fps seconds. Values are clamped to 0..1000.
    void set_max_fps(int32_t fps);
    int32_t get_max_fps() const { return max_fps_; }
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
    int32_t max_fps_ = 0;
    int32_t fps_frames_ = 0;
    double fps_ = 0.0;
};

}  // namespace qrv
