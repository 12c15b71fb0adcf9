#pragma once
// The tree and its main loop. One frame (process_frame):
//   1. queued input events go through the input stages;
//   2. fixed physics steps at 60 Hz from an accumulator (at most max_physics_steps per frame; a stall
//      drops the surplus instead of spiralling). Each step: physics_frame signal, _physics_process of
//      the nodes, physics-driven timers and tweens, the physics server steps, the sets deferred
//      "after physics", then the deferred calls and queued frees;
//   3. the idle_frame signal, _process of the nodes, timers and tweens;
//   4. end of frame: deferred calls, a pending scene change, queued frees.
// Input stages: _input (last node in tree order first), the UI handler, _unhandled_key_input (keys
// only), _unhandled_input; marking the event handled stops it.
// No globals: several trees live side by side in one process.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"

namespace qrv {

class Game;
class InputEvent;
class InputMap;
class SceneTreeTimer;
class Tween;

class SceneTree {
  public:
    static constexpr int DEFAULT_PHYSICS_TICKS_PER_SECOND = 60;
    static constexpr int DEFAULT_MAX_PHYSICS_STEPS_PER_FRAME = 8;

    // The root defaults to a plain Node named "root"; the renderer gives a viewport instead.
    explicit SceneTree(std::unique_ptr<Node> root = nullptr);
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Node* get_root() const { return root_.get(); }
    Game* game() const { return game_; }
    void set_game(Game* game) { game_ = game; }

    // --- the main loop ---
    // Runs one frame of `frame_delta` seconds (non-finite or negative counts as 0).
    void process_frame(double frame_delta);
    bool is_in_frame() const { return in_frame_; }
    bool is_in_physics_frame() const { return in_physics_; }
    void set_physics_ticks_per_second(int ticks);
    int get_physics_ticks_per_second() const { return physics_ticks_; }
    double get_physics_step() const { return 1.0 / physics_ticks_; }
    void set_max_physics_steps_per_frame(int steps);
    int get_max_physics_steps_per_frame() const { return max_physics_steps_; }
    // Time left in the accumulator after the last frame's steps, as a fraction of one step (0..1).
    double get_physics_interpolation_fraction() const;
    int get_physics_steps_last_frame() const { return physics_steps_last_frame_; }
    // Scales the deltas given to callbacks, timers and tweens (not the number of physics steps).
    void set_time_scale(double scale);
    double get_time_scale() const { return time_scale_; }
    double get_process_delta_time() const { return process_delta_; }
    double get_physics_process_delta_time() const { return physics_delta_; }
    uint64_t get_process_frames() const { return process_frames_; }
    // Frames per second over the last whole second of frame time (0 until a second has passed).
    double get_frames_per_second() const { return frames_per_second_; }
    uint64_t get_physics_frames() const { return physics_frames_; }
    // Engine subsystems (physics worlds) that step once per physics step, after the nodes'
    // _physics_process. Skipped while paused unless `run_when_paused`. Returns an id for removal.
    int add_physics_server_step(std::function<void(double)> step, bool run_when_paused = false);
    void remove_physics_server_step(int id);

    // --- wall clock (injectable for tests) ---
    void set_clock(std::function<double()> seconds);
    double get_clock_seconds() const;
    uint64_t get_ticks_msec() const;

    // --- quitting ---
    void quit(int exit_code = 0);
    bool is_quit_requested() const { return quit_requested_; }
    int get_exit_code() const { return exit_code_; }

    // --- pause ---
    void set_pause(bool paused);
    bool is_paused() const { return paused_; }

    // --- scenes ---
    // The current scene is a child of the root. Switching happens at the end of the frame: the old
    // scene exits and is freed, then the new one is built and added. Unknown ids fail at once.
    bool change_scene_to(std::string_view scene_id);
    bool change_scene(std::string_view scene_id) { return change_scene_to(scene_id); }
    bool change_scene_to_node(std::unique_ptr<Node> scene);
    bool reload_current_scene();
    Node* get_current_scene() const;
    const std::string& get_current_scene_id() const { return current_scene_id_; }
    // Adopts a child of the root as the current scene.
    void set_current_scene(Node* scene);
    bool has_pending_scene_change() const { return pending_scene_ != PendingScene::NONE; }
    // Applies a pending change now; refused inside a frame (the frame's end does it then).
    void flush_pending_scene_change();

