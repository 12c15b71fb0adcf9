#pragma once
// Plays 3D clips on the nodes below its root node (its parent by default): skeleton bones, node
// transforms and blend shapes. A track whose node cannot be found, or whose skeleton lacks the
// bone, is bound by bone name to the first skeleton under the root that has it, so clips made for
// another model of the same skeleton play here. A non-looping clip that reaches its end stops
// there and emits animation_finished.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/signal.h"
#include "engine/render3d/animation_library.h"
#include "engine/scene/node.h"

namespace qrv {

class AnimationPlayer3D : public Node {
  public:
    enum class ProcessCallback : uint8_t { IDLE, MANUAL };

    AnimationPlayer3D();
    explicit AnimationPlayer3D(std::string name);
    std::string_view get_class() const override { return "AnimationPlayer3D"; }

    // False for a name with '/' or ':' or a null library; a library of the same name is replaced.
    bool add_animation_library(std::string_view name, AnimationLibraryRef library);
    void remove_animation_library(std::string_view name);
    bool has_animation_library(std::string_view name) const;
    AnimationLibraryRef get_animation_library(std::string_view name) const;
    std::vector<std::string> get_animation_library_list() const;
    // "lib/clip", or "clip" in the library "".
    Animation3DRef get_animation(std::string_view name) const;
    bool has_animation(std::string_view name) const { return get_animation(name) != nullptr; }
    // Every clip's full name, libraries in name order.
    std::vector<std::string> get_animation_list() const;

    // Starts `name` from its start, or resumes it when it is the assigned clip and paused or
    // playing. An empty name resumes the assigned clip. The values at the start are applied now.
    // An unknown name is refused with a warning and changes nothing (false).
    bool play(std::string_view name = "", double custom_speed = 1.0);
    void pause();
    // Stops and goes back to the start (keep_state: stays where it is).
    void stop(bool keep_state = false);
    bool is_playing() const { return playing_; }
    const std::string& get_assigned_animation() const { return assigned_; }
    // Empty when not playing.
    std::string get_current_animation() const { return playing_ ? assigned_ : std::string(); }
    double get_current_animation_position() const { return position_; }
    double get_current_animation_length() const;
    // Moves the play position (clamped to the clip); with `update` the pose at that time is applied now.
    void seek(double seconds, bool update = false);
    // Advances the assigned clip when playing (what the tree does each frame unless MANUAL).
    void advance(double delta);
    void set_speed_scale(double scale);
    double get_speed_scale() const { return speed_scale_; }
    void set_root_node(std::string path) {
        root_node_ = std::move(path);
        bindings_.clear();
    }
    const std::string& get_root_node() const { return root_node_; }
    void set_process_callback(ProcessCallback callback);
    ProcessCallback get_process_callback() const { return process_callback_; }

    Signal<std::string> animation_started;
    Signal<std::string> animation_finished;

  protected:
    void _ready() override;
    void _internal_process(double delta) override { advance(delta); }

  private:
    enum class Target : uint8_t { NONE, BONE, NODE, BLEND_SHAPE };
    struct Binding {
        Target target = Target::NONE;
        ObjectId node;
        int index = -1;
    };
    struct Bound {
        Animation3DRef animation;  // kept alive so its address is not reused while cached
        ObjectId root;
        std::vector<Binding> tracks;
    };
    void apply(const Animation3DRef& animation, double time);
    const std::vector<Binding>& bind(const Animation3DRef& animation, Node* root);

    std::map<std::string, AnimationLibraryRef, std::less<>> libraries_;
    std::unordered_map<const Animation3D*, Bound> bindings_;
    std::string assigned_;
    std::string root_node_ = "..";
    double position_ = 0.0;
    double speed_scale_ = 1.0;
    double custom_speed_ = 1.0;
    ProcessCallback process_callback_ = ProcessCallback::IDLE;
    bool playing_ = false;
};

}  // namespace qrv
