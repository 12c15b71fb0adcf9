/*
 * Runs a node's countdown on internal processing. Starting, stopping, pausing and changing the
 * callback all go through update_processing, which leaves at most one of the idle and physics
 * callbacks on; both lead to tick.
 */
#include "engine/scene/timer.h"

#include <cmath>

namespace qrv {

Timer::Timer() : Timer("Timer") {}

Timer::Timer(std::string name) : Node(std::move(name)) {
    set_process(false);
    set_physics_process(false);
}

void Timer::set_wait_time(double seconds) {
    if (std::isfinite(seconds) && seconds > 0.0) wait_time_ = seconds;
}

void Timer::set_process_callback(ProcessCallback callback) {
    callback_ = callback;
    update_processing();
}

void Timer::start(double seconds) {
    // A valid `seconds` replaces wait_time_ for later repeats too; the default of -1 keeps the old
    // value.
    if (std::isfinite(seconds) && seconds > 0.0) wait_time_ = seconds;
    time_left_ = wait_time_;
    running_ = true;
    update_processing();
}

void Timer::stop() {
    running_ = false;
    time_left_ = 0.0;
    update_processing();
}

void Timer::set_paused(bool paused) {
    paused_ = paused;
    update_processing();
}

void Timer::update_processing() {
    bool active = running_ && !paused_;
    set_process_internal(active && callback_ == ProcessCallback::IDLE);
    set_physics_process_internal(active && callback_ == ProcessCallback::PHYSICS);
}

void Timer::_ready() {
    if (autostart_ && !running_) start();
}

void Timer::_internal_process(double delta) {
    tick(delta);
}

void Timer::_internal_physics_process(double delta) {
    tick(delta);
}

// A repeating timer with wait_time_ 1 that reaches -2.25 continues at 0.75: missed whole periods
// are dropped.
void Timer::tick(double delta) {
    if (!running_ || paused_) return;
    time_left_ -= delta;
    if (time_left_ > 0.0) return;
    if (one_shot_) {
        // Stopped before the emit, so a handler's start() is not undone.
        stop();
    } else {
        // Keep the overshoot so a repeating timer does not drift; at most one timeout per tick.
        time_left_ = std::fmod(time_left_, wait_time_) + wait_time_;
        if (time_left_ <= 0.0) time_left_ = wait_time_;
    }
    timeout.emit();
}

}  // namespace qrv