    // --- deferred work ---
    void call_deferred(std::function<void()> fn);
    void set_deferred_after_physics(std::function<void()> fn);
    void queue_delete(Node* node);

    // How many times children were moved anywhere in the tree: a cache kept in tree order stays good
    // while this holds and no node enters or leaves what it covers.
    uint64_t get_order_changes() const { return order_changes_; }

    // --- groups (listed in tree order) ---
    std::vector<Node*> get_nodes_in_group(std::string_view group);
    Node* get_first_node_in_group(std::string_view group);
    bool has_group(std::string_view group) const;
    int get_node_count_in_group(std::string_view group) const;
    // Calls fn for each member in tree order. Members removed from the tree during the walk are
    // skipped; members added during it are not visited.
    void call_group(std::string_view group, const std::function<void(Node*)>& fn);
    void notify_group(std::string_view group, int what);

    // --- timers and tweens ---
    // A one-shot timer emitting `timeout`. By default it runs while paused, like the usual engine.
    std::shared_ptr<SceneTreeTimer> create_timer(double seconds, bool process_always = true,
                                                 bool process_in_physics = false,
                                                 bool ignore_time_scale = false);
    // An unbound tween, run from the next tween pass on.
    std::shared_ptr<Tween> create_tween();
    // Tweens this tree still runs (running or paused).
    std::vector<std::shared_ptr<Tween>> get_processed_tweens() const;

    // --- input ---
    // Sends an event through the stages now; returns whether it was handled.
    bool push_input(std::shared_ptr<InputEvent> event);
    // Sends it at the start of the next frame.
    void queue_input(std::shared_ptr<InputEvent> event);
    void set_input_as_handled() { input_handled_ = true; }
    bool is_input_handled() const { return input_handled_; }
    // The UI toolkit's stage; returning true marks the event handled.
    void set_gui_input_handler(std::function<bool(InputEvent&)> handler) {
        gui_handler_ = std::move(handler);
    }
    // The installed handler: the toolkit keeps its per-tree state in it, so the tree owns that state.
    const std::function<bool(InputEvent&)>& get_gui_input_handler() const { return gui_handler_; }
    InputMap& input_map() { return *input_map_; }
    const InputMap& input_map() const { return *input_map_; }

    // --- owned objects ---
    // One object of each type that belongs to this tree (a picture store, a cache), made on first
    // use and freed after every node. Two trees in one process never share one.
    template <class T>
    T& owned() {
        if (T* found = find_owned<T>()) return *found;
        auto object = std::make_shared<T>();
        T& ref = *object;
        owned_.push_back({std::type_index(typeid(T)), std::move(object)});
        return ref;
    }
    template <class T>
    T* find_owned() const {
        for (const auto& slot : owned_)
            if (slot.type == std::type_index(typeid(T))) return static_cast<T*>(slot.object.get());
        return nullptr;
    }

    // --- notices ---
    Signal<Node*> node_added;  // every node that enters, anywhere in the tree
    Signal<Node*> node_removed;
    Signal<Node*> node_renamed;
    Signal<> tree_changed;
    Signal<> physics_frame;
    // Just before the nodes' _process. (Named apart from process_frame(), the method.)
    Signal<> idle_frame;
    Signal<> scene_changed;

  private:
    friend class Node;

    struct Entry {
        Node* node;
        ObjectId id;
        int priority = 0;
    };
    struct Group {
        std::vector<Node*> nodes;  // null where a member left since the last read
        std::unordered_map<Node*, size_t> index;
        size_t holes = 0;
        bool dirty = false;  // a member joined (or children moved) since the last sort
    };
    struct Deferred {
        std::function<void()> fn;
        ObjectId bound;
    };
    struct ServerStep {
        int id;
        std::function<void(double)> fn;
        bool run_when_paused;
    };
    enum ListKind { LIST_PROCESS, LIST_PHYSICS, LIST_INPUT, LIST_UNHANDLED, LIST_UNHANDLED_KEY, LIST_COUNT };
    enum class PendingScene { NONE, BY_ID, BY_NODE };

