/*
 * Runs tweeners in numbered steps: those of one step run side by side, and the next step starts
 * once all of them are done. The append methods fill steps_, and Tween::step spends the given time
 * on them. Each tweener hands back unused time through its delta reference, so a step that ends in
 * mid-frame passes the rest on. Targets and the bound node are kept as ids, because they may be
 * freed while the tween still runs.
 */
#include "engine/scene/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace qrv {

// --- tweeners ---

void Tweener::start() {
    elapsed_ = 0.0;
    finished_ = false;
}

void Tweener::finish() {
    finished_ = true;
    finished.emit();
}

void Tweener::bind(const Object* target) {
    // Tells a tweener that never had a target from one whose target was freed later.
    has_target_ = target != nullptr;
    target_ = target ? target->get_instance_id() : ObjectId{};
}

// True means there is nothing left to do. A lost or unwritable target still finishes the tweener,
// so `finished` is emitted and the step is not held up.
bool Tweener::ends_early(bool can_write) {
    if (finished_) return true;
    if (target_gone() || !can_write) {
        finish();
        return true;
    }
    return false;
}

// While `until` is not reached, the whole delta is used up. After that, delta becomes all the time
// past `until`, not just this call's share: elapsed_ 0.4, delta 0.3 and until 0.5 leave 0.2.
bool Tweener::wait(double& delta, double until) {
    elapsed_ += delta;
    if (elapsed_ < until) {
        delta = 0.0;
        return true;
    }
    delta = elapsed_ - until;
    return false;
}

// The weight is set only for MOVING. DONE leaves the overshoot in delta: with delay 0.5, duration
// 1, elapsed_ 1.4 and delta 0.3, time is 1.2 and 0.2 is left.
EasedTweener::Phase EasedTweener::advance(double& delta, double& weight) {
    if (wait(delta, delay_)) return Phase::WAITING;
    // wait() left the time past the delay in `delta`.
    const double time = elapsed_ - delay_;
    if (time < duration_) {
        weight = eased(time, duration_);
        delta = 0.0;
        return Phase::MOVING;
    }
    delta = time - duration_;
    return Phase::DONE;
}

TransitionType EasedTweener::get_trans() const {
    return trans_ ? *trans_ : (tween_ ? tween_->get_trans() : TransitionType::LINEAR);
}

EaseType EasedTweener::get_ease() const {
    return ease_ ? *ease_ : (tween_ ? tween_->get_ease() : EaseType::IN_OUT);
}

double EasedTweener::eased(double time, double duration) const {
    double t = duration > 0.0 ? time / duration : 1.0;
    if (custom_curve_) {
        // Only the input is clamped; a finite result may lie outside 0..1, so a curve can
        // overshoot.
        double w = custom_curve_(std::clamp(t, 0.0, 1.0));
        return std::isfinite(w) ? w : 0.0;
    }
    return ease(get_trans(), get_ease(), t);
}

bool IntervalTweener::step(double& delta) {
    // Delta stays whole, so a tweener that is already done takes no time from the step.
    if (finished_) return false;
    if (wait(delta, duration_)) return true;
    finish();
    return false;
}

CallbackTweener::CallbackTweener(std::function<void()> callback, const Object* bound)
    : callback_(std::move(callback)) {
    bind(bound);
}

bool CallbackTweener::step(double& delta) {
    if (finished_) return false;
    if (wait(delta, delay_)) return true;
    // With the bound object gone the call is skipped, but the tweener still finishes and the
    // sequence goes on.
    if (callback_ && !target_gone()) callback_();
    finish();
    return false;
}

// --- tween ---

Tween::Tween() = default;
Tween::~Tween() = default;

PropertyTweener<Variant>* Tween::tween_property(Object* target, std::string_view property, Variant to,
                                                double duration) {
    std::string name(property);
    ObjectId id = target ? target->get_instance_id() : ObjectId{};
    // The lambdas outlive this call, so they own a copy of the name and look the object up by id
    // at each use.
    auto getter = [id, name]() -> Variant {
        Object* o = ObjectDB::get(id);
        return o ? o->get_property(name) : Variant();
    };
    auto setter = [id, name](const Variant& v) {
        if (Object* o = ObjectDB::get(id))
            if (!o->set_property(name, v)) log_warning("Tween: no property \"%s\" to set", name.c_str());
    };
    return tween_property<Variant>(target, std::move(getter), std::move(setter), std::move(to), duration);
}

IntervalTweener* Tween::tween_interval(double seconds) {
    return append(std::make_shared<IntervalTweener>(seconds));
}

CallbackTweener* Tween::tween_callback(std::function<void()> callback, const Object* bound) {
    return append(std::make_shared<CallbackTweener>(std::move(callback), bound));
}

void Tween::append_tweener(std::shared_ptr<Tweener> tweener) {
    tweener->tween_ = this;
    // The first tweener has no step to join, so it opens one even after parallel().
    if (parallel_next_ && append_step_ >= 0) {
        // joins the current step
    } else {
        ++append_step_;
    }
    // parallel() and chain() hold for one tweener; then the set_parallel default applies again.
    parallel_next_ = default_parallel_;
    if (steps_.size() < size_t(append_step_ + 1)) steps_.resize(size_t(append_step_ + 1));
    steps_[size_t(append_step_)].push_back(std::move(tweener));
}

