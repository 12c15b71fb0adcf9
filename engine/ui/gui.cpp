/*
 * Routes a tree's input to its controls and keeps the state they share: focus, hover, the holder
 * of a press, open pop-ups, the tooltip and the queue of containers to sort. input() settles the
 * layout first, then picks a target by hit test, capture or focus, and deliver() offers the event
 * to it and its parent controls. The result says whether the UI used the event. Controls are
 * remembered by id and looked up with alive(), because handlers run in between may free them.
 * process() runs on idle frames for the tooltip and waiting sorts.
 */
#include "engine/ui/gui.h"

#include <algorithm>

#include "engine/render/canvas_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/input_event.h"
#include "engine/scene/game.h"
#include "engine/scene/input_map.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/container.h"
#include "engine/ui/flat_theme.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/popup.h"
#include "engine/ui/ui_look.h"

namespace qrv {

namespace {

// Turns a remembered id back into a pointer. The result must be tested for null, since the object
// may be gone by now.
template <class T = Control>
T* alive(ObjectId id) {
    return ObjectDB::get_as<T>(id);
}

// Wheel steps are pointer buttons too, but they take no capture or focus and close no pop-up.
bool is_wheel(MouseButton b) {
    return b == MouseButton::WHEEL_UP || b == MouseButton::WHEEL_DOWN || b == MouseButton::WHEEL_LEFT ||
           b == MouseButton::WHEEL_RIGHT;
}

ObjectId id_of(const Object* o) {
    return o ? o->get_instance_id() : ObjectId{};
}

// The layer a root control draws in (0: the view's own canvas).
int32_t layer_of(const Control* c) {
    const CanvasLayer* layer = c->get_canvas_layer_node();
    return layer ? layer->get_layer() : 0;
}

// The game's look when its Game holds one, else the engine's neutral one.
ThemeRef starting_theme(SceneTree& tree) {
    if (Game* game = tree.game())
        if (const UiLook* look = game->service<UiLook>())
            if (ThemeRef theme = look->make_theme()) return theme;
    return FlatTheme::create(FlatTheme::NEUTRAL);
}

}  // namespace

// The tree's input handler, which also owns the Gui. It is a named type because find() has to name
// it in target<Handler>() to get the Gui back out.
struct Gui::Handler {
    std::shared_ptr<Gui> gui;
    bool operator()(InputEvent& event) const { return gui->input(event); }
};

Gui* Gui::of(SceneTree* tree) {
    if (!tree) return nullptr;
    if (Gui* g = find(tree)) return g;
    std::shared_ptr<Gui> gui(new Gui(*tree));
    // Taken before the move below empties gui; from then on the handler held by the tree keeps the
    // object alive.
    Gui* raw = gui.get();
    tree->set_gui_input_handler(Handler{std::move(gui)});
    return raw;
}

Gui* Gui::find(const SceneTree* tree) {
    if (!tree) return nullptr;
    // The tree owns its Gui through its input handler, so two trees never share one.
    const Handler* handler = tree->get_gui_input_handler().target<Handler>();
    return handler ? handler->gui.get() : nullptr;
}

Gui::Gui(SceneTree& tree) : tree_(tree), starting_theme_(starting_theme(tree)), theme_(starting_theme_) {
    // Defaults are loaded only into an empty map, so actions that are already set up stay as they
    // are.
    if (tree.input_map().get_actions().empty()) tree.input_map().load_defaults();
}

Gui::~Gui() = default;

void Gui::set_theme(ThemeRef theme) {
    // A null theme brings back the one chosen at construction, which is why that one is kept
    // separately.
    theme_ = theme ? std::move(theme) : starting_theme_;
    for (ObjectId id : roots_)
        if (Control* c = alive(id)) c->propagate_theme_changed();
}

// --- bookkeeping ---

void Gui::control_entered(Control* c) {
    // Connected when the first control enters and not in the constructor, where weak_from_this()
    // would still be empty. The weak pointer keeps the connection from extending the Gui's life.
    if (!idle_connection_.is_valid()) {
        std::weak_ptr<Gui> weak = weak_from_this();
        idle_connection_ = tree_.idle_frame.connect([weak] {
            if (auto g = weak.lock()) g->process();
        });
    }
    // Only controls without a parent control are roots; find_in() reaches the others through their
    // parents.
    if (!c->get_parent_control()) roots_.push_back(c->get_instance_id());
}

void Gui::control_exited(Control* c) {
    const ObjectId id = c->get_instance_id();
    std::erase(roots_, id);
    if (focus_ == id) {
        // Cleared directly, without the FOCUS_EXIT notice that set_focus() sends; listeners are
        // still told that nobody has the focus.
        focus_ = {};
        focus_changed.emit(nullptr);
    }
    if (hovered_ == id) hovered_ = {};
    if (mouse_focus_ == id) {
        mouse_focus_ = {};
        mouse_focus_mask_ = 0;
    }
    if (tooltip_owner_ == id) hide_tooltip();
    // The finger's entry stays, with an empty id. touch_input() then finds an entry without a
    // target and does not hand the rest of the gesture to whatever lies under the finger.
    for (auto& [index, t] : touch_focus_)
        if (t == id) t = {};
    if (auto* p = dynamic_cast<Popup*>(c); p && p->open_) {
        p->open_ = false;
        std::erase(popups_, id);
    }
}

void Gui::control_hidden(Control* c) {
    // Hiding a control hides what is below it, so the whole subtree is tested here, whereas
    // control_exited() compares only the control itself.
    auto inside = [&](ObjectId id) {
        Control* o = alive(id);
        return o && (o == c || c->is_ancestor_of(o));
    };
    if (inside(focus_)) set_focus(nullptr);
    if (inside(hovered_)) set_hovered(nullptr);
    if (inside(mouse_focus_)) {
        mouse_focus_ = {};
        mouse_focus_mask_ = 0;
    }
    if (inside(tooltip_owner_)) hide_tooltip();
}

// --- focus ---

Control* Gui::get_focus_owner() const {
    return alive(focus_);
}

void Gui::set_focus(Control* control) {
    Control* old = alive(focus_);
    const bool frame_was_hidden = !focus_visible_;
    // Every call turns the focus frame on; mouse_button() turns it off again after a focus by
    // click.
    focus_visible_ = true;
    if (old == control) {
        // Focused by a click before, by the keyboard or code now: the frame shows from here on.
        if (old && frame_was_hidden) old->queue_redraw();
        return;
    }
    const ObjectId to = id_of(control);
    // Written before any notice goes out, so that handlers see the new owner and a nested change
    // shows up in the comparisons below.
    focus_ = to;
    if (old) old->notification(Control::NOTIFICATION_FOCUS_EXIT);
    // A handler of the exit notice may have moved the focus already, or freed the new owner.
    if (focus_ != to) return;
    if (control) control->notification(Control::NOTIFICATION_FOCUS_ENTER);
    // ...and one of the enter notice may have freed it: listeners never get a dangling control.
    if (focus_ != to) return;
    focus_changed.emit(alive(to));
}

// --- pointer ---

Control* Gui::get_hovered_control() const {
    return alive(hovered_);
}

Control* Gui::get_mouse_focus() const {
    return alive(mouse_focus_);
}

void Gui::cancel_mouse_focus() {
    Control* c = alive(mouse_focus_);
    // The capture is given up before the releases are sent, so handlers that ask for the holder
    // during them find none.
    mouse_focus_ = {};
    const uint32_t mask = mouse_focus_mask_;
    mouse_focus_mask_ = 0;
    if (!c) return;
    for (int b = 1; b <= 3; ++b) {
        if (!(mask & mouse_button_mask(MouseButton(b)))) continue;
        auto release = InputEventMouseButton::make(MouseButton(b), false, mouse_position_);
        release->canceled = true;
        // deliver() resets accepted_. This may run inside another delivery, whose own answer must
        // survive.
        const bool outer = accepted_;
        deliver(c, *release, true, true);
        accepted_ = outer;
    }
}

bool Gui::is_in_popup(const Control* c) const {
    for (ObjectId id : popups_)
        if (Control* p = alive(id); p && (p == c || p->is_ancestor_of(c))) return true;
    return false;
}

std::vector<Control*> Gui::sorted_roots(bool popups_only) const {
    std::vector<Control*> roots;
    if (popups_only) {
        for (ObjectId id : popups_)
            if (Control* p = alive(id); p && p->is_visible_in_tree()) roots.push_back(p);
        return roots;  // already bottom to top
    }
    for (ObjectId id : roots_)
        if (Control* c = alive(id); c && c->is_visible_in_tree()) roots.push_back(c);
    // Bottom to top: lower layers first, then the order from is_greater_than() within a layer. Hit
    // tests walk the list from its end and so meet the topmost root first.
    std::stable_sort(roots.begin(), roots.end(), [](const Control* a, const Control* b) {
        const int32_t la = layer_of(a), lb = layer_of(b);
        if (la != lb) return la < lb;
        return b->is_greater_than(a);
    });
    return roots;
}

Control* Gui::find_in(Control* c, Vector2 local) const {
    if (!c->is_visible()) return nullptr;
    // A clipping control cuts off its children as well, so a point outside it cannot hit them.
    // Without clipping, a child that reaches beyond its parent can still be hit.
    if (c->is_clipping_contents() && !c->has_point(local)) return nullptr;
    // Children come before their parent and later siblings before earlier ones, so the last match
    // in tree order wins.
    for (int i = c->get_child_count(); i-- > 0;) {
        auto* k = dynamic_cast<Control*>(c->get_child(i));
        if (!k || !k->is_visible()) continue;
        if (Control* hit = find_in(k, k->get_transform().affine_inverse().xform(local))) return hit;
    }
    // IGNORE takes only the control itself out of the search; its children have already been tried
    // above.
    if (c->get_mouse_filter() != Control::MouseFilter::IGNORE && c->has_point(local)) return c;
    return nullptr;
}

Control* Gui::find_control_at(Vector2 screen_point) const {
    // While a pop-up is open only pop-ups are searched, so controls outside them get neither hover
    // nor new presses.
    const std::vector<Control*> roots = sorted_roots(has_open_popup());
    for (size_t i = roots.size(); i-- > 0;) {
        Control* r = roots[i];
        const Vector2 local = r->get_screen_transform().affine_inverse().xform(screen_point);
        if (Control* hit = find_in(r, local)) return hit;
    }
    return nullptr;
}

void Gui::set_hovered(Control* control) {
    if (control && control->is_inert()) control = nullptr;
    Control* old = alive(hovered_);
    if (old == control) return;
    // Stored before the exit notice: if its handler changes the hover again, the test below sees
    // another id and leaves out the outdated enter notice.
    hovered_ = id_of(control);
    if (old) old->notification(Control::NOTIFICATION_MOUSE_EXIT);
    if (control && hovered_ == id_of(control)) control->notification(Control::NOTIFICATION_MOUSE_ENTER);
}

void Gui::update_cursor() {
    Control::CursorShape shape = Control::CursorShape::ARROW;
    // The control that holds a press decides the shape, even when the pointer has left it. The
    // hook runs only when the shape changes.
    if (Control* c = alive(mouse_focus_) ? alive(mouse_focus_) : alive(hovered_))
        shape = c->get_cursor_shape(
            c->get_screen_transform().affine_inverse().xform(mouse_position_));
    if (shape == cursor_) return;
    cursor_ = shape;
    if (cursor_hook_) cursor_hook_(shape);
}

// --- routing ---

bool Gui::input(InputEvent& event) {
    // Pending sorts are done first, so that hit tests use the current rectangles and not those
    // from before the last change.
    flush_layout();
    if (auto* mb = event.as<InputEventMouseButton>()) return mouse_button(*mb);
    if (auto* mm = event.as<InputEventMouseMotion>()) return mouse_motion(*mm);
    if (auto* t = event.as<InputEventScreenTouch>())
        return touch_input(event, t->position, t->index, t->pressed, !t->pressed);
    if (auto* d = event.as<InputEventScreenDrag>())
        return touch_input(event, d->position, d->index, false, false);
    return key_input(event);
}

bool Gui::deliver(Control* target, const InputEvent& event, bool pointer, bool stop_at_stop) {
    // The chain is collected as ids up front, because a handler may free or move controls while
    // the event is on its way up.
    std::vector<ObjectId> chain;
    for (Control* c = target; c; c = c->get_parent_control())
        chain.push_back(c->get_instance_id());
    accepted_ = false;
    for (ObjectId id : chain) {
        Control* c = alive(id);
        if (!c || !c->is_inside_tree()) break;
        const Control::MouseFilter filter = c->get_mouse_filter();
        // Mouse filters concern pointer events only. A control that is inert, or ignores the
        // pointer, is passed over, but the walk goes on to its parent.
        if ((!pointer || filter != Control::MouseFilter::IGNORE) && !c->is_inert()) {
            // Each control gets its own copy, for pointer events converted to its own coordinates,
            // so the caller's event keeps its screen position.
            const std::shared_ptr<InputEvent> local =
                pointer ? event.xformed_by(c->get_screen_transform().affine_inverse())
                        : event.clone();
            c->_gui_input(*local);
            // Looked up again, since _gui_input() may have freed the control.
            if (alive(id)) c->gui_input.emit(*local);
            if (accepted_) return true;
        }
        // A STOP control uses up the event even if nobody accepted it. Callers pass false for
        // stop_at_stop to let wheel steps and drags travel on to an ancestor that wants them.
        if (pointer && stop_at_stop && filter == Control::MouseFilter::STOP) return true;
    }
    return false;
}

bool Gui::mouse_button(InputEventMouseButton& event) {
    mouse_position_ = event.position;
    const MouseButton button = event.button_index;
    const bool wheel = is_wheel(button);
    if (event.pressed) {
        hide_tooltip();
        // hide_tooltip() keeps the pending text, so without clearing the owner process() would
        // show the hint again, its delay being already over.
        tooltip_owner_ = {};
        if (!wheel && !alive(mouse_focus_) && has_open_popup()) {
            // A press outside the open pop-ups closes them (all but exclusive ones) and is used up.
            bool inside = false;
            for (Popup* p : get_open_popups())
                if (p->is_point_visible(event.position)) inside = true;
            if (!inside) {
                // By id: closing one may free another (a sub-list closing with its menu).
                std::vector<ObjectId> open;
                for (Popup* p : get_open_popups())
                    open.push_back(p->get_instance_id());
                for (size_t i = open.size(); i-- > 0;) {
                    Popup* p = alive<Popup>(open[i]);
                    if (!p) continue;
                    // Closing goes from the top down and ends at the first exclusive pop-up, so
                    // those beneath it stay open too.
                    if (p->is_exclusive()) break;
                    p->cancel_requested();
                }
                return true;
            }
        }
        // A second button pressed while one is held goes to the control that has the capture,
        // wherever the pointer is.
        Control* target = alive(mouse_focus_);
        if (!target) target = find_control_at(event.position);
        if (!target) return has_open_popup();
        if (!wheel) {
            const ObjectId target_id = target->get_instance_id();
            mouse_focus_ = target_id;
            mouse_focus_mask_ |= mouse_button_mask(button);
            if (target->get_focus_mode() != Control::FocusMode::NONE) {
                target->grab_focus();
                // Must follow grab_focus(), because set_focus() turns the frame on.
                focus_visible_ = false;
                if (Control* f = alive(focus_)) f->queue_redraw();
                // A focus handler may have freed the control (the press is used up then).
                if (!alive(target_id)) return true;
            }
        }
        // A wheel step may pass STOP controls, so a list under a button can still scroll.
        return deliver(target, event, true, !wheel) || has_open_popup();
    }
    // A release belongs to the control that had the press; one whose press went to the game
    // goes back to the game.
    Control* target = alive(mouse_focus_);
    const bool captured = target != nullptr;
    if (!target && wheel) target = find_control_at(event.position);
    if (captured && !wheel) {
        // The capture ends with the last button: with left and right held, releasing left leaves
        // the right one's bit and the control stays the holder. This happens before delivery,
        // while target still names the receiver.
        mouse_focus_mask_ &= ~mouse_button_mask(button);
        if (mouse_focus_mask_ == 0) mouse_focus_ = {};
    }
    bool used = target ? deliver(target, event, true, !wheel) : false;
    // The hover was pinned to the holder during the press, so it is worked out afresh once nothing
    // is held.
    if (!alive(mouse_focus_)) {
        set_hovered(find_control_at(event.position));
        update_cursor();
    }
    return used || has_open_popup();
}

bool Gui::mouse_motion(InputEventMouseMotion& event) {
    mouse_position_ = event.position;
    Control* over = find_control_at(event.position);
    Control* held = alive(mouse_focus_);
    // During a drag the holder counts as hovered even with the pointer elsewhere, and no other
    // control lights up or shows a tooltip.
    set_hovered(held ? held : over);
    update_cursor();
    update_tooltip(held ? nullptr : over, event.position);
    Control* target = held ? held : over;
    if (!target) return has_open_popup();
    return deliver(target, event, true, true) || has_open_popup();
}

bool Gui::touch_input(InputEvent& event, Vector2 position, int index, bool press, bool release) {
    Control* target = nullptr;
    if (press) {
        target = find_control_at(position);
        // Stored even when nothing was hit: the empty entry marks a finger that began outside the
        // UI, so its later drags are not tested against controls.
        touch_focus_[index] = id_of(target);
        if (!target) {
            touch_stopped_[index] = has_open_popup();
            return touch_stopped_[index];
        }
        touch_stopped_[index] = deliver(target, event, true, true) || has_open_popup();
        return touch_stopped_[index];
    }
    auto it = touch_focus_.find(index);
    if (it != touch_focus_.end()) target = alive(it->second);
    // Only a finger whose press was never recorded is looked up by position.
    if (!target && it == touch_focus_.end()) target = find_control_at(position);
    // Read before the release erases it. If the UI used the press, the finger's later events count
    // as used too, so the game does not get a release without its press.
    const bool began_on_ui = touch_stopped_.count(index) ? touch_stopped_[index] : false;
    if (release) {
        touch_focus_.erase(index);
        touch_stopped_.erase(index);
    }
    // Drags and releases go past STOP controls, so an ancestor can take over a gesture that began
    // on a child.
    const bool used = target ? deliver(target, event, true, false) : false;
    return used || began_on_ui || has_open_popup();
}

bool Gui::key_input(InputEvent& event) {
    // An open pop-up is closed before anything else sees the cancel.
    if (event.is_action_pressed("ui_cancel")) {
        if (Popup* top = get_top_popup()) {
            top->cancel_requested();
            return true;
        }
    }
    Control* target = alive(focus_);
    // A control that was hidden or became inert while focused gives up the focus before it can
    // receive the key.
    if (target && (!target->is_visible_in_tree() || target->is_inert())) {
        set_focus(nullptr);
        target = nullptr;
    }
    // Keys go to the top pop-up unless the focus is already inside one of the open pop-ups.
    if (Popup* top = get_top_popup(); top && (!target || !is_in_popup(target))) target = top;
    // The focused control comes before focus movement, so one that accepts the arrow keys or Tab
    // keeps them for itself.
    if (target && deliver(target, event, false, false)) return true;
    if (move_focus(event)) return true;
    // Keys stay with an open pop-up.
    return has_open_popup() && !event.as<InputEventAction>() && event.as<InputEventKey>() != nullptr;
}

bool Gui::move_focus(InputEvent& event) {
    Control* from = alive(focus_);
    if (from && !from->is_visible_in_tree()) from = nullptr;
    auto go = [&](Control* to) {
        // Without a destination the answer is false, and the event is not counted as a focus move.
        if (!to) return false;
        to->grab_focus();
        return true;
    };
    // Shift+Tab also matches a plain Tab binding: ask for the previous one first.
    const bool prev = event.is_action_pressed("ui_focus_prev", true, true);
    const bool next = !prev && event.is_action_pressed("ui_focus_next", true);
    if (prev || next) {
        if (from) return go(prev ? from->find_prev_valid_focus() : from->find_next_valid_focus());
        // Nobody has the focus yet: the first (or last) focusable control of the top screen.
        std::vector<Control*> roots = sorted_roots(has_open_popup());
        for (size_t i = roots.size(); i-- > 0;) {
            Control* r = roots[i];
            if (r->can_take_keyboard_focus()) return go(r);
            if (Control* c = prev ? r->find_prev_valid_focus() : r->find_next_valid_focus()) return go(c);
        }
        return false;
    }
    // Arrows need a control to start from; only the next and previous actions can begin with no
    // focus.
    if (!from) return false;
    static constexpr std::pair<const char*, Side> ARROWS[] = {
        {"ui_up", SIDE_TOP}, {"ui_down", SIDE_BOTTOM}, {"ui_left", SIDE_LEFT}, {"ui_right", SIDE_RIGHT}};
    for (const auto& [action, side] : ARROWS)
        if (event.is_action_pressed(action, true)) return go(from->find_valid_focus_neighbor(side));
    return false;
}

// --- pop-ups ---

Popup* Gui::get_top_popup() const {
    // An entry can be in the list while an ancestor is hidden, so visibility is tested as well.
    for (size_t i = popups_.size(); i-- > 0;)
        if (Popup* p = alive<Popup>(popups_[i]); p && p->is_visible_in_tree()) return p;
    return nullptr;
}

std::vector<Popup*> Gui::get_open_popups() const {
    std::vector<Popup*> out;
    for (ObjectId id : popups_)
        if (Popup* p = alive<Popup>(id); p && p->is_visible_in_tree()) out.push_back(p);
    return out;
}

void Gui::close_all_popups() {
    std::vector<ObjectId> open;
    for (Popup* p : get_open_popups())
        open.push_back(p->get_instance_id());
    // Top first, by id, as closing one may free another. Unlike a press outside, this hides
    // exclusive pop-ups too.
    for (size_t i = open.size(); i-- > 0;)
        if (Popup* p = alive<Popup>(open[i])) p->hide();
}

void Gui::popup_opened(Popup* popup) {
    // Removed before it is added, so opening an open pop-up again moves it to the top and leaves
    // no duplicate.
    std::erase(popups_, popup->get_instance_id());
    popups_.push_back(popup->get_instance_id());
    hide_tooltip();
    // The pointer now belongs to the pop-up: whatever was pressed or hovered below lets go.
    set_hovered(nullptr);
    // A press held inside an open pop-up is kept, for instance when it opens a sub-list. Any other
    // capture is dropped without the canceled release that cancel_mouse_focus() sends.
    if (Control* held = alive(mouse_focus_); held && !is_in_popup(held)) {
        mouse_focus_ = {};
        mouse_focus_mask_ = 0;
    }
}

void Gui::popup_closed(Popup* popup) {
    std::erase(popups_, popup->get_instance_id());
    Control* focus = alive(focus_);
    // The focus goes back only if it was inside the closing pop-up or nobody had it; a focus that
    // has moved elsewhere is left alone.
    if (!focus || focus == popup || popup->is_ancestor_of(focus)) {
        if (Control* back = alive(popup->previous_focus_); back && back->is_visible_in_tree())
            back->grab_focus();
        else if (focus)
            set_focus(nullptr);
    }
    if (Control* held = alive(mouse_focus_); held && (held == popup || popup->is_ancestor_of(held))) {
        mouse_focus_ = {};
        mouse_focus_mask_ = 0;
    }
}

// --- tooltip ---

void Gui::set_tooltip_delay(double seconds) {
    // Negative values, NaN and delays of a million seconds or more are ignored, and the old delay
    // stays.
    if (seconds >= 0.0 && seconds < 1e6) tooltip_delay_ = seconds;
}

Control* Gui::get_tooltip_owner() const {
    // The owner is already set while a hint waits for its delay, so the shown text decides whether
    // there is one.
    return tooltip_shown_.empty() ? nullptr : alive(tooltip_owner_);
}

Control* Gui::get_tooltip_panel() const {
    return alive(tooltip_panel_);
}

void Gui::update_tooltip(Control* over, Vector2 screen_point) {
    std::string text;
    if (over)
        text =
            over->get_tooltip(over->get_screen_transform().affine_inverse().xform(screen_point));
    if (text.empty()) {
        hide_tooltip();
        tooltip_owner_ = {};
        tooltip_pending_.clear();
        return;
    }
    tooltip_at_ = screen_point;
    // Moving within the same control and text does not restart the delay, but the point above is
    // still updated, so the hint opens at the latest pointer position.
    if (id_of(over) == tooltip_owner_ && text == tooltip_pending_) return;
    hide_tooltip();
    tooltip_owner_ = id_of(over);
    tooltip_pending_ = std::move(text);
    tooltip_since_ = tree_.get_clock_seconds();
}

void Gui::hide_tooltip() {
    // Clears only what is shown; the owner and the pending text are left to the callers.
    tooltip_shown_.clear();
    if (Control* panel = alive(tooltip_panel_)) panel->hide();
}

void Gui::process() {
    if (!tooltip_shown_.empty()) {
        // A hint that changes while it shows (a switch that now does the opposite) follows at once;
        // one that went away, or whose control was hidden, closes.
        Control* owner = alive(tooltip_owner_);
        std::string now;
        if (owner && owner->is_visible_in_tree())
            now = owner->get_tooltip(
                owner->get_screen_transform().affine_inverse().xform(tooltip_at_));
        if (now.empty()) {
            hide_tooltip();
            tooltip_owner_ = {};
            tooltip_pending_.clear();
        } else if (now != tooltip_shown_) {
            tooltip_pending_ = std::move(now);
            show_tooltip();
        }
    }
    if (!tooltip_pending_.empty() && tooltip_shown_.empty() && alive(tooltip_owner_) &&
        tree_.get_clock_seconds() - tooltip_since_ >= tooltip_delay_)
        show_tooltip();
    if (!sort_queue_.empty()) flush_layout();
}

void Gui::show_tooltip() {
    Control* owner = alive(tooltip_owner_);
    if (!owner || !owner->is_visible_in_tree()) return;
    auto* layer = alive<CanvasLayer>(tooltip_layer_);
    // Layer and panel are made on first need and found by id afterwards, so they are built anew if
    // something has freed them.
    if (!layer) {
        auto l = std::make_unique<CanvasLayer>("Tooltips");
        l->set_layer(TOOLTIP_LAYER);
        layer = tree_.get_root()->add_child(std::move(l));
        tooltip_layer_ = layer->get_instance_id();
    }
    auto* panel = alive<PanelContainer>(tooltip_panel_);
    if (!panel) {
        auto p = std::make_unique<PanelContainer>("Tooltip");
        p->set_theme_type_variation("TooltipPanel");
        // If the panel or its label could be hit, the hint might cover its own owner in hit tests
        // and end the hover that opened it.
        p->set_mouse_filter(Control::MouseFilter::IGNORE);
        auto* label = p->add_child(std::make_unique<Label>());
        label->set_theme_type_variation("TooltipLabel");
        label->set_mouse_filter(Control::MouseFilter::IGNORE);
        panel = layer->add_child(std::move(p));
        tooltip_panel_ = panel->get_instance_id();
    }
    auto* label = dynamic_cast<Label*>(panel->get_child(0));
    if (label) label->set_text(tooltip_pending_);
    panel->show();
    // The order counts: the new text has to be laid out before reset_size() and the size read
    // below, or the position would be worked out from the previous hint's size.
    flush_layout();
    panel->reset_size();
    // Below and right of the pointer, kept inside the view.
    Vector2 at = tooltip_at_ + Vector2{12.0f, 20.0f};
    const Rect2 view = panel->get_viewport_rect();
    const Vector2 size = panel->get_size();
    if (view.has_area()) {
        // In a view 800 wide, a hint of 100 at x = 792 would end at 892, so it moves to 700. At
        // the bottom it goes above the pointer instead: with the pointer at 590 and a height of
        // 24, y becomes 562.
        if (at.x + size.x > view.end().x) at.x = std::max(view.position.x, view.end().x - size.x);
        if (at.y + size.y > view.end().y) at.y = std::max(view.position.y, tooltip_at_.y - size.y - 4.0f);
    }
    panel->set_position(at.floor());
    tooltip_shown_ = tooltip_pending_;
}

// --- layout ---

void Gui::queue_sort(Container* container) {
    const ObjectId id = container->get_instance_id();
    // A container waits at most once, however many changes ask for it.
    if (std::find(sort_queue_.begin(), sort_queue_.end(), id) == sort_queue_.end()) sort_queue_.push_back(id);
    // One deferred call serves all requests made before it runs. During a flush none is needed,
    // because the running loop picks up new entries in its next round.
    if (!sort_scheduled_ && !flushing_) {
        sort_scheduled_ = true;
        std::weak_ptr<Gui> weak = weak_from_this();
        tree_.call_deferred([weak] {
            if (auto g = weak.lock()) {
                g->sort_scheduled_ = false;
                g->flush_layout();
            }
        });
    }
}

void Gui::flush_layout() {
    // A sort that leads back here returns at once; the outer call goes on with the queue.
    if (flushing_) return;
    flushing_ = true;
    // Sorting a container resizes its children, which may queue them (or, through minimum sizes,
    // their parents) again; a layout that never settles is cut off.
    for (int round = 0; round < 64 && !sort_queue_.empty(); ++round) {
        std::vector<Container*> batch;
        for (ObjectId id : sort_queue_)
            if (auto* c = alive<Container>(id); c && c->is_inside_tree()) batch.push_back(c);
        // Emptied before sorting starts, so that requests made by this batch are kept for the next
        // round.
        sort_queue_.clear();
        // Parents first: placing a parent resizes its children before they place theirs.
        auto depth = [](const Node* n) {
            int d = 0;
            for (; n; n = n->get_parent())
                ++d;
            return d;
        };
        std::stable_sort(batch.begin(), batch.end(),
                         [&](const Container* a, const Container* b) { return depth(a) < depth(b); });
        // Kept as ids because one sort may free or remove another container of the same batch.
        std::vector<ObjectId> ids;
        for (Container* c : batch)
            ids.push_back(c->get_instance_id());
        for (ObjectId id : ids)
            if (auto* c = alive<Container>(id); c && c->is_inside_tree()) c->sort_now();
    }
    // Drops whatever is left after 64 rounds, so a layout that keeps changing does not carry over
    // into the next flush.
    sort_queue_.clear();
    flushing_ = false;
}

}  // namespace qrv
