/*
 * Drives a tree of nodes through frames: input first, then fixed physics steps, then one idle
 * pass, then the queued work. Nodes report entering, leaving and changing, and the tree keeps
 * groups and per-callback lists from these reports, brought up to date when next read. Walks hold
 * entries that pair a pointer with an object id, and a counter of exits tells them when a pointer
 * must be checked against its id. Deferred calls, scene changes and deletions wait in queues until
 * a flush point, so callbacks can ask for them in the middle of a walk.
 */
#include "engine/scene/scene_tree.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/input_map.h"
#include "engine/scene/scene_tree_timer.h"
#include "engine/scene/tween.h"

namespace qrv {

namespace {

// A deferred call that queues itself again would otherwise hang the frame.
constexpr int MAX_FLUSH_ROUNDS = 64;

// The steady clock never runs backwards, but its starting point is arbitrary, so only differences
// between two readings mean anything.
double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SceneTree::SceneTree(std::unique_ptr<Node> root)
    : root_(root ? std::move(root) : std::make_unique<Node>("root")),
      input_map_(std::make_shared<InputMap>()) {
    if (root_->get_name().empty()) root_->set_name("root");
    // The whole tree enters before any node gets ready. Both passes run inside the constructor, so
    // a clock or other setting given to the tree afterwards comes too late for these first
    // callbacks.
    root_->propagate_enter_tree(this);
    root_->propagate_ready();
}

SceneTree::~SceneTree() {
    // Set before anything else, so that exit callbacks can no longer queue deletions or deferred
    // calls, and tweens they create are not kept by the tree.
    finalizing_ = true;
    pending_scene_node_.reset();
    // The nodes leave while the groups, lists and queues still exist, because each exit reports
    // back to them. The root itself is destroyed last, after the queued functions, timers and
    // tweens have been dropped.
    if (root_->tree_) {
        root_->propagate_exit_tree();
        root_->propagate_after_exit();
    }
    deferred_.clear();
    after_physics_.clear();
    timers_.clear();
    tweens_.clear();
    root_.reset();
}

// --- bookkeeping called by nodes ---

void SceneTree::on_node_entered(Node* node) {
    for (const std::string& g : node->groups_)
        add_to_group(g, node);
    order_dirty_ = true;
    // A newcomer has no entries yet: it only waits to be placed.
    if (!lists_dirty_) lists_pending_.push_back({node, node->get_instance_id()});
}

void SceneTree::on_node_exited(Node* node) {
    for (const std::string& g : node->groups_)
        remove_from_group(g, node);
    // Running walks compare this counter with its value at their start; without the increment they
    // would trust pointers to nodes that have been freed since.
    ++exit_count_;
    order_dirty_ = true;
    // Entries are only where a node qualified when placed, and any change since made it stale.
    if (!lists_dirty_ && listed(*node)) lists_stale_.insert(node);
    node_removed.emit(node);
}

// A changed node goes into both sets: its old entries are dropped as stale, then it is placed
// afresh under its current switches and priority. When a full rebuild is already due, neither is
// needed.
void SceneTree::node_lists_changed(Node* node) {
    if (lists_dirty_) return;
    lists_stale_.insert(node);
    lists_pending_.push_back({node, node->get_instance_id()});
}

// True when the node would stand in at least one callback list. Its tests must match those in
// rebuild_lists and update_lists, or an exiting node could leave an entry behind.
bool SceneTree::listed(const Node& n) {
    return n.callback_enabled(Node::MISSING_PROCESS, n.process_) || n.process_internal_ ||
           n.callback_enabled(Node::MISSING_PHYSICS, n.physics_process_) || n.physics_process_internal_ ||
           n.callback_enabled(Node::MISSING_INPUT, n.input_) ||
           n.callback_enabled(Node::MISSING_UNHANDLED, n.unhandled_input_) ||
           n.callback_enabled(Node::MISSING_UNHANDLED_KEY, n.unhandled_key_input_);
}

// A moved child can change the relative order of nodes already listed, which placing single
// entries cannot repair. So the lists are rebuilt in full and every group is sorted again at its
// next read.
void SceneTree::on_order_changed() {
    ++order_changes_;
    order_dirty_ = true;
    lists_dirty_ = true;
    for (auto& kv : groups_)
        kv.second.dirty = true;
    tree_changed.emit();
}

void SceneTree::add_to_group(std::string_view group, Node* node) {
    auto it = groups_.find(std::string(group));
    if (it == groups_.end()) it = groups_.emplace(std::string(group), Group{}).first;
    Group& g = it->second;
    // Adding a member twice does nothing. The index maps each member to its position in the
    // vector, so removal needs no search.
    if (g.index.count(node)) return;
    g.index[node] = g.nodes.size();
    g.nodes.push_back(node);
    g.dirty = true;
}

void SceneTree::remove_from_group(std::string_view group, Node* node) {
    auto it = groups_.find(std::string(group));
    if (it == groups_.end()) return;
    Group& g = it->second;
    auto at = g.index.find(node);
    if (at == g.index.end()) return;
    size_t i = at->second;
    g.index.erase(at);
    // A group disappears with its last member, which is why has_group only has to look for the
    // key.
    if (g.index.empty()) {
        groups_.erase(it);
        return;
    }
    // A hole keeps the others in tree order; the next read closes the holes.
    if (i + 1 == g.nodes.size()) {
        g.nodes.pop_back();
    } else {
        g.nodes[i] = nullptr;
        ++g.holes;
    }
}

void SceneTree::update_order() {
    if (!order_dirty_) return;
    order_.clear();
    // Iterative depth first, parents before children, so deep trees cannot exhaust the stack.
    std::vector<Node*> stack{root_.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // A node that is not in this tree is left out together with everything below it, since its
        // children are never pushed.
        if (n->tree_ != this) continue;
        n->tree_order_ = uint32_t(order_.size());
        order_.push_back(n);
        // Pushed last to first, so the first child is popped first: for children A and B the stack
        // receives B, then A, and A's whole subtree is numbered before B.
        for (size_t i = n->children_.size(); i-- > 0;)
            stack.push_back(n->children_[i].get());
    }
    order_dirty_ = false;
}

namespace {

// Whether `a` comes before `b` in tree order (depth first, parents first); both in one tree, a != b.
bool precedes(const Node* a, const Node* b) {
    auto depth = [](const Node* n) {
        int d = 0;
        for (; n->get_parent(); n = n->get_parent()) ++d;
        return d;
    };
    // Both nodes are first brought to the same depth, then climb together until they share a
    // parent, where the sibling index decides. For /root/A/X and /root/B the depths are 2 and 1,
    // so X climbs to A; with A at index 0 and B at index 1, X comes first.
    int da = depth(a), db = depth(b);
    const Node* x = a;
    const Node* y = b;
    for (; da > db; --da) x = x->get_parent();
    for (; db > da; --db) y = y->get_parent();
    if (x == y) return x == a;  // one holds the other: the ancestor comes first
    while (x->get_parent() != y->get_parent()) {
        x = x->get_parent();
        y = y->get_parent();
    }
    return x->get_index() < y->get_index();
}

}  // namespace

// The lists are brought up to date here, when a walk asks for one, so many changes between two
// walks cost one update.
const std::vector<SceneTree::Entry>& SceneTree::list(ListKind kind) {
    if (lists_dirty_)
        rebuild_lists();
    else if (!lists_pending_.empty() || !lists_stale_.empty())
        update_lists();
    return lists_[kind];
}

void SceneTree::rebuild_lists() {
    // The walk below goes through order_, so it must be current; entries are then appended in tree
    // order without any sorting.
    update_order();
    for (auto& l : lists_)
        l.clear();
    bool process_priorities = false, physics_priorities = false;
    for (Node* n : order_) {
        // The id is stored beside the pointer because it can still be looked up after the node is
        // freed, when the pointer must not be followed.
        const ObjectId id = n->get_instance_id();
        // Internal work and the overridable callback share one entry, so a node needs only one of
        // them to be listed; run_process decides which of the two to call.
        if (n->callback_enabled(Node::MISSING_PROCESS, n->process_) || n->process_internal_) {
            lists_[LIST_PROCESS].push_back({n, id, n->process_priority_});
            process_priorities |= n->process_priority_ != 0;
        }
        if (n->callback_enabled(Node::MISSING_PHYSICS, n->physics_process_) || n->physics_process_internal_) {
            lists_[LIST_PHYSICS].push_back({n, id, n->physics_priority_});
            physics_priorities |= n->physics_priority_ != 0;
        }
        if (n->callback_enabled(Node::MISSING_INPUT, n->input_)) lists_[LIST_INPUT].push_back({n, id});
        if (n->callback_enabled(Node::MISSING_UNHANDLED, n->unhandled_input_))
            lists_[LIST_UNHANDLED].push_back({n, id});
        if (n->callback_enabled(Node::MISSING_UNHANDLED_KEY, n->unhandled_key_input_))
            lists_[LIST_UNHANDLED_KEY].push_back({n, id});
    }
    // Stable, so equal priorities keep tree order; most trees use none at all.
    auto by_priority = [](const Entry& a, const Entry& b) { return a.priority < b.priority; };
    if (process_priorities)
        std::stable_sort(lists_[LIST_PROCESS].begin(), lists_[LIST_PROCESS].end(), by_priority);
    if (physics_priorities)
        std::stable_sort(lists_[LIST_PHYSICS].begin(), lists_[LIST_PHYSICS].end(), by_priority);
    lists_dirty_ = false;
    lists_pending_.clear();
    lists_stale_.clear();
}

// The same lists a rebuild gives (by priority, then tree order), reached by dropping the entries of
// the nodes that left or changed and placing the changed ones, without walking the whole tree.
void SceneTree::update_lists() {
    // Placing entries one by one pays off only for a few changes. With 1000 nodes in the last
    // computed order the limit is 250 + 64 = 314, and 315 pending nodes cause a full rebuild.
    if (lists_pending_.size() > order_.size() / 4 + 64) {
        rebuild_lists();
        return;
    }
    std::vector<Entry> added[LIST_COUNT];
    std::unordered_set<const Node*> placed;
    for (const Entry& p : lists_pending_) {
        Node* n = p.node;
        // The id is looked up first, since the pointer may belong to a freed node. Nodes that have
        // left the tree are skipped, and so are repeats: a node that changed twice is pending
        // twice but must be placed once.
        if (ObjectDB::get(p.id) != n || n->tree_ != this || !placed.insert(n).second) continue;
        if (n->callback_enabled(Node::MISSING_PROCESS, n->process_) || n->process_internal_)
            added[LIST_PROCESS].push_back({n, p.id, n->process_priority_});
        if (n->callback_enabled(Node::MISSING_PHYSICS, n->physics_process_) || n->physics_process_internal_)
            added[LIST_PHYSICS].push_back({n, p.id, n->physics_priority_});
        if (n->callback_enabled(Node::MISSING_INPUT, n->input_)) added[LIST_INPUT].push_back({n, p.id});
        if (n->callback_enabled(Node::MISSING_UNHANDLED, n->unhandled_input_))
            added[LIST_UNHANDLED].push_back({n, p.id});
        if (n->callback_enabled(Node::MISSING_UNHANDLED_KEY, n->unhandled_key_input_))
            added[LIST_UNHANDLED_KEY].push_back({n, p.id});
    }
    // Gives the order a rebuild reaches by stable sorting: lower priority first, then tree order.
    // It climbs the parents instead of reading tree_order_, which may be out of date here.
    auto before = [](const Entry& a, const Entry& b) {
        return a.priority != b.priority ? a.priority < b.priority : precedes(a.node, b.node);
    };
    for (int k = 0; k < LIST_COUNT; ++k) {
        std::vector<Entry>& l = lists_[k];
        // Stale entries must go before the merge, because the comparison follows node pointers and
        // a stale one may point to a freed node.
        if (!lists_stale_.empty())
            std::erase_if(l, [&](const Entry& e) { return lists_stale_.count(e.node) != 0; });
        if (added[k].empty()) continue;
        std::sort(added[k].begin(), added[k].end(), before);
        std::vector<Entry> merged;
        merged.reserve(l.size() + added[k].size());
        auto from = l.begin();
        // The added entries are sorted, so each search can start where the last one ended. For
        // priorities 0, 0, 5 and a new 3, the two zeros are copied, then 3 is placed, and 5
        // follows at the end.
        for (const Entry& e : added[k]) {
            auto at = std::upper_bound(from, l.end(), e, before);
            merged.insert(merged.end(), from, at);
            merged.push_back(e);
            from = at;
        }
        merged.insert(merged.end(), from, l.end());
        l = std::move(merged);
    }
    lists_pending_.clear();
    lists_stale_.clear();
}

bool SceneTree::entry_alive(const Entry& e, uint64_t exits_at_start) const {
    // Nodes are freed only after they left the tree, so with no exit since the walk began every
    // entry is still valid; otherwise the id tells whether the pointer still is.
    if (exit_count_ != exits_at_start && ObjectDB::get(e.id) != e.node) return false;
    // A live node may still have left, or have been moved into another tree, so its current tree
    // is checked too.
    return e.node->tree_ == this;
}

void SceneTree::sort_group(Group& g) {
    // Nodes entering or leaving elsewhere never change how the members already listed stand to each
    // other, so only a group with a new member (or a moved child anywhere) is sorted again, and only
    // then is the tree order brought up to date.
    if (g.holes > 0) {
        // Closing the holes keeps the order but shifts the members behind them, so their positions
        // in the index must be written again. A dirty group skips that here because the sort below
        // rewrites them all.
        std::erase(g.nodes, nullptr);
        g.holes = 0;
        if (!g.dirty)
            for (size_t i = 0; i < g.nodes.size(); ++i)
                g.index[g.nodes[i]] = i;
    }
    if (!g.dirty) return;
    update_order();
    std::sort(g.nodes.begin(), g.nodes.end(),
              [](Node* a, Node* b) { return a->tree_order_ < b->tree_order_; });
    for (size_t i = 0; i < g.nodes.size(); ++i)
        g.index[g.nodes[i]] = i;
    g.dirty = false;
}

// --- main loop ---

void SceneTree::set_physics_ticks_per_second(int ticks) {
    physics_ticks_ = std::clamp(ticks, 1, 1000);
}

void SceneTree::set_max_physics_steps_per_frame(int steps) {
    max_physics_steps_ = std::clamp(steps, 1, 1000);
}

double SceneTree::get_physics_interpolation_fraction() const {
    // The leftover time as a share of one step: at 50 ticks per second, 0.01 s left over gives
    // 0.5.
    return std::clamp(accumulator_ * physics_ticks_, 0.0, 1.0);
}

void SceneTree::set_time_scale(double scale) {
    // Infinite, NaN and negative scales are ignored and the old one stays. Zero is accepted:
    // callbacks then run with a delta of 0.
    if (std::isfinite(scale) && scale >= 0.0) time_scale_ = scale;
}

void SceneTree::process_frame(double frame_delta) {
    if (in_frame_) {
        log_warning("process_frame called from inside a frame: ignored");
        return;
    }
    // A bad delta counts as an empty frame, so a NaN cannot get into the accumulator or the frame
    // rate clock and stay there.
    if (!std::isfinite(frame_delta) || frame_delta < 0.0) frame_delta = 0.0;
    in_frame_ = true;

    fps_clock_ += frame_delta;
    ++fps_frames_;
    // The tolerance keeps sixty 1/60 s frames, which sum to a hair under one second, a whole second.
    if (fps_clock_ >= 1.0 - 1e-9) {
        // Divided by the time really measured, which may exceed one second: 51 frames in 1.02 s
        // give 50.
        frames_per_second_ = fps_frames_ / fps_clock_;
        fps_clock_ = 0.0;
        fps_frames_ = 0;
    }

    std::vector<std::shared_ptr<InputEvent>> events;
    // Swapped out before handling, so an event queued by a handler waits for the next frame.
    events.swap(input_queue_);
    for (auto& e : events)
        push_input(std::move(e));

    const double step = get_physics_step();
    accumulator_ += frame_delta;
    // The small bias keeps a frame of exactly one step from losing it to rounding.
    double whole = std::floor(accumulator_ / step + 1e-9);
    // The remainder carries over to the next frame. With a step of 0.02 s and 0.05 s gathered, two
    // steps run and 0.01 s stays. The bias above can round up to a step not quite reached, hence
    // the floor at zero.
    accumulator_ = std::max(0.0, accumulator_ - whole * step);
    // Steps above the limit are dropped, not made up later, since their time has already left the
    // accumulator. This keeps a slow frame from causing ever more physics work.
    int steps = int(std::min<double>(whole, max_physics_steps_));
    physics_steps_last_frame_ = steps;
    // Time scale changes the delta each step receives, not the number of steps; the unscaled step
    // goes along for timers and tweens that ignore the scale.
    for (int i = 0; i < steps; ++i)
        physics_step(step * time_scale_, step);

    process_delta_ = frame_delta * time_scale_;
    idle_frame.emit();
    run_process(false, process_delta_);
    process_timers(process_delta_, frame_delta, false);
    process_tweens(process_delta_, frame_delta, false);

    // The order matters: a deferred call may ask for a scene change or free a node, and both are
    // then served in this same frame.
    flush_deferred();
    flush_scene_change();
    flush_deletes();
    ++process_frames_;
    in_frame_ = false;
}

void SceneTree::physics_step(double step, double unscaled_step) {
    in_physics_ = true;
    physics_delta_ = step;
    physics_frame.emit();
    run_process(true, step);
    process_timers(step, unscaled_step, true);
    process_tweens(step, unscaled_step, true);
    // Hooks may be added or removed by what they call.
    std::vector<ServerStep> hooks = server_steps_;
    for (const ServerStep& h : hooks) {
        // The loop runs over a copy, so each hook is looked up again by id: one removed by an
        // earlier hook is skipped, and one added now waits for the next step.
        bool still_there = std::any_of(server_steps_.begin(), server_steps_.end(),
                                       [&](const ServerStep& s) { return s.id == h.id; });
        if (still_there && (!paused_ || h.run_when_paused)) h.fn(step);
    }
    // Cleared before the flushes, so the queued functions run outside the step. The after-physics
    // queue goes first, and nodes are freed only once both queues have run.
    in_physics_ = false;
    flush_after_physics();
    flush_deferred();
    flush_deletes();
    ++physics_frames_;
}

void SceneTree::run_process(bool physics, double delta) {
    const std::vector<Entry>& entries = list(physics ? LIST_PHYSICS : LIST_PROCESS);
    const uint64_t exits = exit_count_;
    // The list is rebuilt only at the start of a walk, so indexing it here stays valid.
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry e = entries[i];
        if (!entry_alive(e, exits) || !e.node->can_process()) continue;
        Node* n = e.node;
        if (physics) {
            if (n->physics_process_internal_) {
                n->_internal_physics_process(delta);
                // The internal call may have freed, removed or paused its own node, so everything
                // is checked again before the node is touched.
                if (!entry_alive(e, exits) || !n->can_process()) continue;
            }
            // The switch is read at the time of the call: the node may be listed only for its
            // internal work, or may have been switched off earlier in this walk.
            if (n->callback_enabled(Node::MISSING_PHYSICS, n->physics_process_)) n->_physics_process(delta);
        } else {
            if (n->process_internal_) {
                n->_internal_process(delta);
                if (!entry_alive(e, exits) || !n->can_process()) continue;
            }
            if (n->callback_enabled(Node::MISSING_PROCESS, n->process_)) n->_process(delta);
        }
    }
}

int SceneTree::add_physics_server_step(std::function<void(double)> step, bool run_when_paused) {
    // An empty function is refused with id 0, because calling it later would throw.
    if (!step) return 0;
    int id = ++next_server_step_id_;
    server_steps_.push_back({id, std::move(step), run_when_paused});
    return id;
}

void SceneTree::remove_physics_server_step(int id) {
    std::erase_if(server_steps_, [id](const ServerStep& s) { return s.id == id; });
}

// --- clock, quit, pause ---

void SceneTree::set_clock(std::function<double()> seconds) {
    // An empty function brings back the steady clock.
    clock_ = std::move(seconds);
}

double SceneTree::get_clock_seconds() const {
    return clock_ ? clock_() : steady_seconds();
}

uint64_t SceneTree::get_ticks_msec() const {
    double s = get_clock_seconds();
    if (!std::isfinite(s) || s <= 0.0) return 0;
    // Converting a double beyond the range of uint64_t is undefined, so huge clock values
    // saturate: 1.8e16 s would be 1.8e19 ms, close to the limit of about 1.845e19. An ordinary 1.5
    // s gives 1500.
    if (s >= 1.8e16) return UINT64_MAX;
    return uint64_t(s * 1000.0);
}

void SceneTree::quit(int exit_code) {
    // Only records the request and the code; the current frame runs on to its end.
    quit_requested_ = true;
    exit_code_ = exit_code;
}

void SceneTree::set_pause(bool paused) {
    if (paused_ == paused) return;
    // Set before the notification goes out, so nodes that ask the tree from their handler see the
    // new state.
    paused_ = paused;
    root_->propagate_pause_notification(paused);
}

// --- scenes ---

Node* SceneTree::get_current_scene() const {
    // Held as an id, so a freed scene simply reads as null. A scene that was moved away from the
    // root no longer counts either.
    Node* n = ObjectDB::get_as<Node>(current_scene_);
    return (n && n->get_parent() == root_.get()) ? n : nullptr;
}

void SceneTree::set_current_scene(Node* scene) {
    if (scene && scene->get_parent() != root_.get()) {
        log_warning("set_current_scene: '%s' is not a child of the root", scene->get_name().c_str());
        return;
    }
    current_scene_ = scene ? scene->get_instance_id() : ObjectId{};
}

bool SceneTree::change_scene_to(std::string_view scene_id) {
    if (!game_ || !game_->registry().has_scene(scene_id)) {
        log_warning("Cannot change to unknown scene \"%.*s\"", int(scene_id.size()), scene_id.data());
        return false;
    }
    // Nothing is built yet. The latest request wins: a new id replaces an earlier one and frees a
    // scene node that was still waiting.
    pending_scene_ = PendingScene::BY_ID;
    pending_scene_id_ = std::string(scene_id);
    pending_scene_node_.reset();
    return true;
}

bool SceneTree::reload_current_scene() {
    // The id is empty when the scene came from change_scene_to_node, since there is no factory to
    // build it again.
    if (current_scene_id_.empty() || !get_current_scene()) return false;
    return change_scene_to(current_scene_id_);
}

void SceneTree::flush_pending_scene_change() {
    // Inside a frame the normal flush at its end does this work; changing scenes here could free
    // nodes whose callbacks are still running.
    if (in_frame_) return;
    flush_scene_change();
    flush_deletes();
}

void SceneTree::flush_scene_change() {
    if (pending_scene_ == PendingScene::NONE) return;
    std::unique_ptr<Node> next;
    std::string id;
    if (pending_scene_ == PendingScene::BY_NODE) {
        next = std::move(pending_scene_node_);
    } else {
        id = std::move(pending_scene_id_);
        // The new scene is built while the old one is still in place, so a failed build leaves the
        // old one running.
        if (game_) next = game_->registry().instantiate(id, *game_);
    }
    // Cleared before any node leaves or enters, so a change requested by the old scene's exit or
    // the new scene's _ready is kept for the next flush.
    pending_scene_ = PendingScene::NONE;
    pending_scene_id_.clear();
    if (!next) {
        log_warning("Scene \"%s\" could not be built; staying on the current one", id.c_str());
        return;
    }
    // Taking the old scene out first lets a reloaded scene keep its name, where a sibling of the
    // same name would force a number suffix.
    if (Node* old = get_current_scene()) {
        std::unique_ptr<Node> owned = root_->remove_child(old);
        owned.reset();
    }
    Node* added = root_->add_child(std::move(next));
    // add_child runs the scene's _ready before it returns, so the tree does not yet name the new
    // scene as current during that callback.
    current_scene_ = added->get_instance_id();
    current_scene_id_ = std::move(id);
    scene_changed.emit();
}

bool SceneTree::change_scene_to_node(std::unique_ptr<Node> scene) {
    if (!scene) return false;
    pending_scene_ = PendingScene::BY_NODE;
    pending_scene_node_ = std::move(scene);
    pending_scene_id_.clear();
    return true;
}

void SceneTree::queue_delete(Node* node) {
    if (!node || finalizing_) return;
    node->queued_for_deletion_ = true;
    // Queued by id, so a node queued twice, or freed earlier by other means, is simply not found
    // when its turn comes.
    delete_queue_.push_back(node->get_instance_id());
}

// --- deferred work ---

void SceneTree::call_deferred(std::function<void()> fn) {
    defer(std::move(fn), ObjectId{}, false);
}

void SceneTree::set_deferred_after_physics(std::function<void()> fn) {
    defer(std::move(fn), ObjectId{}, true);
}

void SceneTree::defer(std::function<void()> fn, ObjectId bound, bool after_physics) {
    // The bound id names the node the call depends on; calls made on the tree itself pass an empty
    // id and run unconditionally.
    if (!fn || finalizing_) return;  // a tree going away runs nothing more
    (after_physics ? after_physics_ : deferred_).push_back({std::move(fn), bound});
}

void SceneTree::run_queue(std::vector<Deferred>& queue, const char* what) {
    for (int round = 0; round < MAX_FLUSH_ROUNDS && !queue.empty(); ++round) {
        std::vector<Deferred> batch;
        // Swapping the queue out lets calls add further ones without disturbing this loop. Those
        // run in the next round of the same flush, so a call that always queues itself again runs
        // 64 times and is then left for the next flush.
        batch.swap(queue);
        for (Deferred& d : batch) {
            if (d.bound.is_valid() && !ObjectDB::get(d.bound)) continue;  // its node is gone
            d.fn();
        }
    }
    if (!queue.empty())
        log_warning("%s keep queueing themselves; %zu left for the next flush", what, queue.size());
}

void SceneTree::flush_deferred() {
    run_queue(deferred_, "Deferred calls");
}

void SceneTree::flush_after_physics() {
    run_queue(after_physics_, "After-physics sets");
}

void SceneTree::flush_deletes() {
    for (int round = 0; round < MAX_FLUSH_ROUNDS && !delete_queue_.empty(); ++round) {
        std::vector<ObjectId> batch;
        batch.swap(delete_queue_);
        for (ObjectId id : batch) {
            Node* n = ObjectDB::get_as<Node>(id);
            if (!n || !n->queued_for_deletion_) continue;  // already gone with an ancestor
            if (n == root_.get()) {
                log_warning("queue_free on the root is ignored");
                n->queued_for_deletion_ = false;
                continue;
            }
            Node* parent = n->get_parent();
            if (!parent) continue;  // someone took it out and owns it now; freed if it comes back
            std::unique_ptr<Node> owned = parent->remove_child(n);
            // The parent refuses removal while it is walking its children. The node is queued
            // again for the following rounds, and if it is still refused after the last one it
            // waits for the next flush.
            if (!owned) {
                delete_queue_.push_back(id);
                continue;
            }
            owned.reset();
        }
    }
}

// --- groups ---

std::vector<Node*> SceneTree::get_nodes_in_group(std::string_view group) {
    auto it = groups_.find(std::string(group));
    if (it == groups_.end()) return {};
    // Sorting also closes the holes, so the copy returned holds no null pointers, and callers may
    // change the group while they go through it.
    sort_group(it->second);
    return it->second.nodes;
}

Node* SceneTree::get_first_node_in_group(std::string_view group) {
    auto it = groups_.find(std::string(group));
    if (it == groups_.end() || it->second.nodes.empty()) return nullptr;
    sort_group(it->second);
    return it->second.nodes.front();
}

bool SceneTree::has_group(std::string_view group) const {
    return groups_.count(std::string(group)) != 0;
}

int SceneTree::get_node_count_in_group(std::string_view group) const {
    auto it = groups_.find(std::string(group));
    // Counted from the index, because the vector may still contain holes left by removed members.
    return it == groups_.end() ? 0 : int(it->second.index.size());
}

void SceneTree::call_group(std::string_view group, const std::function<void(Node*)>& fn) {
    std::vector<Node*> nodes = get_nodes_in_group(group);
    std::vector<Entry> entries;
    entries.reserve(nodes.size());
    // The ids are taken before the first call, while every pointer is valid. Members that leave
    // the tree or are freed by an earlier call are then skipped, but one that merely leaves the
    // group is still called.
    for (Node* n : nodes)
        entries.push_back({n, n->get_instance_id()});
    const uint64_t exits = exit_count_;
    for (const Entry& e : entries)
        if (entry_alive(e, exits)) fn(e.node);
}

void SceneTree::notify_group(std::string_view group, int what) {
    call_group(group, [what](Node* n) { n->notification(what); });
}

// --- timers ---

std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double seconds, bool process_always,
                                                        bool process_in_physics, bool ignore_time_scale) {
    auto t = std::make_shared<SceneTreeTimer>(seconds, process_always, process_in_physics, ignore_time_scale);
    // The tree holds a reference until the timer finishes, so the caller may drop its own.
    timers_.push_back(t);
    return t;
}

