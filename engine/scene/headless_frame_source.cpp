/*
 * Yields one constant delta per call and nullopt once a non-negative frame count is used up; a
 * negative or non-finite delta becomes 1/60.
 */
#include "engine/scene/headless_frame_source.h"

#include <cmath>

namespace qrv {

HeadlessFrameSource::HeadlessFrameSource(int64_t frames, double frame_delta)
    : frames_(frames),
      frame_delta_(std::isfinite(frame_delta) && frame_delta >= 0.0 ? frame_delta : 1.0 / 60.0) {}

std::optional<double> HeadlessFrameSource::begin_frame(Game&) {
    if (frames_ >= 0 && frames_run_ >= frames_) return std::nullopt;
    ++frames_run_;
    return frame_delta_;
}

}  // namespace qrv
