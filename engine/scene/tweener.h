#pragma once
// The steps a Tween is made of. A tweener advances by the delta it is given and hands back the part
// it did not need, so a sequence carries leftover time from one step into the next.
#include <functional>
#include <optional>
#include <type_traits>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/interpolation.h"
#include "engine/scene/tween_easing.h"

namespace qrv {

class Tween;

class Tweener {
  public:
    virtual ~Tweener() = default;
    Signal<> finished;

    // Called when the tweener's step begins (again on every loop).
    virtual void start();
    // Advances by `delta`; returns true while still running. On return `delta` holds the time left
    // over after finishing (0 while running).
    virtual bool step(double& delta) = 0;
    bool is_finished() const { return finished_; }

  protected:
    friend class Tween;
    void finish();
    // Binds the tweener to `target` (none for null).
    void bind(const Object* target);
    // A tweener bound to an object stops (without a last write) once the object is freed.
    bool target_gone() const { return has_target_ && !ObjectDB::get(target_); }
    // True when the step is over before it starts: already finished, or (finishing now) its target is
    // gone or it has nothing to write to.
    bool ends_early(bool can_write);
    // Moves the clock by `delta` towards `until` seconds after the start: true while short of it,
    // with `delta` used up; false once there, with `delta` holding the time left over.
    bool wait(double& delta, double until);
    static double sane_time(double t) { return std::isfinite(t) && t > 0.0 ? t : 0.0; }

    Tween* tween_ = nullptr;
    double elapsed_ = 0.0;
    bool finished_ = false;
    ObjectId target_;
    bool has_target_ = false;
};

// Shared by the tweeners that move a value over time.
class EasedTweener : public Tweener {
  public:
    TransitionType get_trans() const;
    EaseType get_ease() const;

  protected:
    enum class Phase { WAITING, MOVING, DONE };
    // One step of a value that moves over the duration after the delay: WAITING during the delay,
    // MOVING with the eased `weight`, DONE at the end (with the time left over in `delta`).
    Phase advance(double& delta, double& weight);
    double eased(double time, double duration) const;

    std::optional<TransitionType> trans_;
    std::optional<EaseType> ease_;
    std::function<double(double)> custom_curve_;
    double duration_ = 0.0;
    double delay_ = 0.0;
};

template <class T>
class PropertyTweener : public EasedTweener {
  public:
    PropertyTweener(const Object* target, std::function<T()> getter, std::function<void(const T&)> setter,
                    T to, double duration)
        : getter_(std::move(getter)), setter_(std::move(setter)), to_(std::move(to)) {
        duration_ = sane_time(duration);
        bind(target);
    }

    // Starts from `value` instead of the value the property has when the tweener begins.
    PropertyTweener* from(T value) {
        from_ = std::move(value);
        return this;
    }
    // Starts from the value the property has now.
    PropertyTweener* from_current() {
        if (getter_) from_ = getter_();
        return this;
    }
    // The end value is an offset from the start value.
    PropertyTweener* as_relative() {
        relative_ = true;
        return this;
    }
    PropertyTweener* set_trans(TransitionType t) {
        trans_ = t;
        return this;
    }
    PropertyTweener* set_ease(EaseType e) {
        ease_ = e;
        return this;
    }
    PropertyTweener* set_delay(double seconds) {
        delay_ = sane_time(seconds);
        return this;
    }
    // Maps 0..1 progress to the blend weight instead of the transition.
    PropertyTweener* set_custom_interpolator(std::function<double(double)> curve) {
        custom_curve_ = std::move(curve);
        return this;
    }

    void start() override {
        Tweener::start();
        capture_pending_ = true;
        if (delay_ == 0.0) capture();
    }

    bool step(double& delta) override {
        if (ends_early(bool(setter_))) return false;
        double weight = 0.0;
        const Phase phase = advance(delta, weight);
        if (phase == Phase::WAITING) return true;
        if (capture_pending_) capture();
        if (phase == Phase::MOVING) {
            setter_(lerp_value(start_, end_, weight));
            return true;
        }
        setter_(end_);
        finish();
        return false;
    }

  private:
    // The start value is read when the tweener begins (after its delay), so a sequence picks up
    // where the previous step left the property.
    void capture() {
        capture_pending_ = false;
        if (from_)
            start_ = *from_;
        else if (getter_)
            start_ = getter_();
        else
            start_ = to_;
        end_ = relative_ ? add_value(start_, to_) : to_;
    }

    std::function<T()> getter_;
    std::function<void(const T&)> setter_;
    T to_;
    T start_{};
    T end_{};
    std::optional<T> from_;
    bool relative_ = false;
    bool capture_pending_ = true;
};

// Calls a function with values moving from `from` to `to`.
template <class T>
class MethodTweener : public EasedTweener {
  public:
    MethodTweener(std::function<void(const T&)> method, T from, T to, double duration, const Object* bound)
        : method_(std::move(method)), from_(std::move(from)), to_(std::move(to)) {
        duration_ = sane_time(duration);
        bind(bound);
    }
    MethodTweener* set_trans(TransitionType t) {
        trans_ = t;
        return this;
    }
    MethodTweener* set_ease(EaseType e) {
        ease_ = e;
        return this;
    }
    MethodTweener* set_delay(double seconds) {
        delay_ = sane_time(seconds);
        return this;
    }

    bool step(double& delta) override {
        if (ends_early(bool(method_))) return false;
        double weight = 0.0;
        const Phase phase = advance(delta, weight);
        if (phase == Phase::WAITING) return true;
        if (phase == Phase::MOVING) {
            method_(lerp_value(from_, to_, weight));
            return true;
        }
        method_(to_);
        finish();
        return false;
    }

  private:
    std::function<void(const T&)> method_;
    T from_;
    T to_;
};

// Waits.
class IntervalTweener : public Tweener {
  public:
    explicit IntervalTweener(double duration) : duration_(sane_time(duration)) {}
    bool step(double& delta) override;

  private:
    double duration_;
};

// Calls a function once (after its delay).
class CallbackTweener : public Tweener {
  public:
    CallbackTweener(std::function<void()> callback, const Object* bound);
    CallbackTweener* set_delay(double seconds) {
        delay_ = sane_time(seconds);
        return this;
    }
    bool step(double& delta) override;

  private:
    std::function<void()> callback_;
    double delay_ = 0.0;
};

}  // namespace qrv