void SceneTree::process_timers(double delta, double unscaled, bool physics) {
    if (timers_.empty()) return;
    // Timers made by a timeout start counting next time.
    std::vector<std::shared_ptr<SceneTreeTimer>> current = timers_;
    for (const auto& t : current) {
        // The physics and idle passes both come through here; this test gives each timer to just
        // one of them, so it is not advanced twice.
        if (t->is_process_in_physics() != physics) continue;
        if (paused_ && !t->is_process_always()) continue;
        if (t->advance(t->is_ignore_time_scale() ? unscaled : delta)) std::erase(timers_, t);
    }
}

// --- tweens ---

std::shared_ptr<Tween> SceneTree::create_tween() {
    auto t = std::make_shared<Tween>();
    // During destruction the caller still gets a usable object, but the tree does not run it.
    if (!finalizing_) tweens_.push_back(t);
    return t;
}

std::vector<std::shared_ptr<Tween>> SceneTree::get_processed_tweens() const {
    std::vector<std::shared_ptr<Tween>> out;
    for (const auto& t : tweens_)
        if (t->is_valid()) out.push_back(t);
    return out;
}

void SceneTree::process_tweens(double delta, double unscaled, bool physics) {
    if (tweens_.empty()) return;
    // Tweens made during this pass start with the next one.
    std::vector<std::shared_ptr<Tween>> current = tweens_;
    for (const auto& t : current) {
        // An invalid tween is dropped by whichever pass meets it first, even while paused. A valid
        // one is stepped only in its own pass and dropped once step returns false.
        bool drop = !t->is_valid();
        if (!drop && (t->get_process_mode() == Tween::ProcessMode::PHYSICS) == physics &&
            t->can_process(paused_))
            drop = !t->step(t->is_ignoring_time_scale() ? unscaled : delta);
        if (drop) std::erase(tweens_, t);
    }
}

