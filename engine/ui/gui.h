#pragma once
// The UI state of one scene tree and its input stage: which control has the keyboard focus, which
// one the pointer is over and which one holds the pressed mouse buttons, the stack of open pop-ups,
// the tooltip, and the containers waiting to place their children. Made on first use by Gui::of,
// which installs it as the tree's UI input handler: the tree owns it, and it lives as long as that
// handler.
//
// Routing (positions arrive in the view's logical pixels):
// - "ui_cancel" closes the topmost open pop-up before any control sees it;
// - mouse presses go to the topmost control under the pointer (pop-ups only while one is open; a
//   press outside a pop-up closes it and is used up); motion and releases go to the control that
//   holds the pressed buttons; each event then climbs the parents while no control accepts it,
//   stopping at a control whose filter is STOP (wheel events climb past STOP controls);
// - touches go the same way (drags and lifts climb past STOP), so a finger on a control is taken
//   away from the game below;
// - keys go to the focused control and climb its parents; unused Tab / Shift+Tab and arrows move
//   the focus;
// - whatever no control used, and that did not land on a STOP control, goes on to the unhandled
//   stages.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/vector2.h"
#include "engine/ui/control.h"
#include "engine/ui/theme.h"

namespace qrv {

class CanvasLayer;
class Container;
class InputEvent;
class InputEventMouseButton;
class InputEventMouseMotion;
class Label;
class PanelContainer;
class Popup;
class SceneTree;

class Gui : public std::enable_shared_from_this<Gui> {
  public:
    static constexpr double DEFAULT_TOOLTIP_DELAY = 0.5;
    // Canvas layer of the tooltip, above every screen and pop-up.
    static constexpr int32_t TOOLTIP_LAYER = 1024;

    // The tree's UI state, made and installed on first use (null for a null tree). A tree whose
    // input map has no actions at all gets the default bindings, so the UI actions exist.
    static Gui* of(SceneTree* tree);
    // Without making one.
    static Gui* find(const SceneTree* tree);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    SceneTree& get_tree() const { return tree_; }

    // The UI stage of the tree's input; true when the event was used.
    bool input(InputEvent& event);

    // --- focus ---
    Control* get_focus_owner() const;
    // Moves the keyboard focus (null: nobody); controls call this through grab_focus.
    void set_focus(Control* control);
    Signal<Control*> focus_changed;
    // Whether the focus frame shows: after keyboard navigation or a grab from code, not after a
    // pointer press gave the focus.
    bool is_focus_visible() const { return focus_visible_; }

    // --- pointer ---
    Control* get_hovered_control() const;
    Control* get_mouse_focus() const;
    // The control holding the mouse buttons gets a cancelled release (a button lets go without
    // firing) and stops receiving the pointer: a scroll area that starts a drag takes it over.
    void cancel_mouse_focus();
    // The topmost control under a point of the view that takes the mouse (pop-ups only while one
    // is open), or null.
    Control* find_control_at(Vector2 screen_point) const;
    Control::CursorShape get_cursor_shape() const { return cursor_; }
    // Called whenever the shape under the pointer changes (the window sets the system cursor).
    void set_cursor_shape_hook(std::function<void(Control::CursorShape)> hook) {
        cursor_hook_ = std::move(hook);
    }
    Vector2 get_last_mouse_position() const { return mouse_position_; }

    // --- pop-ups ---
    Popup* get_top_popup() const;
    bool has_open_popup() const { return get_top_popup() != nullptr; }
    std::vector<Popup*> get_open_popups() const;
    void close_all_popups();

    // --- tooltip ---
    void set_tooltip_delay(double seconds);
    double get_tooltip_delay() const { return tooltip_delay_; }
    // The tooltip shown now ("" when none) and the control it belongs to.
    const std::string& get_tooltip_text() const { return tooltip_shown_; }
    Control* get_tooltip_owner() const;
    // The panel showing it (null when none is shown).
    Control* get_tooltip_panel() const;

    // --- layout ---
    // Containers ask to place their children; they do so at the end of the frame, before any
    // event is routed, or when flush_layout is called.
    void queue_sort(Container* container);
    // Places every waiting container (parents first) until nothing waits.
    void flush_layout();
    bool is_layout_pending() const { return !sort_queue_.empty(); }

    // --- theme ---
    // The theme every control falls back to; null goes back to the one the tree started with: the
    // game's look (a UiLook service of the tree's Game) or, without one, FlatTheme::NEUTRAL.
    void set_theme(ThemeRef theme);
    const ThemeRef& get_theme() const { return theme_; }
    // True the first time this tree meets a control asking for `item` that no theme holds, so the
    // warning about it is logged once.
    bool first_missing_theme_item(const std::string& item) { return missing_theme_items_.insert(item).second; }

    // --- called by controls ---
    void control_entered(Control* control);
    void control_exited(Control* control);
    void control_hidden(Control* control);
    void accept_event() { accepted_ = true; }
    bool is_event_accepted() const { return accepted_; }
    void popup_opened(Popup* popup);
    void popup_closed(Popup* popup);

  private:
    explicit Gui(SceneTree& tree);
    struct Handler;

    bool key_input(InputEvent& event);
    bool mouse_button(InputEventMouseButton& event);
    bool mouse_motion(InputEventMouseMotion& event);
    bool touch_input(InputEvent& event, Vector2 position, int index, bool press, bool release);
    // Hands the event to `target` and up its parents; true when some control accepted it or the
    // climb ended at a STOP control (when `stop_at_stop`).
    bool deliver(Control* target, const InputEvent& event, bool pointer, bool stop_at_stop);
    std::vector<Control*> sorted_roots(bool popups_only) const;
    Control* find_in(Control* control, Vector2 local) const;
    void set_hovered(Control* control);
    void update_cursor();
    void update_tooltip(Control* over, Vector2 screen_point);
    void hide_tooltip();
    void show_tooltip();
    void process();
    bool move_focus(InputEvent& event);
    bool is_in_popup(const Control* control) const;

    SceneTree& tree_;
    ThemeRef starting_theme_;  // this tree's own copy
    ThemeRef theme_;
    std::set<std::string> missing_theme_items_;
    std::vector<ObjectId> roots_;
    ObjectId focus_;
    ObjectId hovered_;
    ObjectId mouse_focus_;
    uint32_t mouse_focus_mask_ = 0;
    Vector2 mouse_position_;
    std::map<int, ObjectId> touch_focus_;
    std::map<int, bool> touch_stopped_;
    std::vector<ObjectId> popups_;
    std::vector<ObjectId> sort_queue_;
    bool sort_scheduled_ = false;
    bool flushing_ = false;
    bool accepted_ = false;
    bool focus_visible_ = true;
    Control::CursorShape cursor_ = Control::CursorShape::ARROW;
    std::function<void(Control::CursorShape)> cursor_hook_;

    double tooltip_delay_ = DEFAULT_TOOLTIP_DELAY;
    ObjectId tooltip_owner_;
    std::string tooltip_pending_;
    double tooltip_since_ = 0.0;
    Vector2 tooltip_at_;
    std::string tooltip_shown_;
    ObjectId tooltip_layer_;
    ObjectId tooltip_panel_;
    Connection idle_connection_;
};

}  // namespace qrv
