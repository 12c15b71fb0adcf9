#pragma once
// Plays named animations on the nodes below its root node (by default its parent). Each advance
// writes every enabled track's value through the target's set_property, or through a setter bound
// to the track's path with bind_track_setter. A non-looping animation that reaches its end stops and
// emits animation_finished (or starts the next queued animation and emits animation_changed).
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/animation.h"
#include "engine/scene/node.h"

namespace qrv {

class AnimationPlayer : public Node {
  public:
    enum class ProcessCallback { PHYSICS, IDLE, MANUAL };

    AnimationPlayer();
    explicit AnimationPlayer(std::string name);
    std::string_view get_class() const override { return "AnimationPlayer"; }

    bool add_animation(std::string_view name, std::shared_ptr<Animation> animation);
    void remove_animation(std::string_view name);
    bool has_animation(std::string_view name) const;
    std::shared_ptr<Animation> get_animation(std::string_view name) const;
    std::vector<std::string> get_animation_list() const;

    // Starts `name` from its start (its end when `from_end`), or resumes it when it is the paused
    // or still playing current animation. An empty name resumes the assigned animation. The start
    // values are written at once. Speed multiplies the speed scale; negative plays backwards.
    void play(std::string_view name = "", double custom_speed = 1.0, bool from_end = false);
    void play_backwards(std::string_view name = "") { play(name, -1.0, true); }
    // Plays `name` when the current animation ends.
    void queue(std::string_view name);
    void clear_queue() { queue_.clear(); }
    std::vector<std::string> get_queue() const { return {queue_.begin(), queue_.end()}; }
    // Stops and rewinds (keep_state: the position stays, as with pause).
    void stop(bool keep_state = false);
    void pause();
    bool is_playing() const { return playing_; }
    // Empty when not playing.
    std::string get_current_animation() const { return playing_ ? assigned_ : std::string(); }
    const std::string& get_assigned_animation() const { return assigned_; }
    double get_current_animation_position() const { return position_; }
    double get_current_animation_length() const;
    // Moves the play position; with `update` the values at that time are written now.
    void seek(double seconds, bool update = false);
    // Advances the current animation (what the tree does each frame unless MANUAL).
    void advance(double delta);

    void set_speed_scale(double scale);
    double get_speed_scale() const { return speed_scale_; }
    double get_playing_speed() const { return playing_ ? speed_scale_ * custom_speed_ : 0.0; }
    // Played when the player gets ready.
    void set_autoplay(std::string name) { autoplay_ = std::move(name); }
    const std::string& get_autoplay() const { return autoplay_; }
    void set_root_node(std::string path) { root_node_ = std::move(path); }
    const std::string& get_root_node() const { return root_node_; }
    void set_process_callback(ProcessCallback callback);
    ProcessCallback get_process_callback() const { return process_callback_; }
    // Writes values of tracks with exactly this path through `setter` instead of set_property.
    void bind_track_setter(std::string path, std::function<void(const Variant&)> setter);

    Signal<std::string> animation_started;
    Signal<std::string> animation_finished;
    Signal<std::string, std::string> animation_changed;  // old, new (a queued one took over)

  protected:
    void _ready() override;
    void _internal_process(double delta) override;
    void _internal_physics_process(double delta) override;

  private:
    void start(const std::string& name, double custom_speed, bool from_end);
    void apply(const Animation& animation, double time);
    void update_processing();

    std::map<std::string, std::shared_ptr<Animation>, std::less<>> animations_;
    std::map<std::string, std::function<void(const Variant&)>, std::less<>> setters_;
    std::deque<std::string> queue_;
    std::set<std::string, std::less<>> warned_;  // paths that could not be written, told once
    std::string assigned_;
    std::string autoplay_;
    std::string root_node_ = "..";
    double position_ = 0.0;
    double speed_scale_ = 1.0;
    double custom_speed_ = 1.0;
    ProcessCallback process_callback_ = ProcessCallback::IDLE;
    bool playing_ = false;
    bool pingpong_backwards_ = false;
};

}  // namespace qrv
