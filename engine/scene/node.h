#pragma once
// A node of the scene tree: a name, an ordered list of children it owns, and the callbacks the tree
// drives. Semantics follow the usual scene-graph engine:
// - enter-tree notices run parents first, exit-tree notices children first (last child first);
// - _ready runs children first, once per node, the first time it enters a tree (request_ready repeats it);
// - _process / _physics_process / input callbacks run for nodes whose class overrides them unless
//   switched off, in tree order (parents first), earlier for a lower priority;
// - queue_free and call_deferred take effect at the next flush point of the frame.
// Lists that name another node ("a target") should hold its ObjectId, never a raw pointer.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"

namespace qrv {

class SceneTree;
class Viewport;
class Node3D;
class CanvasItem;
class CollisionObject2D;
class InputEvent;
class Tween;

// Whether a node runs while the tree is paused. INHERIT takes the mode of the nearest ancestor that
// has another mode; the root counts as PAUSABLE.
enum class ProcessMode : uint8_t { INHERIT, PAUSABLE, WHEN_PAUSED, ALWAYS, DISABLED };

class Node : public Object {
  public:
    enum Notification : int {
        NOTIFICATION_ENTER_TREE = 10,
        NOTIFICATION_EXIT_TREE = 11,
        NOTIFICATION_MOVED_IN_PARENT = 12,
        NOTIFICATION_READY = 13,
        NOTIFICATION_PAUSED = 14,
        NOTIFICATION_UNPAUSED = 15,
        NOTIFICATION_PHYSICS_PROCESS = 16,
        NOTIFICATION_PROCESS = 17,
        NOTIFICATION_PARENTED = 18,
        NOTIFICATION_UNPARENTED = 19,
        NOTIFICATION_CHILD_ORDER_CHANGED = 24,
        NOTIFICATION_POST_ENTER_TREE = 27,
        NOTIFICATION_WM_MOUSE_ENTER = 1002,
        NOTIFICATION_WM_MOUSE_EXIT = 1003,
        NOTIFICATION_WM_WINDOW_FOCUS_IN = 1004,
        NOTIFICATION_WM_WINDOW_FOCUS_OUT = 1005,
        NOTIFICATION_WM_CLOSE_REQUEST = 1006,
        NOTIFICATION_WM_GO_BACK_REQUEST = 1007,
        NOTIFICATION_WM_SIZE_CHANGED = 1008,
        NOTIFICATION_APPLICATION_RESUMED = 2014,
        NOTIFICATION_APPLICATION_PAUSED = 2015,
        NOTIFICATION_APPLICATION_FOCUS_IN = 2016,
        NOTIFICATION_APPLICATION_FOCUS_OUT = 2017,
    };

    Node();
    explicit Node(std::string name);
    ~Node() override;

    // Used for the default name of an unnamed node.
    virtual std::string_view get_class() const { return "Node"; }

    // --- name and children ---
    const std::string& get_name() const { return name_; }
    // Characters that would break a path ("/ : . @ % \"") become '_'; a clash with a sibling gets a
    // number suffix ("Enemy" -> "Enemy2" -> "Enemy3", "Enemy7" -> "Enemy8").
    void set_name(std::string_view name);

    // Takes ownership and returns the child (null only for a null argument). A name clash with a
    // sibling is resolved by a suffix. Inside a tree the child enters it (and gets ready) at once.
    template <class T>
    requires std::derived_from<T, Node> T* add_child(std::unique_ptr<T> child) {
        return static_cast<T*>(add_child_node(std::unique_ptr<Node>(std::move(child))));
    }
    // Creates a child of type T in place.
    template <class T, class... A>
    requires std::derived_from<T, Node> T* make_child(A&&... args) {
        return add_child(std::make_unique<T>(std::forward<A>(args)...));
    }
    // Gives the child back to the caller; dropping the result frees it. Fails (null) for a node that
    // is not our child, or while this node is busy walking its children (use queue_free or
    // call_deferred then).
    std::unique_ptr<Node> remove_child(Node* child);
    // Moves a child to `to_index` (negative counts from the end). Fails while busy.
    bool move_child(Node* child, int to_index);
    // Moves this node under `new_parent`, keeping it alive: it exits and enters the tree again (its
    // _ready is not repeated). Fails when new_parent is this node or inside it.
    bool reparent(Node* new_parent);

