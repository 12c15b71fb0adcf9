/*
 * Turns touches on the battle view into game input: a movement stick, aiming and firing on the
 * field, a throw button, an auto fire switch, a two-finger zoom, and menu presses replayed as
 * mouse events. _input converts a touch to this layer's view coordinates; touch_down then decides
 * the finger's role by a fixed order of tests, and touch_drag and touch_up route later events by
 * the finger index stored for that role, where -1 means unused. _process does what depends on
 * time, namely zooming and hold-to-fire, and redraws the HUD. The aim point is kept in view
 * coordinates and published as metadata on the viewport, while assist_point separately looks for a
 * target for automatic aim. Losing focus or resizing goes through release_actions, so that no
 * action stays held by a finger whose lift never arrives.
 */
#include "game/shell/screens/mobile_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/physics/collision_object2d.h"
#include "engine/render/font.h"
#include "engine/render/node2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/base_button.h"
#include "engine/ui/control.h"
#include "engine/ui/menu_button.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "game/combat/battle_targets.h"
#include "game/combat/depot_camera.h"
#include "game/combat/hit_receiver.h"
#include "game/shell/coop.h"
#include "game/combat/touch_fighter.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/shell/screens/touch_gui.h"
#include "game/shell/project_theme.h"

namespace qrv::shell {

namespace {

// Stored as metadata on the tree's root, so the setting outlives a single controls layer and is
// shared by the layers of that tree.
constexpr const char* AUTO_FIRE_KEY = "qrv_auto_fire_enabled";
constexpr const char* SLIDER_GROUP = "mobile_touch_slider";
// Buttons in this group are pressed by a direct call when the finger lifts, not through synthetic
// mouse events.
constexpr const char* DIRECT_GROUP = "mobile_direct_button";
// Controls in this group swallow a touch that lands on them, so it neither aims nor fires at the
// field behind.
constexpr const char* BARRIER_GROUP = "mobile_ui_barrier";
constexpr float PI = 3.14159265358979f;
// The three throw distances are in world units: aim_default_throw adds them to world positions
// before the canvas transform.
constexpr float DEFAULT_THROW_REACH = 150.0f;
constexpr float DEFAULT_THROW_NEAR = 62.0f;
constexpr float DEFAULT_THROW_DROP = 34.0f;

using combat::BattleTargets;
using combat::DepotCamera;
using combat::HitReceiver;
using combat::TouchFighter;

bool downed(Node* actor) {
    HitReceiver* receiver = actor ? HitReceiver::of(actor) : nullptr;
    return receiver && receiver->is_downed();
}

// Returns -1 when the actor is null or has no hit receiver.
int team_of(Node* actor) {
    HitReceiver* receiver = actor ? HitReceiver::of(actor) : nullptr;
    return receiver ? receiver->get_team() : -1;
}

// A canvas item counts as shown when its parents are visible too, a canvas layer by its own flag,
// and another kind of node by merely existing. Null gives false.
bool shown(const Node* node) {
    if (!node) return false;
    if (const auto* item = dynamic_cast<const CanvasItem*>(node)) return item->is_visible_in_tree();
    if (const auto* layer = dynamic_cast<const CanvasLayer*>(node)) return layer->is_visible();
    return true;
}

// The surface the layer draws its controls on: the whole screen, letting the pointer through.
class Hud : public Control {
  public:
    // The owner is held by reference, so this control must not outlive it; it is made as a child
    // of the controls in _ready.
    explicit Hud(const MobileControls& owner) : owner_(owner) {
        set_name("Hud");
        set_mouse_filter(MouseFilter::IGNORE);
    }

  protected:
    void _draw() override { owner_.draw_hud(*this); }

