/*
 * Counts down the tree's one-shot timers. A negative or non-finite time becomes 0, so such a timer
 * fires on its first advance, even with a delta of 0.
 */
#include "engine/scene/scene_tree_timer.h"

#include <cmath>

namespace qrv {

namespace {
double sane_seconds(double s) {
    return std::isfinite(s) && s > 0.0 ? s : 0.0;
}
}  // namespace

SceneTreeTimer::SceneTreeTimer(double seconds, bool process_always, bool process_in_physics,
                               bool ignore_time_scale)
    : time_left_(sane_seconds(seconds)),
      process_always_(process_always),
      process_in_physics_(process_in_physics),
      ignore_time_scale_(ignore_time_scale) {}

void SceneTreeTimer::set_time_left(double seconds) {
    time_left_ = sane_seconds(seconds);
}

bool SceneTreeTimer::advance(double delta) {
    if (fired_) return true;
    time_left_ -= delta;
    if (time_left_ > 0.0) return false;
    time_left_ = 0.0;
    // Set before the emit, so a handler that calls advance again gets true, not a second timeout.
    fired_ = true;
    timeout.emit();
    return true;
}

}  // namespace qrv