// --- input ---

void SceneTree::queue_input(std::shared_ptr<InputEvent> event) {
    if (event) input_queue_.push_back(std::move(event));
}

bool SceneTree::run_input_stage(ListKind kind, InputEvent& event) {
    // A copy: a handler may add nodes or push a further event.
    std::vector<Entry> entries = list(kind);
    const uint64_t exits = exit_count_;
    const uint8_t bit = kind == LIST_INPUT       ? Node::MISSING_INPUT
                        : kind == LIST_UNHANDLED ? Node::MISSING_UNHANDLED
                                                 : Node::MISSING_UNHANDLED_KEY;
    // Input goes backwards through the list, so later siblings come before earlier ones and
    // children before parents: for a root with children A and B the order is B, A, root.
    for (size_t i = entries.size(); i-- > 0;) {
        const Entry& e = entries[i];
        if (!entry_alive(e, exits) || !e.node->can_process()) continue;
        Node* n = e.node;
        switch (kind) {
            case LIST_INPUT:
                if (n->callback_enabled(bit, n->input_)) n->_input(event);
                break;
            case LIST_UNHANDLED:
                if (n->callback_enabled(bit, n->unhandled_input_)) n->_unhandled_input(event);
                break;
            default:
                if (n->callback_enabled(bit, n->unhandled_key_input_)) n->_unhandled_key_input(event);
                break;
        }
        // A handler marks the event as handled through this flag, and no further node sees it.
        if (input_handled_) return true;
    }
    return false;
}

bool SceneTree::push_input(std::shared_ptr<InputEvent> event) {
    if (!event) return false;
    // Handlers see pointer positions in the root view's logical pixels, not the window's.
    if (root_)
        if (std::shared_ptr<InputEvent> local = root_->make_input_local(*event)) event = std::move(local);
    event->set_input_map(input_map_);
    // A handler may push another event from inside this call. The flag is saved and cleared for
    // the inner event and restored at the end, so handling the inner one does not stop the outer
    // one.
    const bool outer_handled = input_handled_;
    input_handled_ = false;
    // Each stage runs only if the one before left the event unhandled: _input, the GUI handler,
    // unhandled keys for key events alone, then general unhandled input.
    bool handled = run_input_stage(LIST_INPUT, *event);
    if (!handled && gui_handler_) {
        auto gui = gui_handler_;  // the handler may replace itself
        if (gui(*event)) input_handled_ = true;
        handled = input_handled_;
    }
    if (!handled && event->as<InputEventKey>()) handled = run_input_stage(LIST_UNHANDLED_KEY, *event);
    if (!handled) handled = run_input_stage(LIST_UNHANDLED, *event);
    input_handled_ = outer_handled;
    return handled;
}

}  // namespace qrv