    // Called by Node.
    void on_node_entered(Node* node);
    void on_node_exited(Node* node);
    void on_order_changed();
    // A node's callbacks or priorities changed: its entries are placed again before the next walk.
    void node_lists_changed(Node* node);
    void add_to_group(std::string_view group, Node* node);
    void defer(std::function<void()> fn, ObjectId bound, bool after_physics);
    void remove_from_group(std::string_view group, Node* node);

    void physics_step(double step, double unscaled_step);
    void run_process(bool physics, double delta);
    bool run_input_stage(ListKind kind, InputEvent& event);
    void process_timers(double delta, double unscaled, bool physics);
    void process_tweens(double delta, double unscaled, bool physics);
    void flush_deferred();
    void flush_after_physics();
    void flush_deletes();
    void flush_scene_change();
    static void run_queue(std::vector<Deferred>& queue, const char* what);
    void update_order();
    const std::vector<Entry>& list(ListKind kind);
    static bool listed(const Node& node);
    void rebuild_lists();
    void update_lists();
    void sort_group(Group& g);
    bool entry_alive(const Entry& e, uint64_t exits_at_start) const;

    struct OwnedSlot {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    // Declared before the root so that it is freed after it (the destructor frees the root first).
    std::vector<OwnedSlot> owned_;
    std::unique_ptr<Node> root_;
    Game* game_ = nullptr;
    std::shared_ptr<InputMap> input_map_;

    std::vector<Node*> order_;  // all nodes, depth first
    bool order_dirty_ = true;
    uint64_t order_changes_ = 0;
    bool lists_dirty_ = true;  // the lists are built again from the whole tree
    std::vector<Entry> lists_[LIST_COUNT];
    // Since the lists were last brought up to date: the nodes that entered or changed callbacks (to be
    // placed), and every node whose entries must go (those, and the nodes that left).
    std::vector<Entry> lists_pending_;
    std::unordered_set<const Node*> lists_stale_;
    uint64_t exit_count_ = 0;
    std::unordered_map<std::string, Group> groups_;

    std::vector<Deferred> deferred_;
    std::vector<Deferred> after_physics_;
    std::vector<ObjectId> delete_queue_;
    std::vector<std::shared_ptr<InputEvent>> input_queue_;
    std::vector<ServerStep> server_steps_;
    int next_server_step_id_ = 0;
    std::vector<std::shared_ptr<SceneTreeTimer>> timers_;
    std::vector<std::shared_ptr<Tween>> tweens_;
    std::function<bool(InputEvent&)> gui_handler_;
    std::function<double()> clock_;

    ObjectId current_scene_;
    std::string current_scene_id_;
    PendingScene pending_scene_ = PendingScene::NONE;
    std::string pending_scene_id_;
    std::unique_ptr<Node> pending_scene_node_;

    double accumulator_ = 0.0;
    double time_scale_ = 1.0;
    double process_delta_ = 0.0;
    double physics_delta_ = 0.0;
    uint64_t process_frames_ = 0;
    double frames_per_second_ = 0.0;
    double fps_clock_ = 0.0;
    uint32_t fps_frames_ = 0;
    uint64_t physics_frames_ = 0;
    int physics_ticks_ = DEFAULT_PHYSICS_TICKS_PER_SECOND;
    int max_physics_steps_ = DEFAULT_MAX_PHYSICS_STEPS_PER_FRAME;
    int physics_steps_last_frame_ = 0;
    int exit_code_ = 0;
    bool quit_requested_ = false;
    bool paused_ = false;
    bool in_frame_ = false;
    bool in_physics_ = false;
    bool input_handled_ = false;
    bool finalizing_ = false;
};

}  // namespace qrv