Tween* Tween::set_parallel(bool parallel) {
    default_parallel_ = parallel_next_ = parallel;
    return this;
}

Tween* Tween::parallel() {
    parallel_next_ = true;
    return this;
}

Tween* Tween::chain() {
    parallel_next_ = false;
    return this;
}

Tween* Tween::set_loops(int loops) {
    // 0 means endless, and negative counts become 0; get_loops_left then gives -1.
    loops_ = std::max(0, loops);
    return this;
}

int Tween::get_loops_left() const {
    return loops_ == 0 ? -1 : loops_ - loops_done_;
}

Tween* Tween::set_speed_scale(double scale) {
    if (std::isfinite(scale)) speed_scale_ = scale;
    return this;
}

Tween* Tween::set_trans(TransitionType trans) {
    trans_ = trans;
    return this;
}

Tween* Tween::set_ease(EaseType ease_type) {
    ease_ = ease_type;
    return this;
}

Tween* Tween::set_process_mode(ProcessMode mode) {
    process_mode_ = mode;
    return this;
}

Tween* Tween::set_pause_mode(PauseMode mode) {
    pause_mode_ = mode;
    return this;
}

Tween* Tween::set_ignore_time_scale(bool ignore) {
    ignore_time_scale_ = ignore;
    return this;
}

Tween* Tween::bind_node(const Node* node) {
    if (node) {
        bound_ = node->get_instance_id();
        has_bound_ = true;
    }
    return this;
}

void Tween::play() {
    running_ = true;
}

void Tween::pause() {
    running_ = false;
}

void Tween::stop() {
    // The next step after play() begins again at the first step with no loops done, whereas
    // pause() keeps the position.
    started_ = false;
    running_ = false;
    total_time_ = 0.0;
}

void Tween::kill() {
    dead_ = true;
    running_ = false;
}

bool Tween::can_process(bool tree_paused) const {
    // BOUND without a bound node falls through and simply follows the tree's pause.
    if (has_bound_ && pause_mode_ == PauseMode::BOUND) {
        const Node* n = ObjectDB::get_as<Node>(bound_);
        if (n) return n->is_inside_tree() && n->can_process();
        return true;  // the step notices the node is gone
    }
    return !tree_paused || pause_mode_ == PauseMode::PROCESS;
}

bool Tween::custom_step(double delta) {
    bool was_running = running_;
    // Lets a paused tween be stepped by hand. Afterwards it runs only if it ran before and nothing
    // in the step stopped it.
    running_ = true;
    bool more = step(delta);
    running_ = running_ && was_running;
    return more;
}

void Tween::start_current_step() {
    for (auto& t : steps_[current_step_])
        t->start();
}

bool Tween::step(double delta) {
    if (dead_) return false;
    if (in_step_) return true;  // a callback stepping its own tween
    if (has_bound_) {
        const Node* n = ObjectDB::get_as<Node>(bound_);
        if (!n) {
            dead_ = true;
            return false;
        }
        // Outside the tree the tween is kept, but its time stands still.
        if (!n->is_inside_tree()) return true;
    }
    if (!running_) return true;
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    if (!started_) {
        if (steps_.empty()) {
            log_warning("Tween without tweeners: dropped");
            dead_ = true;
            return false;
        }
        current_step_ = 0;
        loops_done_ = 0;
        total_time_ = 0.0;
        start_current_step();
        started_ = true;
    }
    in_step_ = true;
    double rem = delta * speed_scale_;
    total_time_ += rem;
    double loop_start_rem = rem;
    bool idle_loop_seen = false;
    // With no time to spend nothing runs, not even a callback without delay.
    while (rem > 0.0 && running_ && !dead_) {
        double step_rem = rem;
        bool active = false;
        // Copied: a callback may append to this very tween.
        std::vector<std::shared_ptr<Tweener>> current = steps_[current_step_];
        for (auto& t : current) {
            double d = rem;
            // step() stands left of ||, so an active tweener cannot keep the later ones from being
            // stepped.
            active = t->step(d) || active;
            // The slowest tweener decides what is left: with rem 0.5, intervals of 0.2 and 0.3
            // leave 0.3 and 0.2, so the next step gets 0.2.
            step_rem = std::min(step_rem, d);
        }
        rem = step_rem;
        if (active || dead_) continue;
        step_finished.emit(int(current_step_));
        ++current_step_;
        if (current_step_ < steps_.size()) {
            start_current_step();
            continue;
        }
        ++loops_done_;
        if (loops_ != 0 && loops_done_ >= loops_) {
            // The state is settled before the emit, so a handler that steps this tween again just
            // gets false.
            running_ = false;
            dead_ = true;
            in_step_ = false;
            finished.emit();
            return false;
        }
        loop_finished.emit(loops_done_);
        current_step_ = 0;
        start_current_step();
        // A loop without duration would spin here for ever.
        if (rem == loop_start_rem) {
            // One loop end without time used is allowed: an interval may end exactly with the last
            // frame, leaving only a callback for this one. A second in a row means the whole loop
            // takes no time.
            if (idle_loop_seen) {
                log_warning("Tween loops without taking any time: stopped");
                dead_ = true;
                break;
            }
            idle_loop_seen = true;
        } else {
            idle_loop_seen = false;
        }
        loop_start_rem = rem;
    }
    in_step_ = false;
    return !dead_;
}

}  // namespace qrv
