#include "engine/render/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace qrv {

void FramePacer::set_refresh_rate(double hz) {
    // Rates past any real display are a driver's nonsense, not a reason to spin.
    refresh_rate_ = std::isfinite(hz) && hz > 0.0 ? std::min(hz, 1000.0) : DEFAULT_REFRESH_RATE;
}

void FramePacer::set_max_fps(int32_t fps) {
    max_fps_ = std::clamp(fps, 0, 1000);
}

double FramePacer::get_frame_budget() const {
    const double display = pacing_ ? 1.0 / refresh_rate_ : 0.0;
    const double cap = max_fps_ > 0 ? 1.0 / max_fps_ : 0.0;
    return std::max(display, cap);
}

double FramePacer::get_sleep(double frame_seconds) const {
    if (!std::isfinite(frame_seconds)) return 0.0;
    return std::max(0.0, get_frame_budget() - std::max(0.0, frame_seconds));
}

}  // namespace qrv