    Node* get_parent() const { return parent_; }
    int get_child_count() const { return int(children_.size()); }
    // Negative indices count from the end; null when out of range.
    Node* get_child(int index) const;
    std::vector<Node*> get_children() const;
    int get_index() const;
    // "A/B", "../C", ".", "/root/Scene/X" (absolute, inside a tree). get_node logs a miss.
    Node* get_node(std::string_view path) const;
    Node* get_node_or_null(std::string_view path) const;
    template <class T>
    T* get_node_as(std::string_view path) const {
        return dynamic_cast<T*>(get_node_or_null(path));
    }
    bool has_node(std::string_view path) const { return get_node_or_null(path) != nullptr; }
    // First descendant (depth first, tree order) whose name matches a pattern with '*' and '?'.
    Node* find_child(std::string_view pattern, bool recursive = true) const;
    std::vector<Node*> find_children(std::string_view pattern, bool recursive = true) const;
    // "/root/Scene/Child" inside a tree; relative to the topmost ancestor outside one.
    std::string get_path() const;
    bool is_ancestor_of(const Node* node) const;
    // True when this node comes after `node` in tree order (depth first, parents first).
    bool is_greater_than(const Node* node) const;

    // --- tree ---
    bool is_inside_tree() const { return tree_ != nullptr; }
    SceneTree* get_tree() const { return tree_; }
    // The nearest enclosing viewport (a node whose as_viewport() is not null), if any.
    Viewport* get_viewport() const;
    virtual Viewport* as_viewport() { return nullptr; }
    // For the tree's root: the event moved from the window's coordinates into the root's own (a root
    // view whose logical size is stretched over its buffer), or null when they are the same.
    virtual std::shared_ptr<InputEvent> make_input_local(const InputEvent& event) const { return nullptr; }
    // Not null for 3D nodes: a type test for walks over big trees.
    virtual Node3D* as_node3d() { return nullptr; }
    // Likewise for canvas items and physics objects: the walks up to a parent item and down to the
    // bodies under a moved body run for every node every step, where a failed dynamic_cast costs a
    // string comparison per base class.
    virtual CanvasItem* as_canvas_item() { return nullptr; }
    virtual CollisionObject2D* as_collision_object() { return nullptr; }
    bool is_node_ready() const { return !ready_first_; }
    // Makes _ready run again the next time the node enters a tree.
    void request_ready() { ready_first_ = true; }
    // Frees the node (and its subtree) at the next flush point of its tree. A node outside a tree is
    // freed after it next enters one.
    void queue_free();
    bool is_queued_for_deletion() const { return queued_for_deletion_; }
    // Runs `fn` at the next flush point of the tree, unless this node was freed by then.
    void call_deferred(std::function<void()> fn);
    // Runs `fn` after the next physics step (after the physics worlds stepped), unless this node was
    // freed by then: for changes the physics engine must not see mid-step.
    void set_deferred_after_physics(std::function<void()> fn);
    // The same for one named property (see set_property): a downed unit's collision layers, say.
    void set_deferred(std::string_view property, Variant value);

    // A tween bound to this node: it pauses with the node and dies with it. Outside a tree it is
    // not run by anything (custom_step still works).
    std::shared_ptr<Tween> create_tween();

    // --- processing switches ---
    void set_process(bool enable);
    bool is_processing() const { return process_; }
    void set_physics_process(bool enable);
    bool is_physics_processing() const { return physics_process_; }
    // Engine-side per-frame work that a game's set_process(false) must not stop.
    void set_process_internal(bool enable);
    bool is_processing_internal() const { return process_internal_; }
    void set_physics_process_internal(bool enable);
    bool is_physics_processing_internal() const { return physics_process_internal_; }
    void set_process_input(bool enable);
    bool is_processing_input() const { return input_; }
    void set_process_unhandled_input(bool enable);
    bool is_processing_unhandled_input() const { return unhandled_input_; }
    void set_process_unhandled_key_input(bool enable);
    bool is_processing_unhandled_key_input() const { return unhandled_key_input_; }
    // Lower runs earlier; equal priorities keep tree order.
    void set_process_priority(int priority);
    int get_process_priority() const { return process_priority_; }
    void set_physics_process_priority(int priority);
    int get_physics_process_priority() const { return physics_priority_; }
    void set_process_mode(ProcessMode mode);
    ProcessMode get_process_mode() const { return process_mode_; }
    // Whether callbacks run now: inside a tree and allowed by the (inherited) mode and the pause.
    bool can_process() const;
    double get_process_delta_time() const;
    double get_physics_process_delta_time() const;

