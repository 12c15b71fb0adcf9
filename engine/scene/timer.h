#pragma once
// A countdown node: emits `timeout` after wait_time, once (one_shot) or repeatedly. Counts in the
// frame or the physics step and stops with the node when it cannot process (pause, disabled).
#include "engine/core/signal.h"
#include "engine/scene/node.h"

namespace qrv {

class Timer : public Node {
  public:
    enum class ProcessCallback { PHYSICS, IDLE };

    Timer();
    explicit Timer(std::string name);
    std::string_view get_class() const override { return "Timer"; }

    Signal<> timeout;

    // Non-finite or non-positive times are refused (kept as they were).
    void set_wait_time(double seconds);
    double get_wait_time() const { return wait_time_; }
    void set_one_shot(bool one_shot) { one_shot_ = one_shot; }
    bool is_one_shot() const { return one_shot_; }
    // Starts when the node gets ready.
    void set_autostart(bool autostart) { autostart_ = autostart; }
    bool has_autostart() const { return autostart_; }
    void set_process_callback(ProcessCallback callback);
    ProcessCallback get_process_callback() const { return callback_; }

    // Starts (or restarts) with `seconds`, or with wait_time when not positive.
    void start(double seconds = -1.0);
    void stop();
    // Holds the countdown without losing the time left.
    void set_paused(bool paused);
    bool is_paused() const { return paused_; }
    bool is_stopped() const { return !running_; }
    double get_time_left() const { return running_ ? time_left_ : 0.0; }

  protected:
    void _ready() override;
    void _internal_process(double delta) override;
    void _internal_physics_process(double delta) override;

  private:
    void tick(double delta);
    void update_processing();

    double wait_time_ = 1.0;
    double time_left_ = 0.0;
    ProcessCallback callback_ = ProcessCallback::IDLE;
    bool one_shot_ = false;
    bool autostart_ = false;
    bool running_ = false;
    bool paused_ = false;
};

}  // namespace qrv
