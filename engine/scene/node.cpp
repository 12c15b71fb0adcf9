/*
 * Implements the scene node: an owned list of uniquely named children, path lookup, the passes
 * that take a subtree into and out of a SceneTree, pause handling, groups and metadata. A parent
 * owns its children through unique_ptr, while parent_ and index_in_parent_ are back references
 * that adding, removing and moving keep in step. Entering runs parent first, ready and exit run
 * children first, and blocked_ makes remove_child and move_child refuse while such a pass walks
 * the list. Changes that affect processing are reported to the tree through flag_lists_dirty.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"

namespace qrv {

namespace {

// Child count at which add_child_node builds the name map; until then find_direct_child scans the
// list.
constexpr size_t NAME_INDEX_THRESHOLD = 32;

// Replaces characters that would clash with path syntax, so "a/b" becomes "a_b" and ".." becomes
// "__"; otherwise get_node_or_null would split the name or read it as the parent.
std::string sanitize_name(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '/' || c == ':' || c == '.' || c == '@' || c == '%' || c == '"') c = '_';
    return out;
}

// Matches the whole text, where '*' stands for any run and '?' for one character. Instead of
// recursing it remembers the last star: "*ab" on "aab" first lets the star take nothing, fails at
// the second 'a', then lets it take one character and succeeds.
bool glob_match(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            // Go back to just after the last star and let it swallow one more character; earlier
            // stars need no second try.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up, so whatever is left of the pattern must be stars matching nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Indices from the root down to `n`.
std::vector<int> index_path(const Node* n) {
    // The root adds no entry, so its path is empty; the third child of the root's second child
    // gives {1, 2}.
    std::vector<int> path;
    for (; n && n->get_parent(); n = n->get_parent())
        path.push_back(n->get_index());
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

// Splits trailing digits off a name: "Shot009" gives base "Shot", number 9, width 3 and padded,
// while "Enemy12" gives number 12 and no padding. A name made of digits alone has an empty base.
Node::SerialName Node::split_serial(const std::string& name) {
    SerialName sn;
    size_t digits_at = name.size();
    while (digits_at > 0 && name[digits_at - 1] >= '0' && name[digits_at - 1] <= '9')
        --digits_at;
    size_t width = name.size() - digits_at;
    // Eighteen digits fit in 64 bits, so std::stoull below cannot throw for being out of range.
    if (width == 0 || width > 18) {
        sn.base = name;  // no number (or an absurdly long one, kept as part of the name)
        return sn;
    }
    sn.base = name.substr(0, digits_at);
    sn.number = std::stoull(name.substr(digits_at));
    sn.width = width;
    sn.padded = name[digits_at] == '0';
    return sn;
}

Node::Node() = default;

Node::Node(std::string name) : name_(sanitize_name(name)) {}

Node::~Node() {
    // Children go last first, mirroring the exit order.
    while (!children_.empty())
        children_.pop_back();
}

void Node::set_name(std::string_view name) {
    std::string old = name_;
    if (parent_) {
        // Must come before the name changes, because the map entry is looked up by the child's
        // current name. The new entry goes in once validate_child_name has settled the final name.
        parent_->unindex_child_name(this);
        parent_->validate_child_name(this, name);
        parent_->index_child_name(this);
    } else {
        name_ = sanitize_name(name);
        if (name_.empty()) name_ = std::string(get_class());
    }
    // Compares the final name, not the requested one: "Enemy2" asking for a taken "Enemy" can end
    // up as "Enemy2" again, and then no signal is sent.
    if (name_ == old) return;
    renamed.emit();
    if (tree_) tree_->node_renamed.emit(this);
}

Node* Node::find_direct_child(std::string_view name) const {
    if (child_index_) {
        auto it = child_index_->names.find(std::string(name));
        return it == child_index_->names.end() ? nullptr : it->second;
    }
    for (const auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

void Node::index_child_name(Node* child) {
    if (child_index_) child_index_->names[child->name_] = child;
}

// Call while the child still has the name it was indexed under. Does nothing until the map exists.
void Node::unindex_child_name(Node* child) {
    if (!child_index_) return;
    auto it = child_index_->names.find(child->name_);
    if (it != child_index_->names.end() && it->second == child) child_index_->names.erase(it);
    // Its serial is free again: lower the floor of its base name.
    SerialName sn = split_serial(child->name_);
    // With the floor at 6, removing "Enemy3" lowers it to 3, so the next clash on "Enemy" tries
    // "Enemy3" first. Padded names are skipped because validate_child_name keeps no floor for
    // them.
    if (sn.number >= 2 && !sn.padded) {
        auto f = child_index_->serial_floor.find(sn.base);
        if (f != child_index_->serial_floor.end()) f->second = std::min(f->second, sn.number);
    }
}

// Gives the child a name no sibling holds, writing name_ directly but leaving the map alone; the
// caller indexes the child afterwards. An empty request falls back to the class name.
void Node::validate_child_name(Node* child, std::string_view wanted) {
    std::string name = sanitize_name(wanted);
    if (name.empty()) name = std::string(child->get_class());
    auto taken = [&](const std::string& n) {
        Node* other = find_direct_child(n);
        // During a rename the child is still in the list, so finding itself does not count as a
        // clash.
        return other != nullptr && other != child;
    };
    if (!taken(name)) {
        child->name_ = std::move(name);
        return;
    }
    // "Enemy" -> "Enemy2"; "Enemy7" -> "Enemy8"; "Shot009" -> "Shot010".
    SerialName sn = split_serial(name);
    uint64_t number = sn.number + 1;
    uint64_t* floor = nullptr;
    // The floor means that serials from 2 up to just below it are known to be taken. Starting
    // there spares a long search when many children with the same base name are added.
    if (child_index_ && !sn.padded) {
        floor = &child_index_->serial_floor.try_emplace(sn.base, 2).first->second;
        number = std::max(number, *floor);
    }
    // The floor may rise only if the search began at it. With the floor at 5, a clash on "Enemy9"
    // starts at 10 and says nothing about 5 to 8, so the floor has to stay.
    const bool from_floor = floor && number == *floor;
    std::string attempt;
    char digits[32];
    for (;; ++number) {
        // The width is a minimum, so "Shot099" becomes "Shot100"; an unpadded "Shot99" uses width
        // 0 and also grows to "Shot100".
        std::snprintf(digits, sizeof digits, "%0*llu", int(sn.padded ? sn.width : 0),
                      static_cast<unsigned long long>(number));
        attempt.assign(sn.base).append(digits);
        if (!taken(attempt)) break;
    }
    if (from_floor) *floor = number + 1;
    child->name_ = std::move(attempt);
}

void Node::reindex_children(size_t from) {
    for (size_t i = from; i < children_.size(); ++i)
        children_[i]->index_in_parent_ = int(i);
}

// Adds to the counter of this node and all its ancestors. It is a count rather than a flag so that
// nested passes can overlap; each +1 needs its matching -1, or the chain would refuse removals
// from then on.
void Node::block_chain(int by) {
    for (Node* n = this; n; n = n->parent_)
        n->blocked_ += by;
}

void Node::flag_lists_dirty() {
    if (tree_) tree_->node_lists_changed(this);
}

// Takes ownership and returns a plain pointer to the child, or null for null input. The name is
// settled before the child joins the list, and the parent and index are set before any callback
// runs, so callbacks see a complete link.
Node* Node::add_child_node(std::unique_ptr<Node> child) {
    if (!child) {
        log_warning("add_child: null child");
        return nullptr;
    }
    Node* c = child.get();
    validate_child_name(c, c->name_);
    c->parent_ = this;
    c->index_in_parent_ = int(children_.size());
    children_.push_back(std::move(child));
    // The 32nd child triggers one build that covers the whole list, the new child included; later
    // additions index just themselves.
    if (!child_index_ && children_.size() >= NAME_INDEX_THRESHOLD) {
        child_index_ = std::make_unique<ChildIndex>();
        for (const auto& ch : children_)
            child_index_->names[ch->name_] = ch.get();
    } else {
        index_child_name(c);
    }
    c->notification(NOTIFICATION_PARENTED);
    // A parent that is on its way out of the tree takes the child without entering it.
    if (tree_ && !exiting_) {
        // Nothing on the way up may be removed while the new subtree runs its callbacks.
        block_chain(1);
        c->propagate_enter_tree(tree_);
        // If this node has not had its own ready pass yet, the child waits, since propagate_ready
        // will reach it from here and keep children ahead of parents.
        if (ready_notified_ && c->tree_ && !c->ready_notified_) c->propagate_ready();
        block_chain(-1);
    }
    child_order_changed.emit();
    return c;
}

// Hands ownership to the caller, so dropping the result destroys the subtree. On refusal it
// returns null and the child stays where it was.
std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->parent_ != this) {
        log_warning("remove_child: '%s' is not a child of '%s'", child ? child->name_.c_str() : "(null)",
                    name_.c_str());
        return nullptr;
    }
    if (blocked_ > 0) {
        log_warning("remove_child: '%s' is busy with its children; use queue_free or call_deferred",
                    name_.c_str());
        return nullptr;
    }
    if (child->tree_) {
        // The exit callbacks run while the child is still linked, so they can use its parent and
        // path. The block keeps them from removing or moving siblings meanwhile.
        block_chain(1);
        child->propagate_exit_tree();
        child->propagate_after_exit();
        block_chain(-1);
    }
    size_t i = size_t(child->index_in_parent_);
    std::unique_ptr<Node> out = std::move(children_[i]);
    unindex_child_name(child);
    children_.erase(children_.begin() + ptrdiff_t(i));
    // Later siblings shift down by one: after removing index 1 of four, the former 2 and 3 become
    // 1 and 2.
    reindex_children(i);
    out->parent_ = nullptr;
    out->index_in_parent_ = -1;
    out->notification(NOTIFICATION_UNPARENTED);
    child_order_changed.emit();
    return out;
}

// The target is the position after the move, and negative values count from the end. Moving B to 3
// in A B C D E erases it, leaving A C D E, then inserts it to give A C D B E.
bool Node::move_child(Node* child, int to_index) {
    if (!child || child->parent_ != this) return false;
    if (blocked_ > 0) {
        log_warning("move_child: '%s' is busy with its children", name_.c_str());
        return false;
    }
    int n = int(children_.size());
    if (to_index < 0) to_index += n;
    if (to_index < 0 || to_index >= n) return false;
    int from = child->index_in_parent_;
    if (from == to_index) return true;
    std::unique_ptr<Node> moving = std::move(children_[size_t(from)]);
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + to_index, std::move(moving));
    int lo = std::min(from, to_index), hi = std::max(from, to_index);
    reindex_children(size_t(lo));
    if (tree_) tree_->on_order_changed();
    // Positions outside lo..hi did not change, so just this span is told.
    for (int i = lo; i <= hi; ++i)
        children_[size_t(i)]->notification(NOTIFICATION_MOVED_IN_PARENT);
    child_order_changed.emit();
    return true;
}

// Refuses to move a node under itself or its own descendant, which would make a cycle. Having the
// right parent already counts as success. If the old parent is blocked, remove_child returns null
// and the node stays in place.
bool Node::reparent(Node* new_parent) {
    if (!new_parent || new_parent == this || is_ancestor_of(new_parent)) return false;
    if (new_parent == parent_) return true;
    if (!parent_) {
        log_warning("reparent: '%s' has no parent to take it from", name_.c_str());
        return false;
    }
    std::unique_ptr<Node> self = parent_->remove_child(this);
    if (!self) return false;
    new_parent->add_child(std::move(self));
    return true;
}

// Negative indices count from the end, so -1 is the last child; anything out of range gives null.
Node* Node::get_child(int index) const {
    int n = int(children_.size());
    if (index < 0) index += n;
    if (index < 0 || index >= n) return nullptr;
    return children_[size_t(index)].get();
}

// The result is a snapshot of unowned pointers: later additions and removals do not show in it,
// and it does not keep the nodes alive.
std::vector<Node*> Node::get_children() const {
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (const auto& c : children_)
        out.push_back(c.get());
    return out;
}

int Node::get_index() const {
    return index_in_parent_;
}

Node* Node::get_node(std::string_view path) const {
    Node* n = get_node_or_null(path);
    if (!n)
        log_warning("Node not found: \"%.*s\" (relative to \"%s\")", int(path.size()), path.data(),
                    get_path().c_str());
    return n;
}

// Walks the path part by part. "../Gun" goes to the parent and then its child "Gun"; "/root/Main"
// first compares "root" with the name of the tree's root. Going above the root, or any missing
// part, gives null.
Node* Node::get_node_or_null(std::string_view path) const {
    if (path.empty()) return nullptr;
    const Node* cur = this;
    size_t pos = 0;
    if (path[0] == '/') {
        if (!tree_) return nullptr;
        // Null here means the root is yet to be named, so "/" alone finds nothing.
        cur = nullptr;  // above the root
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(pos, slash - pos);
        pos = slash + 1;
        // Empty parts are skipped, so "a//b" and "a/" work like "a/b" and "a".
        if (part.empty() || part == ".") {
            if (!cur) return nullptr;
            continue;
        }
        if (!cur) {
            Node* root = tree_->get_root();
            if (part != root->name_) return nullptr;
            cur = root;
        } else if (part == "..") {
            cur = cur->parent_;
            if (!cur) return nullptr;
        } else {
            cur = cur->find_direct_child(part);
            if (!cur) return nullptr;
        }
    }
    return const_cast<Node*>(cur);
}

// Searches depth first: a child is tested, then its whole subtree, then the next sibling. The node
// itself is never tested.
Node* Node::find_child(std::string_view pattern, bool recursive) const {
    for (const auto& c : children_) {
        if (glob_match(pattern, c->name_)) return c.get();
        if (recursive)
            if (Node* found = c->find_child(pattern, true)) return found;
    }
    return nullptr;
}

std::vector<Node*> Node::find_children(std::string_view pattern, bool recursive) const {
    std::vector<Node*> out;
    for (const auto& c : children_) {
        if (glob_match(pattern, c->name_)) out.push_back(c.get());
        if (recursive) {
            std::vector<Node*> sub = c->find_children(pattern, true);
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    return out;
}

std::string Node::get_path() const {
    std::vector<const std::string*> names;
    for (const Node* n = this; n; n = n->parent_)
        names.push_back(&n->name_);
    std::string out;
    // Names were gathered from the node upwards, so they are joined in reverse. Inside a tree the
    // result starts with a slash, as in "/root/Main"; outside it starts with the topmost name, as
    // in "Main/Gun".
    for (size_t i = names.size(); i-- > 0;) {
        if (tree_ || i + 1 != names.size()) out += '/';
        out += *names[i];
    }
    return out;
}

bool Node::is_ancestor_of(const Node* node) const {
    if (!node) return false;
    for (const Node* n = node->parent_; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

// True when this node comes later in tree order, parents before children: {1, 0} is greater than
// {0, 5}, and {0, 2} is greater than its ancestor {0}. The indices compare meaningfully only under
// a common root.
bool Node::is_greater_than(const Node* node) const {
    if (!node || node == this) return false;
    std::vector<int> a = index_path(this), b = index_path(node);
    // An ancestor comes first: a shorter equal prefix is smaller.
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
}

Viewport* Node::get_viewport() const {
    for (Node* n = const_cast<Node*>(this); n; n = n->parent_)
        if (Viewport* v = n->as_viewport()) return v;
    return nullptr;
}

void Node::queue_free() {
    if (queued_for_deletion_) return;
    queued_for_deletion_ = true;
    // Outside a tree the flag alone is set, and propagate_enter_tree queues the node once it
    // enters.
    if (tree_) tree_->queue_delete(this);
}

void Node::call_deferred(std::function<void()> fn) {
    if (!fn) return;
    if (!tree_) {
        log_warning("call_deferred on '%s', which is outside a tree: dropped", name_.c_str());
        return;
    }
    // The instance id goes along with the callback to tell the tree which node it belongs to; the
    // last argument is true for the after-physics variant below.
    tree_->defer(std::move(fn), get_instance_id(), false);
}

void Node::set_deferred_after_physics(std::function<void()> fn) {
    if (!fn) return;
    if (!tree_) {
        log_warning("set_deferred_after_physics on '%s', which is outside a tree: dropped", name_.c_str());
        return;
    }
    tree_->defer(std::move(fn), get_instance_id(), true);
}

void Node::set_deferred(std::string_view property, Variant value) {
    // The name is copied into a string because the caller's view may be gone by the time the
    // callback runs.
    set_deferred_after_physics([this, name = std::string(property), value = std::move(value)] {
        if (!set_property(name, value))
            log_warning("set_deferred: '%s' has no property '%s'", name_.c_str(), name.c_str());
    });
}

std::shared_ptr<Tween> Node::create_tween() {
    std::shared_ptr<Tween> t;
    if (tree_) {
        t = tree_->create_tween();
    } else {
        log_warning("create_tween on '%s', which is outside a tree: nothing will run it", name_.c_str());
        // Still returns a usable object outside a tree, so callers can go on configuring it
        // without a null check.
        t = std::make_shared<Tween>();
    }
    t->bind_node(this);
    return t;
}

// --- lifecycle ---

void Node::propagate_enter_tree(SceneTree* tree) {
    // The node is set up before its children, since a child that inherits its process mode copies
    // the parent's resolved one.
    tree_ = tree;
    exiting_ = false;
    resolve_process_mode();
    tree->on_node_entered(this);
    // Catches a queue_free made while the node was outside a tree.
    if (queued_for_deletion_) tree->queue_delete(this);
    notification(NOTIFICATION_ENTER_TREE);
    _enter_tree();
    tree_entered.emit();
    tree->node_added.emit(this);
    if (parent_) parent_->child_entered_tree.emit(this);
    ++blocked_;
    // Children added by an _enter_tree above have entered already.
    for (size_t i = 0; i < children_.size(); ++i) {
        Node* c = children_[i].get();
        if (!c->tree_) c->propagate_enter_tree(tree);
    }
    --blocked_;
}

void Node::propagate_ready() {
    // Set before the children are visited, so a child added by one of their callbacks is made
    // ready at once by add_child_node. The check below then skips it.
    ready_notified_ = true;
    ++blocked_;
    for (size_t i = 0; i < children_.size(); ++i) {
        Node* c = children_[i].get();
        if (c->tree_ && !c->ready_notified_) c->propagate_ready();
    }
    --blocked_;
    notification(NOTIFICATION_POST_ENTER_TREE);
    // Cleared after the first time, so a node that leaves and enters again gets
    // NOTIFICATION_POST_ENTER_TREE but no second _ready.
    if (ready_first_) {
        ready_first_ = false;
        notification(NOTIFICATION_READY);
        _ready();
        ready.emit();
    }
}

void Node::propagate_exit_tree() {
    // Makes add_child_node keep children added by these callbacks out of the tree being left.
    exiting_ = true;
    ++blocked_;
    for (size_t i = children_.size(); i-- > 0;) {
        // If the list has shrunk below the index, resume from its new end.
        if (i >= children_.size()) {
            i = children_.size();
            continue;
        }
        Node* c = children_[i].get();
        if (c->tree_) c->propagate_exit_tree();
    }
    --blocked_;
    notification(NOTIFICATION_EXIT_TREE);
    _exit_tree();
    tree_exiting.emit();
    if (parent_) parent_->child_exiting_tree.emit(this);
    tree_->on_node_exited(this);
    // Cleared after the callbacks and on_node_exited, which still need the tree. Resetting
    // ready_notified_ lets the next entry run a ready pass.
    tree_ = nullptr;
    ready_notified_ = false;
    exiting_ = false;
}

// A second pass after the whole subtree has left, so tree_exited handlers find no node in it still
// inside the tree.
void Node::propagate_after_exit() {
    ++blocked_;
    for (size_t i = children_.size(); i-- > 0;) {
        if (i >= children_.size()) {
            i = children_.size();
            continue;
        }
        children_[i]->propagate_after_exit();
    }
    --blocked_;
    tree_exited.emit();
}

// --- processing ---

void Node::_process(double) {
    // This base body runs when no override takes the call. It records a bit for the hook and has
    // the tree told that its lists changed; the hooks below do likewise.
    mark_missing(MISSING_PROCESS);
}
void Node::_physics_process(double) {
    mark_missing(MISSING_PHYSICS);
}
void Node::_input(InputEvent&) {
    mark_missing(MISSING_INPUT);
}
void Node::_unhandled_input(InputEvent&) {
    mark_missing(MISSING_UNHANDLED);
}
void Node::_unhandled_key_input(InputEvent&) {
    mark_missing(MISSING_UNHANDLED_KEY);
}

void Node::mark_missing(uint8_t bit) {
    missing_ |= bit;
    flag_lists_dirty();
}

// Each generated setter returns early when the value is unchanged, so repeated calls do not mark
// the tree's lists dirty.
#define QRV_SWITCH(setter, field)    \
    void Node::setter(bool enable) { \
        if (field == enable) return; \
        field = enable;              \
        flag_lists_dirty();          \
    }
QRV_SWITCH(set_process, process_)
QRV_SWITCH(set_physics_process, physics_process_)
QRV_SWITCH(set_process_internal, process_internal_)
QRV_SWITCH(set_physics_process_internal, physics_process_internal_)
QRV_SWITCH(set_process_input, input_)
QRV_SWITCH(set_process_unhandled_input, unhandled_input_)
QRV_SWITCH(set_process_unhandled_key_input, unhandled_key_input_)
#undef QRV_SWITCH

void Node::set_process_priority(int priority) {
    if (process_priority_ == priority) return;
    process_priority_ = priority;
    flag_lists_dirty();
}

void Node::set_physics_process_priority(int priority) {
    if (physics_priority_ == priority) return;
    physics_priority_ = priority;
    flag_lists_dirty();
}

// Inheriting copies the parent's resolved mode, so parents must be resolved first. Without a
// parent in the tree the result is PAUSABLE.
void Node::resolve_process_mode() {
    if (process_mode_ != ProcessMode::INHERIT)
        resolved_mode_ = process_mode_;
    else
        resolved_mode_ = (parent_ && parent_->tree_) ? parent_->resolved_mode_ : ProcessMode::PAUSABLE;
}

void Node::set_process_mode(ProcessMode mode) {
    if (process_mode_ == mode) return;
    process_mode_ = mode;
    if (tree_) propagate_process_mode_change(tree_->is_paused());
}

void Node::propagate_process_mode_change(bool paused) {
    // Taken before resolving so that old and new can be compared: in a paused tree, going from
    // PAUSABLE to ALWAYS turns false into true and sends NOTIFICATION_UNPAUSED.
    bool could = can_process();
    resolve_process_mode();
    bool can = can_process();
    if (could && !can) notification(NOTIFICATION_PAUSED);
    if (!could && can) notification(NOTIFICATION_UNPAUSED);
    ++blocked_;
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->process_mode_ == ProcessMode::INHERIT)
            children_[i]->propagate_process_mode_change(paused);
    --blocked_;
}

void Node::propagate_pause_notification(bool paused) {
    auto can_at = [this](bool p) {
        switch (resolved_mode_) {
            case ProcessMode::DISABLED:
                return false;
            case ProcessMode::ALWAYS:
                return true;
            case ProcessMode::WHEN_PAUSED:
                return p;
            default:
                return !p;
        }
    };
    // Takes the previous state to be the opposite of the new one, so this is meant for a real
    // flip. On pausing, WHEN_PAUSED nodes get NOTIFICATION_UNPAUSED, while ALWAYS and DISABLED
    // nodes get neither.
    bool could = can_at(!paused), can = can_at(paused);
    if (could && !can) notification(NOTIFICATION_PAUSED);
    if (!could && can) notification(NOTIFICATION_UNPAUSED);
    ++blocked_;
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->propagate_pause_notification(paused);
    --blocked_;
}

bool Node::can_process() const {
    if (!tree_) return false;
    switch (resolved_mode_) {
        case ProcessMode::DISABLED:
            return false;
        case ProcessMode::ALWAYS:
            return true;
        case ProcessMode::WHEN_PAUSED:
            return tree_->is_paused();
        default:
            return !tree_->is_paused();
    }
}

double Node::get_process_delta_time() const {
    return tree_ ? tree_->get_process_delta_time() : 0.0;
}

double Node::get_physics_process_delta_time() const {
    return tree_ ? tree_->get_physics_process_delta_time() : 0.0;
}

// --- groups ---

void Node::add_to_group(std::string_view group) {
    if (group.empty() || is_in_group(group)) return;
    // The node keeps its own list of groups, so membership can be set outside a tree, where there
    // is no SceneTree to tell.
    groups_.emplace_back(group);
    if (tree_) tree_->add_to_group(group, this);
}

void Node::remove_from_group(std::string_view group) {
    auto it = std::find(groups_.begin(), groups_.end(), group);
    if (it == groups_.end()) return;
    groups_.erase(it);
    if (tree_) tree_->remove_from_group(group, this);
}

bool Node::is_in_group(std::string_view group) const {
    return std::find(groups_.begin(), groups_.end(), group) != groups_.end();
}

// --- metadata ---

void Node::set_meta(std::string_view name, Variant value) {
    // Replacing a value keeps its place, so get_meta_list returns names in the order they were
    // first added.
    for (auto& [k, v] : meta_)
        if (k == name) {
            v = std::move(value);
            return;
        }
    meta_.emplace_back(std::string(name), std::move(value));
}

Variant Node::get_meta(std::string_view name, const Variant& fallback) const {
    for (const auto& [k, v] : meta_)
        if (k == name) return v;
    return fallback;
}

bool Node::has_meta(std::string_view name) const {
    for (const auto& kv : meta_)
        if (kv.first == name) return true;
    return false;
}

void Node::remove_meta(std::string_view name) {
    std::erase_if(meta_, [&](const auto& kv) { return kv.first == name; });
}

std::vector<std::string> Node::get_meta_list() const {
    std::vector<std::string> out;
    for (const auto& kv : meta_)
        out.push_back(kv.first);
    return out;
}

// Notifies this node first and then its children in order, with removals from the list refused
// during the walk.
void Node::propagate_notification(int what) {
    notification(what);
    ++blocked_;
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->propagate_notification(what);
    --blocked_;
}

// Handles the node's own properties and passes the rest on to Object, including a known name with
// a value of the wrong type. "metadata/hp" sets the metadata entry "hp".
bool Node::set_property(std::string_view name, const Variant& value) {
    constexpr std::string_view META = "metadata/";
    if (name.starts_with(META)) {
        set_meta(name.substr(META.size()), value);
        return true;
    }
    if (name == "name" && value.is<std::string>()) {
        set_name(value.get<std::string>());
        return true;
    }
    if (name == "process_priority" && value.is<int64_t>()) {
        int64_t p = value.get<int64_t>();
        // Clamped before narrowing, so 5000000000 becomes 2147483647 instead of wrapping.
        set_process_priority(int(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX)));
        return true;
    }
    if (name == "process_mode" && value.is<int64_t>()) {
        int64_t m = value.get<int64_t>();
        if (m < 0 || m > int64_t(ProcessMode::DISABLED)) return false;
        set_process_mode(ProcessMode(m));
        return true;
    }
    return Object::set_property(name, value);
}

Variant Node::get_property(std::string_view name) const {
    constexpr std::string_view META = "metadata/";
    if (name.starts_with(META)) return get_meta(name.substr(META.size()));
    if (name == "name") return name_;
    if (name == "process_priority") return process_priority_;
    if (name == "process_mode") return int(process_mode_);
    return Object::get_property(name);
}

}  // namespace qrv