    // --- groups ---
    void add_to_group(std::string_view group);
    void remove_from_group(std::string_view group);
    bool is_in_group(std::string_view group) const;
    const std::vector<std::string>& get_groups() const { return groups_; }

    // --- metadata ---
    void set_meta(std::string_view name, Variant value);
    // `fallback` when missing.
    Variant get_meta(std::string_view name, const Variant& fallback = {}) const;
    bool has_meta(std::string_view name) const;
    void remove_meta(std::string_view name);
    std::vector<std::string> get_meta_list() const;

    // --- notifications ---
    void notification(int what) { _notification(what); }
    // To this node and then to every descendant, parents first.
    void propagate_notification(int what);

    // "name", "process_mode", "process_priority" and "metadata/<key>".
    bool set_property(std::string_view name, const Variant& value) override;
    Variant get_property(std::string_view name) const override;

    // --- signals ---
    Signal<> ready;
    Signal<> tree_entered;
    Signal<> tree_exiting;
    Signal<> tree_exited;
    Signal<> renamed;
    Signal<Node*> child_entered_tree;
    Signal<Node*> child_exiting_tree;
    Signal<> child_order_changed;

  protected:
    virtual void _enter_tree() {}
    virtual void _exit_tree() {}
    virtual void _ready() {}
    // The base versions of these do nothing and switch their own call off, so a class pays only for
    // the callbacks it overrides. An override must not call them.
    virtual void _process(double delta);
    virtual void _physics_process(double delta);
    virtual void _input(InputEvent& event);
    virtual void _unhandled_input(InputEvent& event);
    virtual void _unhandled_key_input(InputEvent& event);
    virtual void _internal_process(double delta) {}
    virtual void _internal_physics_process(double delta) {}
    virtual void _notification(int what) {}

  private:
    friend class SceneTree;

    enum MissingBits : uint8_t {
        MISSING_PROCESS = 1,
        MISSING_PHYSICS = 2,
        MISSING_INPUT = 4,
        MISSING_UNHANDLED = 8,
        MISSING_UNHANDLED_KEY = 16,
    };

    struct SerialName {
        std::string base;
        uint64_t number = 1;  // a name without digits is serial 1
        size_t width = 0;
        bool padded = false;  // "Shot009": the suffix keeps its width
    };
    static SerialName split_serial(const std::string& name);

    Node* add_child_node(std::unique_ptr<Node> child);
    void validate_child_name(Node* child, std::string_view wanted);
    Node* find_direct_child(std::string_view name) const;
    void index_child_name(Node* child);
    void unindex_child_name(Node* child);
    void reindex_children(size_t from);
    void set_tree_for_child(Node* child);
    void propagate_enter_tree(SceneTree* tree);
    void propagate_ready();
    void propagate_exit_tree();
    void propagate_after_exit();
    void resolve_process_mode();
    void propagate_process_mode_change(bool paused);
    void propagate_pause_notification(bool paused);
    ProcessMode effective_mode() const { return resolved_mode_; }
    bool callback_enabled(uint8_t bit, bool sw) const { return sw && (missing_ & bit) == 0; }
    void mark_missing(uint8_t bit);
    void block_chain(int by);
    void flag_lists_dirty();

    std::string name_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    // For nodes with many children: names, and per base name the lowest serial that may be free
    // (every "BaseN" from 2 up to it is taken), so spawning into a crowded parent stays cheap.
    struct ChildIndex {
        std::unordered_map<std::string, Node*> names;
        std::unordered_map<std::string, uint64_t> serial_floor;
    };
    std::unique_ptr<ChildIndex> child_index_;
    std::vector<std::string> groups_;
    std::vector<std::pair<std::string, Variant>> meta_;
    int index_in_parent_ = -1;
    int blocked_ = 0;  // walking children (or an ancestor of a walk): removal and moves refused
    int process_priority_ = 0;
    int physics_priority_ = 0;
    uint32_t tree_order_ = 0;  // position in the tree's depth-first order, kept by the tree
    ProcessMode process_mode_ = ProcessMode::INHERIT;
    ProcessMode resolved_mode_ = ProcessMode::PAUSABLE;
    uint8_t missing_ = 0;
    bool ready_first_ = true;
    bool ready_notified_ = false;
    bool exiting_ = false;
    bool queued_for_deletion_ = false;
    bool process_ = true;
    bool physics_process_ = true;
    bool process_internal_ = false;
    bool physics_process_internal_ = false;
    bool input_ = true;
    bool unhandled_input_ = true;
    bool unhandled_key_input_ = true;
};

}  // namespace qrv
