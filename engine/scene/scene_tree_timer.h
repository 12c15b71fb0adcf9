#pragma once
// A one-shot timer made by SceneTree::create_timer. The tree keeps it until it fires; holding the
// shared pointer is only needed to read time_left or to connect after creation.
#include "engine/core/signal.h"

namespace qrv {

class SceneTreeTimer {
  public:
    SceneTreeTimer(double seconds, bool process_always, bool process_in_physics, bool ignore_time_scale);

    Signal<> timeout;

    double get_time_left() const { return time_left_; }
    void set_time_left(double seconds);
    bool is_process_always() const { return process_always_; }
    bool is_process_in_physics() const { return process_in_physics_; }
    bool is_ignore_time_scale() const { return ignore_time_scale_; }
    bool has_fired() const { return fired_; }

    // Advances by `delta`; emits timeout once when the time runs out. Returns true once it fired.
    bool advance(double delta);

  private:
    double time_left_;
    bool process_always_;
    bool process_in_physics_;
    bool ignore_time_scale_;
    bool fired_ = false;
};

}  // namespace qrv