  private:
    const MobileControls& owner_;
};

}  // namespace

MobileControls::MobileControls() {
    set_name("MobileControls");
}

MobileControls::~MobileControls() = default;

// ---- class-level -----------------------------------------------------------------------------

MobileControls* MobileControls::of(const Viewport* view) {
    if (!view || !view->has_meta(CONTROLS_KEY)) return nullptr;
    return dynamic_cast<MobileControls*>(combat::TouchAim::of(view));
}

// Defaults to on, both when the setting was never stored and when the node is outside a tree.
bool MobileControls::auto_fire_enabled(const Node& any) {
    const SceneTree* tree = any.get_tree();
    const Node* root = tree ? tree->get_root() : nullptr;
    return root ? root->get_meta(AUTO_FIRE_KEY, true).as_bool(true) : true;
}

void MobileControls::set_auto_fire_enabled(Node& any, bool on) {
    SceneTree* tree = any.get_tree();
    if (Node* root = tree ? tree->get_root() : nullptr) root->set_meta(AUTO_FIRE_KEY, on);
}

// Returns the world point to aim at automatically, or nothing. Permission is tested on each call,
// but the search for a target runs at intervals and its result, even an empty one, is reused until
// the next scan.
std::optional<Vector2> MobileControls::assist_point(Node2D& actor) {
    const Viewport* view = actor.get_viewport();
    if (!view || !auto_fire_enabled(actor) || !can_auto_fire(actor)) return std::nullopt;
    int64_t now = this->now();
    if (now >= next_auto_scan_) {
        // A negative grow shrinks the rectangle, so targets right at the screen edge are left out;
        // the inverse canvas transform then carries it into world coordinates for the search.
        Rect2 inset = view->get_visible_rect().grow(-AUTO_SCREEN_INSET);
        Rect2 area = view->get_canvas_transform().affine_inverse().xform(inset);
        const combat::TouchFighter* fighter = combat::TouchFighter::of(&actor);
        float reach = fighter && fighter->sidearm_in_hand() ? sidearm_auto_reach : AUTO_REACH;
        Node2D* target = BattleTargets::closest(actor, reach, team_of(&actor), area);
        // The target is kept as an id because it can be freed between scans; a dead id resolves to
        // null below.
        auto_target_ = target ? target->get_instance_id() : ObjectId();
        next_auto_scan_ = now + AUTO_SCAN_MILLISECONDS;
    }
    auto* target = ObjectDB::get_as<Node2D>(auto_target_);
    if (!target || !target->is_inside_tree()) return std::nullopt;
    // Checked on each call, not just when scanning: a target whose AimTarget area has left its
    // collision layers stops being aimed at right away.
    auto* area = dynamic_cast<CollisionObject2D*>(target->get_node_or_null("AimTarget"));
    if (!area || area->get_collision_layer() == 0) return std::nullopt;
    return BattleTargets::aim_point(*target);
}

// Manual input wins over automatic fire: a finger on the field, the throw button, the menu or the
// auto switch blocks it, while the movement finger does not. It is also blocked while the camera
// follows someone other than this actor.
bool MobileControls::can_auto_fire(const Node2D& actor) const {
    if (placement_mode || !app_active_) return false;
    auto* self = const_cast<Node2D*>(&actor);
    if (downed(self)) return false;
    if (DepotCamera* camera = battle_camera(); camera && camera->get_runner() && camera->get_runner() != &actor)
        return false;
    if (!battlefield_fire_available()) return false;
    if (!world_touches_.empty() || throw_touch_ >= 0 || menu_touch_ >= 0 || auto_touch_ >= 0) return false;
    const TouchFighter* fighter = TouchFighter::of(self);
    // An actor without a TouchFighter may still auto fire; one that has it must not be holding a
    // throw.
    return !fighter || !fighter->throw_in_hand();
}

// ---- life --------------------------------------------------------------------------------------

void MobileControls::_ready() {
    Viewport* v = get_viewport();
    view_ = v ? v->get_instance_id() : ObjectId();
    enabled_ = force_enabled || PlatformButtons::wants_touch(*this);
    set_process(enabled_);
    set_process_input(enabled_);
    const bool web = PlatformButtons::device_of(get_tree() ? get_tree()->game() : nullptr).os == OsKind::WEB;
    if (enabled_ || web) {
        auto toolbar = std::make_unique<PlatformButtons>();
        toolbar->menu_action = [this] {
            // With fields_back set, the menu button sends Escape; otherwise it asks Coop, if there
            // is one, to leave the battle.
            if (fields_back) {
                send_key(int(Key::ESCAPE));
            } else if (Coop* coop = Coop::of(this)) {
                coop->leave_battle();
            }
        };
        toolbar->suppress_fire = [this] { suppress_fighter_fire(); };
        toolbar_ = add_child(std::move(toolbar))->get_instance_id();
    }
    if (!enabled_) return;
    set_layer(LAYER);
    if (Input* input = Input::of(get_tree())) {
        // This layer sends its own mouse events for menu fingers, so the engine's emulation must
        // be off or one touch would arrive as two presses. The earlier setting is remembered and
        // put back in _exit_tree.
        touch_to_mouse_before_ = input->is_emulating_mouse_from_touch();
        input->set_emulate_mouse_from_touch(false);
    }
    // Publishes the layer on its viewport; of() checks this key before looking it up.
    if (v) v->set_meta(CONTROLS_KEY, int64_t(get_instance_id().id));
    if (Node* root = battle_root()) {
        if (Node* radio = root->get_node_or_null("Opening/Overlay/Radio")) radio_ = radio->get_instance_id();
        if (Node* overlay = root->get_node_or_null("DeathScreen")) overlay_ = overlay->get_instance_id();
    }
    auto* hud = make_child<Hud>(*this);
    hud->set_anchors_preset(Control::PRESET_FULL_RECT);
    hud_ = hud->get_instance_id();
    if (v)
        size_changed_ = v->size_changed.connect(this, [this] {
            // Fingers are let go before the controls move, since a finger's old position no longer
            // matches the new layout.
            release_actions();
            layout_controls();
        });
    layout_controls();
    Rect2 s = screen();
    // A starting aim right of centre, so there is a valid point before the first touch. On a 1280
    // by 720 view it is (896, 345.6).
    set_aim({s.size.x * 0.7f, s.size.y * 0.48f});
    if (SceneTree* tree = get_tree())
        node_added_ = tree->node_added.connect(this, [this](Node* node) {
            // Controls added later need the same touch preparation. The request is deferred and
            // merged, so adding a whole screen of them leads to one pass.
            if (dynamic_cast<Control*>(node) && node->get_viewport() == view()) schedule_prepare_gui();
        });
    schedule_prepare_gui();
}

// Undoes the registrations of _ready. The stick and fire are released first, because their pressed
// state lives in Input and would remain after this node is gone.
void MobileControls::_exit_tree() {
    if (!enabled_) return;
    if (SceneTree* tree = get_tree()) tree->node_added.disconnect(node_added_);
    set_stick({});
    stop_touch_fire();
    if (Input* input = Input::of(get_tree())) input->set_emulate_mouse_from_touch(touch_to_mouse_before_);
    if (Viewport* v = view()) {
        v->size_changed.disconnect(size_changed_);
        v->remove_meta(CONTROLS_KEY);
        v->remove_meta(AIM_KEY);
    }
}

void MobileControls::_notification(int what) {
    if (!enabled_) return;
    switch (what) {
        case NOTIFICATION_APPLICATION_FOCUS_OUT:
        case NOTIFICATION_WM_WINDOW_FOCUS_OUT:
        case NOTIFICATION_APPLICATION_PAUSED:
            // While inactive, can_auto_fire refuses, and held fingers are dropped because their
            // release may go to another window or never come.
            app_active_ = false;
            release_actions();
            break;
        case NOTIFICATION_APPLICATION_FOCUS_IN:
        case NOTIFICATION_WM_WINDOW_FOCUS_IN:
        case NOTIFICATION_APPLICATION_RESUMED:
            app_active_ = true;
            layout_controls();
            break;
        default:
            break;
    }
}

void MobileControls::_process(double) {
    // Zoom is applied once a frame from the latest finger positions, so several drag events within
    // a frame become a single step.
    apply_pinch();
    update_touch_fire();
    if (Control* hud = get_hud()) hud->queue_redraw();
}

Vector2 MobileControls::screen_point(Vector2 root_point) const {
    // Events arrive in the root view's logical pixels; this layer's view may be an offscreen one
    // shown somewhere in the window.
    const Viewport* v = view();
    const SceneTree* tree = get_tree();
    const Viewport* root = tree ? tree->get_root()->as_viewport() : nullptr;
    if (!v || !root || v == root) return root_point;
    // Goes from the root's logical pixels to window pixels, then back through this view's own
    // screen transform into its coordinates.
    return v->get_screen_transform().affine_inverse().xform(root->get_final_transform().xform(root_point));
}

void MobileControls::_input(InputEvent& event) {
    if (!enabled_) return;
    if (auto* touch = event.as<InputEventScreenTouch>()) {
        // A cancelled touch is treated as a lift even if it is flagged as pressed.
        if (touch->pressed && !touch->canceled)
            touch_down(touch->index, screen_point(touch->position));
        else
            touch_up(touch->index, screen_point(touch->position), touch->canceled);
    } else if (auto* drag = event.as<InputEventScreenDrag>()) {
        touch_drag(drag->index, screen_point(drag->position));
    } else {
        return;
    }
    // Touches and drags are consumed even when touch_down finds no role for the finger; other
    // events pass through untouched.
    if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
}

// ---- surroundings ----------------------------------------------------------------------------

Viewport* MobileControls::view() const {
    return ObjectDB::get_as<Viewport>(view_);
}

Rect2 MobileControls::screen() const {
    const Viewport* v = view();
    return v ? v->get_visible_rect() : Rect2{};
}

Node* MobileControls::battle_root() const {
    return get_parent();
}

// The local_fighter callback is used unless fields_back is set; then, or without a callback, the
// node named Runner under the battle root is taken. May return null.
Node2D* MobileControls::fighter() const {
    if (local_fighter && !fields_back) return local_fighter();
    Node* root = battle_root();
    return root ? dynamic_cast<Node2D*>(root->get_node_or_null("Runner")) : nullptr;
}

DepotCamera* MobileControls::battle_camera() const {
    const Viewport* v = view();
    return v ? dynamic_cast<DepotCamera*>(v->get_camera_2d()) : nullptr;
}

bool MobileControls::overlay_showing() const {
    return shown(ObjectDB::get_as<Node>(overlay_));
}

// With no camera, no followed runner or no TouchFighter on it, the answer depends on show_weapons
// alone.
bool MobileControls::weapon_controls_available() const {
    if (!show_weapons) return false;
    DepotCamera* camera = battle_camera();
    Node2D* followed = camera ? camera->get_runner() : nullptr;
    const TouchFighter* fighter = TouchFighter::of(followed);
    return !fighter || fighter->weapons_ready();
}

// touch_fire_only skips the weapon check, but a visible death screen or a cinematic camera still
// forbids firing.
bool MobileControls::battlefield_fire_available() const {
    if (!touch_fire_only && !weapon_controls_available()) return false;
    if (overlay_showing()) return false;
    DepotCamera* camera = battle_camera();
    return !camera || !camera->is_cinematic();
}

// A reserved button is laid out and drawn dimmed even when throwing is disabled, so the auto
// switch keeps its place when throwing becomes available.
bool MobileControls::throw_button_shown() const {
    return throw_enabled || reserve_throw_button;
}

int64_t MobileControls::now() const {
    const SceneTree* tree = get_tree();
    return tree ? int64_t(std::min<uint64_t>(tree->get_ticks_msec(), uint64_t(INT64_MAX))) : 0;
}

Control* MobileControls::get_hud() const {
    return ObjectDB::get_as<Control>(hud_);
}

PlatformButtons* MobileControls::get_toolbar() const {
    return ObjectDB::get_as<PlatformButtons>(toolbar_);
}

template <class T>
std::vector<T*> MobileControls::view_nodes_of() const {
    std::vector<T*> found;
    const Viewport* v = view();
    if (!v) return found;
    std::vector<Node*> stack{const_cast<Viewport*>(v)};
    // Depth first in tree order, not into nested views.
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        // Nested viewports have coordinates of their own, so their contents cannot be compared
        // with this view's touch points.
        if (node != v && node->as_viewport()) continue;
        if (T* t = dynamic_cast<T*>(node)) found.push_back(t);
        std::vector<Node*> children = node->get_children();
        // Children are pushed in reverse so that the first child is popped first. For children A
        // and B the result is A, A's descendants, then B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return found;
}

// Scans the view's option and menu buttons for an open list; touch_down asks this first, because
// an open list takes the touch ahead of whatever lies beneath.
bool MobileControls::popup_open() const {
    for (auto* option : view_nodes_of<OptionButton>())
        if (option->get_popup() && option->get_popup()->is_visible_in_tree()) return true;
    for (auto* menu : view_nodes_of<MenuButton>())
        if (menu->get_popup() && menu->get_popup()->is_visible_in_tree()) return true;
    return false;
}

BaseButton* MobileControls::button_at(Vector2 at) const {
    auto buttons = view_nodes_of<BaseButton>();
    // Searched from the end because later nodes in tree order normally draw over earlier ones, so
    // the topmost match wins.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        if (shell::TouchGui::contains(**it, at)) return *it;
    return nullptr;
}

ScrollContainer* MobileControls::scroll_at(Vector2 at) const {
    auto areas = view_nodes_of<ScrollContainer>();
    for (auto it = areas.rbegin(); it != areas.rend(); ++it)
        if (shell::TouchGui::contains(**it, at)) return *it;
    return nullptr;
}

// ---- layout ------------------------------------------------------------------------------------

void MobileControls::layout_controls() {
    touch_bounds_ = screen();
    if (const Viewport* v = view()) {
        const auto& device = PlatformButtons::device_of(get_tree() ? get_tree()->game() : nullptr);
        if (device.os == OsKind::ANDROID && device.safe_area)
            if (std::optional<Rect2> safe = device.safe_area()) {
                Rect2 mapped = PlatformButtons::window_to_view(*v, *safe);
                Rect2 cut = touch_bounds_.intersection(mapped);
                // An empty intersection keeps the full screen, so a bad or not yet known safe area
                // cannot collapse the layout.
                if (cut.size.x > 0.0f && cut.size.y > 0.0f) touch_bounds_ = cut;
            }
    }
    const Rect2& b = touch_bounds_;
    stick_center_ = {b.position.x + STICK_RADIUS + 27.0f, b.end().y - STICK_RADIUS - 24.0f};
    throw_center_ = {b.end().x - THROW_RADIUS - 27.0f, b.end().y - THROW_RADIUS - 28.0f};
    Vector2 switch_center = throw_center_;
    // The auto switch takes the corner itself when there is no throw button and moves left of the
    // button when there is one.
    if (throw_button_shown()) switch_center.x -= THROW_RADIUS + 58.0f;
    auto_rect_ = Rect2(switch_center - AUTO_SWITCH_SIZE * 0.5f, AUTO_SWITCH_SIZE);
    if (auto* radio = ObjectDB::get_as<Control>(radio_)) {
        // The radio goes 88 right of the stick centre unless that would push it past the right
        // edge. With the stick at x 120, bounds ending at 800 and a radio 650 wide, 208 is too far
        // and 138 is used.
        float left = std::min(stick_center_.x + 88.0f, b.end().x - radio->get_size().x - 12.0f);
        radio->set_position({left, radio->get_position().y});
    }
}

void MobileControls::schedule_prepare_gui() {
    if (prepare_pending_) return;
    prepare_pending_ = true;
    call_deferred([this] {
        // Cleared before the work starts, so a control added during prepare_gui can schedule
        // another pass.
        prepare_pending_ = false;
        prepare_gui();
    });
}

void MobileControls::prepare_gui() {
    Node* root = battle_root();
    if (!root) return;
    shell::TouchGui::prepare_branch(*root, view());
    // Pop-up lists live in this view, so their fingers reach this layer as any other: rule one of
    // the routing turns them into mouse presses.
    if (root_layout_controls) root_layout_controls();
}

// ---- aim and stick -----------------------------------------------------------------------------

void MobileControls::set_aim(Vector2 at) {
    Rect2 s = screen();
    aim_position_ = {std::clamp(at.x, 0.0f, s.size.x), std::clamp(at.y, 0.0f, s.size.y)};
    has_aim_ = true;
    if (Viewport* v = view()) v->set_meta(AIM_KEY, aim_position_);
}

// Converts the offset from the stick's centre to a value of length 0 to 1. Half of STICK_TRAVEL to
// the right gives (0.5, 0); twice the travel is cut to (1, 0); anything inside the dead zone
// becomes zero.
void MobileControls::move_stick(Vector2 finger) {
    Vector2 value = (finger - stick_center_) / STICK_TRAVEL;
    if (value.length() > 1.0f) value = value.normalized();
    if (value.length() < STICK_DEAD_ZONE) value = {};
    set_stick(value);
}

void MobileControls::set_stick(Vector2 value) {
    auto strengths = [](Vector2 v) {
        // Splits the vector into left, right, up and down strengths, in the order MOVE_ACTIONS
        // must follow. For (-0.5, 0.25) the result is 0.5, 0, 0, 0.25.
        return std::array<float, 4>{std::max(-v.x, 0.0f), std::max(v.x, 0.0f), std::max(-v.y, 0.0f),
                                    std::max(v.y, 0.0f)};
    };
    // Taken before stick_value_ is overwritten: the loop releases just those directions that were
    // pressed before and are zero now, so swinging from left to right releases left.
    auto before = strengths(stick_value_);
    auto after = strengths(value);
    stick_value_ = value;
    Input* input = Input::of(get_tree());
    if (!input) return;
    for (size_t i = 0; i < 4; ++i) {
        if (after[i] > 0.0f)
            input->action_press(MOVE_ACTIONS[i], after[i]);
        else if (before[i] > 0.0f)
            input->action_release(MOVE_ACTIONS[i]);
    }
}

// ---- fingers -----------------------------------------------------------------------------------

bool MobileControls::world_touch(int finger, Vector2* at) const {
    for (const auto& [index, point] : world_touches_)
        if (index == finger) {
            if (at) *at = point;
            return true;
        }
    return false;
}

void MobileControls::erase_world_touch(int finger) {
    std::erase_if(world_touches_, [finger](const auto& t) { return t.first == finger; });
}

// Claims the finger for the interface and silences firing, so a press on a button does not also
// shoot.
void MobileControls::become_menu_finger(int finger, Vector2 at) {
    menu_touch_ = finger;
    menu_origin_ = at;
    menu_previous_ = at;
    menu_scrolled_ = false;
    stop_touch_fire();
    suppress_fighter_fire();
}

void MobileControls::suppress_fighter_fire() const {
    if (TouchFighter* f = TouchFighter::of(fighter())) f->suppress_fire();
}

void MobileControls::set_slider_from(Slider& slider, float x) const {
    Rect2 r = slider.get_global_rect();
    // Avoids dividing by zero for a slider that has not been laid out. Otherwise the finger's
    // share of the width picks the value: x 150 on a slider from 100 to 300 with range 0 to 10
    // gives 2.5.
    if (r.size.x <= 0.0f) return;
    double f = std::clamp(double((x - r.position.x) / r.size.x), 0.0, 1.0);
    slider.set_value(slider.get_min() + f * (slider.get_max() - slider.get_min()));
}

// The order of tests is the routing rule: open popup, slider, button or scroll area, death screen,
// barrier, placement, auto switch, throw button, stick, and finally the field. A control that
// already has its finger still swallows a second one.
void MobileControls::touch_down(int finger, Vector2 at) {
    if (!at.is_finite()) return;
    // One menu finger at a time. While it is held, further fingers skip the interface tests and
    // can still reach the stick or the field.
    if (menu_touch_ < 0) {
        if (popup_open()) {
            become_menu_finger(finger, at);
            // Sent even if the touch is outside the list, leaving the popup to decide what a press
            // there means.
            send_mouse_button(at, true);
            menu_pressed_ = true;
            return;
        }
        {
            for (Node* node : get_tree()->get_nodes_in_group(SLIDER_GROUP)) {
                auto* slider = dynamic_cast<Slider*>(node);
                if (!slider || !slider->is_editable() || slider->get_viewport() != view() ||
                    !shell::TouchGui::contains(*slider, at))
                    continue;
                become_menu_finger(finger, at);
                menu_slider_ = slider->get_instance_id();
                set_slider_from(*slider, at.x);
                return;
            }
        }
        BaseButton* button = button_at(at);
        ScrollContainer* scroll = scroll_at(at);
        if (button || scroll) {
            become_menu_finger(finger, at);
            menu_scroll_ = scroll ? scroll->get_instance_id() : ObjectId();
            PlatformButtons* toolbar = get_toolbar();
            // Direct and toolbar buttons are remembered and pressed in touch_up; other targets get
            // a real mouse press now and its release later.
            if (button && (button->is_in_group(DIRECT_GROUP) || (toolbar && toolbar->is_ancestor_of(button)))) {
                mobile_button_ = button->get_instance_id();
            } else {
                send_mouse_button(at, true);
                menu_pressed_ = true;
            }
            return;
        }
    }
    if (overlay_showing()) return;
    for (Node* node : get_tree()->get_nodes_in_group(BARRIER_GROUP)) {
        auto* panel = dynamic_cast<Control*>(node);
        if (panel && panel->get_viewport() == view() && shell::TouchGui::contains(*panel, at)) {
            stop_touch_fire();
            return;
        }
    }
    // In placement mode a touch away from the stick moves the placement point and never fires; the
    // stick still works.
    if (placement_mode && at.distance_to(stick_center_) > STICK_REACH) {
        if (place_touch_ < 0) {
            place_touch_ = finger;
            set_aim(at);
        }
        return;
    }
    const bool weapons = weapon_controls_available();
    if (weapons && auto_rect_.has_point(at)) {
        if (auto_touch_ < 0) {
            auto_touch_ = finger;
            set_auto_fire_enabled(*this, !auto_fire_enabled(*this));
            // Forces a fresh target search on the next permitted assist_point call instead of
            // waiting out the interval.
            next_auto_scan_ = 0;
        }
        return;
    }
    if (weapons && !placement_mode && throw_button_shown() && at.distance_to(throw_center_) <= THROW_RADIUS) {
        // A disabled button that is merely reserved still takes the touch, so pressing it does not
        // fire at the field.
        if (throw_enabled && throw_touch_ < 0) {
            if (default_throw_aim) aim_default_throw();
            throw_touch_ = finger;
            throw_origin_ = at;
            stop_touch_fire();
            send_action("throw_grenade", true);
        }
        return;
    }
    if (at.distance_to(stick_center_) <= STICK_REACH) {
        if (movement_touch_ < 0) {
            movement_touch_ = finger;
            move_stick(at);
        }
        return;
    }
    if (world_touches_.empty()) {
        // A first field finger arms firing but does not shoot yet: update_touch_fire starts
        // holding after a delay, and a quick lift counts as a tap. With a throw or menu finger
        // down it just aims.
        if (throw_touch_ < 0 && menu_touch_ < 0 && battlefield_fire_available()) {
            fire_touch_ = finger;
            fire_started_ = now();
            tap_possible_ = true;
            tap_origin_ = at;
        }
        set_aim(at);
    } else {
        // A second field finger means zooming, so firing stops.
        stop_touch_fire();
    }
    // Removes a stale entry with the same index first, which keeps one entry per finger; otherwise
    // the count of two that zooming relies on could be wrong.
    erase_world_touch(finger);
    world_touches_.push_back({finger, at});
    measure_pinch();
}

// Picks an aim for a throw button pressed without dragging: first the automatic target, then the
// current aim if it is far enough from the feet, and last a fixed distance in the stick's or the
// fighter's facing direction.
void MobileControls::aim_default_throw() {
    DepotCamera* camera = battle_camera();
    Node2D* thrower = camera ? camera->get_runner() : nullptr;
    if (!thrower) return;
    // Looked up as auto fire would, before this finger counts as the throw finger.
    if (std::optional<Vector2> assisted = automatic_aim(*thrower)) {
        // Lowers the point, as y grows downwards: a target at (400, 100) is aimed at (400, 134).
        Vector2 target = *assisted + Vector2{0.0f, DEFAULT_THROW_DROP};
        set_aim(view()->get_canvas_transform().xform(target));
        return;
    }
    const Transform2D& canvas = view()->get_canvas_transform();
    Vector2 feet = thrower->get_global_position();
    Vector2 current = world_aim(*thrower);
    if (has_aim_ && current.distance_to(feet) > DEFAULT_THROW_NEAR) {
        set_aim(aim_position_);
        return;
    }
    Vector2 direction = stick_value_;
    if (direction.length_squared() == 0.0f) {
        const TouchFighter* f = TouchFighter::of(thrower);
        direction = {f ? f->facing_side() : 1.0f, 0.0f};
    }
    // For feet at (300, 500) and the stick at (0, -0.4), the direction becomes (0, -1) and the
    // world point (300, 350); stick strength does not change the reach.
    set_aim(canvas.xform(feet + direction.normalized() * DEFAULT_THROW_REACH));
}

void MobileControls::touch_drag(int finger, Vector2 at) {
    if (!at.is_finite()) return;
    if (finger == place_touch_) {
        set_aim(at);
    } else if (finger == menu_touch_) {
        if (auto* slider = ObjectDB::get_as<Slider>(menu_slider_)) {
            set_slider_from(*slider, at.x);
            return;
        }
        auto* scroll = ObjectDB::get_as<ScrollContainer>(menu_scroll_);
        // Scrolling starts once the finger leaves the tap distance and then continues even if it
        // comes back.
        if (scroll && (menu_scrolled_ || at.distance_to(menu_origin_) > TAP_DISTANCE)) {
            if (!menu_scrolled_ && menu_pressed_) {
                // Releasing the mouse off screen ends the earlier press without clicking the
                // button under the finger.
                send_mouse_button(OFF_SCREEN, false);
                menu_pressed_ = false;
            }
            menu_scrolled_ = true;
            Vector2 moved = (at - menu_previous_).round();
            scroll->set_h_scroll(scroll->get_h_scroll() - moved.x);
            // The content follows the finger: moving up by 30 gives -30 and raises a scroll of 100
            // to 130.
            scroll->set_v_scroll(scroll->get_v_scroll() - moved.y);
        } else if (!ObjectDB::is_alive(mobile_button_)) {
            send_mouse_motion(at, true);
        }
        // Updated before scrolling begins as well, so the first scroll step contains the latest
        // movement and not the whole distance from the origin.
        menu_previous_ = at;
    } else if (finger == movement_touch_) {
        move_stick(at);
    } else if (world_touch(finger)) {
        for (auto& [index, point] : world_touches_)
            if (index == finger) point = at;
        // With two fingers down the aim stays put, and just the stored points change for
        // apply_pinch.
        if (world_touches_.size() == 1) {
            set_aim(at);
            // Once out of range the touch can no longer become a tap, even if the finger returns
            // to its origin.
            if (finger == fire_touch_ && at.distance_to(tap_origin_) > TAP_DISTANCE) tap_possible_ = false;
        }
    } else if (finger == throw_touch_) {
        // A field finger has priority for aiming; otherwise the throw finger takes over the aim
        // after a clear drag, so a small tremble keeps the default aim.
        if (world_touches_.empty() && at.distance_to(throw_origin_) > THROW_DRAG) set_aim(at);
    }
}

// Ends the finger's role. A cancelled touch or a position that is not finite performs no
// placement, button press or slider change, yet the role is still cleared.
void MobileControls::touch_up(int finger, Vector2 at, bool cancelled) {
    const bool usable = at.is_finite();
    if (finger == place_touch_) {
        place_touch_ = -1;
        if (!cancelled && usable && placement_mode) {
            set_aim(at);
            // Emits a world position, made from the aim that set_aim has just clamped to the
            // screen.
            placement_requested.emit(view()->get_canvas_transform().affine_inverse().xform(aim_position_));
        }
    } else if (finger == auto_touch_) {
        auto_touch_ = -1;
    } else if (finger == movement_touch_) {
        movement_touch_ = -1;
        set_stick({});
    } else if (finger == throw_touch_) {
        throw_touch_ = -1;
        if (cancelled) {
            // The throw is dropped before the action's release goes out below, so the fighter
            // learns of the cancellation first.
            if (TouchFighter* f = TouchFighter::of(fighter())) f->drop_throw();
        } else if (usable && world_touches_.empty() && at.distance_to(throw_origin_) > THROW_DRAG) {
            set_aim(at);
        }
        send_action("throw_grenade", false);
    } else if (finger == menu_touch_) {
        if (auto* slider = ObjectDB::get_as<Slider>(menu_slider_)) {
            if (!cancelled && usable) set_slider_from(*slider, at.x);
        } else if (auto* button = ObjectDB::get_as<BaseButton>(mobile_button_)) {
            // Lifting outside the button, after scrolling, or on a button disabled meanwhile does
            // not press it.
            if (!cancelled && usable && !menu_scrolled_ && !button->is_disabled() && shell::TouchGui::contains(*button, at))
                button->press();
        } else if (!menu_scrolled_) {
            // Completes the mouse press from touch_down. A cancelled touch releases off screen so
            // it clicks nothing; after scrolling the release has already been sent.
            send_mouse_button(cancelled || !usable ? OFF_SCREEN : at, false);
        }
        menu_touch_ = -1;
        menu_slider_ = ObjectId();
        menu_scroll_ = ObjectId();
        mobile_button_ = ObjectId();
        menu_scrolled_ = false;
        menu_pressed_ = false;
    } else if (world_touch(finger)) {
        Vector2 last = at;
        // Falls back to the last stored point when the lift comes without a usable position.
        if (!usable) world_touch(finger, &last);
        // Decided before stop_touch_fire, which clears the very fields tested here. A finger that
        // already fired by holding is not a tap.
        bool tap = !cancelled && finger == fire_touch_ && tap_possible_ && !fire_held_ &&
                   last.distance_to(tap_origin_) <= TAP_DISTANCE && battlefield_fire_available();
        // The last movement may have come after the latest frame, so the zoom is brought up to the
        // final positions while both fingers are still listed.
        if (world_touches_.size() == 2 && !cancelled) {
            for (auto& [index, point] : world_touches_)
                if (index == finger) point = last;
            apply_pinch();
        }
        erase_world_touch(finger);
        stop_touch_fire();
        // Going from three fingers to two sets a new starting span, so the zoom does not jump to
        // the distance of a different pair.
        measure_pinch();
        if (tap) {
            set_aim(last);
            // One tap shot: the press, and its release so nothing stays held.
            send_action("fire", true);
            send_action("fire", false);
        }
    }
}

// ---- fire and pinch ----------------------------------------------------------------------------

void MobileControls::stop_touch_fire() {
    fire_touch_ = -1;
    tap_possible_ = false;
    if (fire_held_) {
        fire_held_ = false;
        if (Input* input = Input::of(get_tree())) input->action_release("fire");
        send_action("fire", false);
    }
}

void MobileControls::update_touch_fire() {
    if (fire_touch_ < 0) return;
    if (!battlefield_fire_available()) {
        stop_touch_fire();
        return;
    }
    if (tap_only || placement_mode || fire_held_) return;
    // The delay leaves time for a tap to end or a second finger to arrive before continuous fire
    // starts.
    if (now() - fire_started_ < FIRE_HOLD_MILLISECONDS) return;
    fire_held_ = true;
    if (Input* input = Input::of(get_tree())) input->action_press("fire");
    send_action("fire", true);
}

void MobileControls::measure_pinch() {
    pinch_span_ = world_touches_.size() == 2 ? world_touches_[0].second.distance_to(world_touches_[1].second) : 0.0f;
}

void MobileControls::apply_pinch() {
    if (world_touches_.size() != 2) return;
    Vector2 a = world_touches_[0].second;
    Vector2 b = world_touches_[1].second;
    float d = a.distance_to(b);
    // Zooms by the ratio of spans around the midpoint: from 200 to 250 the factor is 1.25. Very
    // small spans are skipped, as their ratio would swing wildly or divide by zero.
    if (d > PINCH_MIN_SPAN && pinch_span_ > PINCH_MIN_SPAN && d != pinch_span_)
        if (DepotCamera* camera = battle_camera()) camera->zoom_by(d / pinch_span_, (a + b) * 0.5f);
    // Stored even when no zoom was made, so a skipped step is not added to a later one.
    pinch_span_ = d;
}

// Drops all fingers as if cancelled. The releases are sent before the indices are cleared, since
// the indices tell which releases are due.
void MobileControls::release_actions() {
    place_touch_ = -1;
    set_stick({});
    movement_touch_ = -1;
    stop_touch_fire();
    if (throw_touch_ >= 0) {
        if (TouchFighter* f = TouchFighter::of(fighter())) f->drop_throw();
        send_action("throw_grenade", false);
    }
    // A mouse release is owed just by a finger that pressed through the mouse: direct buttons and
    // sliders never did, and scrolling has already released.
    if (menu_touch_ >= 0 && !ObjectDB::is_alive(mobile_button_) && !ObjectDB::is_alive(menu_slider_) && !menu_scrolled_)
        send_mouse_button(OFF_SCREEN, false);
    throw_touch_ = -1;
    menu_touch_ = -1;
    auto_touch_ = -1;
    fire_touch_ = -1;
    menu_slider_ = menu_scroll_ = mobile_button_ = ObjectId();
    menu_scrolled_ = false;
    menu_pressed_ = false;
    world_touches_.clear();
    pinch_span_ = 0.0f;
}

// ---- synthetic input ---------------------------------------------------------------------------

void MobileControls::send_action(const char* action, bool pressed) const {
    Input* input = Input::of(get_tree());
    if (!input) return;
    // Outside a frame the event goes out at once, ahead of any still buffered from the last frame;
    // those go first, so a release never overtakes its press.
    if (!get_tree()->is_in_frame()) input->flush_buffered_events();
    input->parse_input_event(InputEventAction::make(action, pressed));
}

void MobileControls::send_key(int key) const {
    Input* input = Input::of(get_tree());
    if (!input) return;
    // Press and release go together, so the key does not stay held.
    input->parse_input_event(InputEventKey::make(Key(key), true));
    input->parse_input_event(InputEventKey::make(Key(key), false));
}

void MobileControls::send_mouse_motion(Vector2 at, bool left_held) const {
    const Viewport* v = view();
    if (!v) return;
    // Converted now, while the view is known, because the event itself goes out later, after the
    // current touch has been handled.
    Vector2 window = v->get_screen_transform().xform(at);
    const_cast<MobileControls*>(this)->call_deferred([this, window, left_held] {
        if (Input* input = Input::of(get_tree()))
            input->parse_input_event(InputEventMouseMotion::make(window, {}, left_held ? MOUSE_BUTTON_MASK_LEFT : 0u));
    });
}

void MobileControls::send_mouse_button(Vector2 at, bool pressed) const {
    const Viewport* v = view();
    if (!v) return;
    Vector2 window = v->get_screen_transform().xform(at);
    const_cast<MobileControls*>(this)->call_deferred([this, window, pressed] {
        Input* input = Input::of(get_tree());
        if (!input) return;
        // The motion puts the pointer on the spot before the button changes. Its mask shows the
        // state just before: nothing held ahead of a press, left held ahead of a release.
        input->parse_input_event(InputEventMouseMotion::make(window, {}, pressed ? 0u : MOUSE_BUTTON_MASK_LEFT));
        input->parse_input_event(InputEventMouseButton::make(MouseButton::LEFT, pressed, window));
    });
}

// ---- drawing -----------------------------------------------------------------------------------

void MobileControls::draw_hud(CanvasItem& on) const {
    if (!enabled_ || overlay_showing()) return;
    auto alpha = [](Color c, float a) {
        c.a *= a;
        return c;
    };
    on.draw_circle(stick_center_, STICK_RADIUS, INK);
    on.draw_arc(stick_center_, STICK_RADIUS, 0.0f, 2.0f * PI, 41, EDGE, 1.2f, true);
    // At full deflection the knob's edge reaches 0.6 + 0.33 = 0.93 of the radius, so it stays
    // inside the ring.
    on.draw_circle(stick_center_ + stick_value_ * (0.6f * STICK_RADIUS), 0.33f * STICK_RADIUS,
                   movement_touch_ >= 0 ? ACTIVE : EDGE);
    // Without weapon controls just the stick is drawn, matching touch_down, which then ignores the
    // throw button and the switch.
    if (!weapon_controls_available()) return;
    FontRef font = ProjectTheme::font_of(*this);
    auto caption = [&](Vector2 center, std::string_view text, int size, float opacity) {
        if (!font) return;
        // Centres the text vertically around the point: an ascent of 12 and a descent of 4 put the
        // baseline 4 below the centre.
        float baseline = center.y + (font->get_ascent(size) - font->get_descent(size)) * 0.5f;
        const float width = 200.0f;
        on.draw_string(font, {center.x - width * 0.5f, std::round(baseline)}, text, HorizontalAlignment::CENTER, width,
                       size, alpha(PlatformButtons::INK, opacity));
    };
    if (throw_button_shown()) {
        const bool off = !throw_enabled;
        on.draw_circle(throw_center_, THROW_RADIUS, alpha(INK, off ? 0.44f : 1.0f));
        on.draw_arc(throw_center_, THROW_RADIUS, 0.0f, 2.0f * PI, 33,
                    throw_touch_ >= 0 ? ACTIVE : alpha(EDGE, off ? 0.48f : 1.0f), 1.2f, true);
        caption(throw_center_, throw_caption, reserve_throw_button ? 13 : 14, off ? 0.5f : 1.0f);
    }
    const bool on_fire = auto_fire_enabled(*this);
    on.draw_rect(auto_rect_, on_fire ? Color::html("#304b42e0") : INK);
    on.draw_rect(auto_rect_, on_fire ? ACTIVE : EDGE, false, 1.0f);
    Vector2 c = auto_rect_.get_center();
    caption(c - Vector2{0.0f, 8.0f}, "Авто", 13, 1.0f);
    caption(c + Vector2{0.0f, 8.0f}, "стрельба", 13, 1.0f);
    // Marks the aim while the throw finger is down, since that finger rests on the button and not
    // on the target.
    if (throw_touch_ >= 0) on.draw_arc(aim_position_, 9.0f, 0.0f, 2.0f * PI, 21, ACTIVE, 1.2f, true);
}

}  // namespace qrv::shell
