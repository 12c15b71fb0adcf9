#pragma once
// A value tween: a sequence of steps, each one or more tweeners running side by side. Made by
// SceneTree::create_tween (unbound) or Node::create_tween (bound: pauses with the node, dies with it)
// and run by the tree from the next tween pass on; it can also be driven by custom_step alone.
//   auto t = node->create_tween();
//   t->tween_property<Vector2>(node, getter, setter, {100, 0}, 0.5)->set_trans(TransitionType::SINE);
//   t->parallel()->tween_property<float>(node, get_alpha, set_alpha, 0.0f, 0.5);
//   t->tween_callback([node] { node->queue_free(); });
// Properties are reached through getter and setter functions; tween_property by name goes through
// Object::get_property / set_property.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/tween_easing.h"
#include "engine/scene/tweener.h"

namespace qrv {

class Node;

class Tween : public Object {
  public:
    enum class ProcessMode { PHYSICS, IDLE };
    // BOUND: runs when the bound node can process (unbound: like STOP); STOP: stops while the tree is
    // paused; PROCESS: runs regardless.
    enum class PauseMode { BOUND, STOP, PROCESS };

    // Short names for code written against the usual engine's constants.
    static constexpr TransitionType TRANS_LINEAR = TransitionType::LINEAR, TRANS_SINE = TransitionType::SINE,
                                    TRANS_QUINT = TransitionType::QUINT, TRANS_QUART = TransitionType::QUART,
                                    TRANS_QUAD = TransitionType::QUAD, TRANS_EXPO = TransitionType::EXPO,
                                    TRANS_ELASTIC = TransitionType::ELASTIC,
                                    TRANS_CUBIC = TransitionType::CUBIC, TRANS_CIRC = TransitionType::CIRC,
                                    TRANS_BOUNCE = TransitionType::BOUNCE, TRANS_BACK = TransitionType::BACK;
    static constexpr EaseType EASE_IN = EaseType::IN, EASE_OUT = EaseType::OUT,
                              EASE_IN_OUT = EaseType::IN_OUT, EASE_OUT_IN = EaseType::OUT_IN;

    Tween();
    ~Tween() override;

    template <class T>
    PropertyTweener<T>* tween_property(const Object* target, std::type_identity_t<std::function<T()>> getter,
                                       std::type_identity_t<std::function<void(const T&)>> setter, T to,
                                       double duration) {
        return append(std::make_shared<PropertyTweener<T>>(target, std::move(getter), std::move(setter),
                                                           std::move(to), duration));
    }
    // By property name through Object::get_property / set_property.
    PropertyTweener<Variant>* tween_property(Object* target, std::string_view property, Variant to,
                                             double duration);
    template <class T>
    MethodTweener<T>* tween_method(std::type_identity_t<std::function<void(const T&)>> method, T from, T to,
                                   double duration, const Object* bound = nullptr) {
        return append(std::make_shared<MethodTweener<T>>(std::move(method), std::move(from), std::move(to),
                                                         duration, bound));
    }
    IntervalTweener* tween_interval(double seconds);
    // A call bound to an object is skipped once that object is freed.
    CallbackTweener* tween_callback(std::function<void()> callback, const Object* bound = nullptr);

    // Every following tweener runs alongside the previous one (or, with false, after it).
    Tween* set_parallel(bool parallel = true);
    // Only the next tweener runs alongside the previous one.
    Tween* parallel();
    // Only the next tweener runs after the previous one (in parallel mode).
    Tween* chain();
    // 0 = without end. A loop that takes no time at all stops the tween instead of hanging.
    Tween* set_loops(int loops = 0);
    int get_loops_left() const;
    Tween* set_speed_scale(double scale);
    // Defaults for tweeners that set none themselves.
    Tween* set_trans(TransitionType trans);
    Tween* set_ease(EaseType ease_type);
    TransitionType get_trans() const { return trans_; }
    EaseType get_ease() const { return ease_; }
    Tween* set_process_mode(ProcessMode mode);
    ProcessMode get_process_mode() const { return process_mode_; }
    Tween* set_pause_mode(PauseMode mode);
    PauseMode get_pause_mode() const { return pause_mode_; }
    Tween* set_ignore_time_scale(bool ignore = true);
    bool is_ignoring_time_scale() const { return ignore_time_scale_; }
    Tween* bind_node(const Node* node);

    void play();
    void pause();
    // Back to the start, not running; play() runs it again from the beginning.
    void stop();
    // Dead for good: no further step, the tree drops it.
    void kill();
    bool is_running() const { return running_ && !dead_; }
    bool is_valid() const { return !dead_; }
    double get_total_elapsed_time() const { return total_time_; }

    // Advances by `delta` even when paused (not when killed); returns whether there is more to do.
    bool custom_step(double delta);

    Signal<> finished;
    Signal<int> step_finished;
    Signal<int> loop_finished;

    // Called by the tree: whether it runs now, and one advance (false = drop it).
    bool can_process(bool tree_paused) const;
    bool step(double delta);

  private:
    template <class T>
    T* append(std::shared_ptr<T> tweener) {
        T* raw = tweener.get();
        append_tweener(std::move(tweener));
        return raw;
    }
    void append_tweener(std::shared_ptr<Tweener> tweener);
    void start_current_step();

    std::vector<std::vector<std::shared_ptr<Tweener>>> steps_;
    int append_step_ = -1;
    size_t current_step_ = 0;
    int loops_ = 1;
    int loops_done_ = 0;
    double speed_scale_ = 1.0;
    double total_time_ = 0.0;
    TransitionType trans_ = TransitionType::LINEAR;
    EaseType ease_ = EaseType::IN_OUT;
    ProcessMode process_mode_ = ProcessMode::IDLE;
    PauseMode pause_mode_ = PauseMode::BOUND;
    ObjectId bound_;
    bool has_bound_ = false;
    bool ignore_time_scale_ = false;
    bool parallel_next_ = false;
    bool default_parallel_ = false;
    bool running_ = true;
    bool started_ = false;
    bool dead_ = false;
    bool in_step_ = false;
};

}  // namespace qrv
