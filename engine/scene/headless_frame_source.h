#pragma once
// A fixed frame time (1/60 s by default) for a given number of frames, or without end when the count
// is negative. No window, no waiting.
#include <cstdint>

#include "engine/scene/frame_source.h"

namespace qrv {

class HeadlessFrameSource : public FrameSource {
  public:
    explicit HeadlessFrameSource(int64_t frames, double frame_delta = 1.0 / 60.0);

    std::optional<double> begin_frame(Game& game) override;
    int64_t get_frames_run() const { return frames_run_; }

  private:
    int64_t frames_;
    double frame_delta_;
    int64_t frames_run_ = 0;
};

}  // namespace qrv
