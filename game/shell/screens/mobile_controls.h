#pragma once
// The touch layer of a battle screen and the aim source of every fighter on its view. A screen-space layer
// "MobileControls" under the battle root: on a touch device (or when forced) it draws a movement
// stick, a throw button and an auto-fire switch, turns fingers into the named input actions and
// an aim point, fires on a tap or while a finger is held on the battlefield, zooms the battle
// camera when two fingers pinch, and passes fingers on the screen's own controls on as mouse
// input. Fighters reach it without references, through the view's metadata (combat::TouchAim):
// `world_aim` gives the aim point in the world (the touch aim, else the mouse) and `automatic_aim`
// the aim-assist point.
//
// The fighter it serves is read as a hit receiver (downed, team) and a combat::TouchFighter.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/render/canvas_layer.h"
#include "game/combat/touch_aim.h"

namespace qrv {
class BaseButton;
class CanvasItem;
class Control;
class Node2D;
class ScrollContainer;
class Slider;
class Viewport;
}  // namespace qrv

namespace qrv::combat {
class DepotCamera;
}

namespace qrv::shell {

class PlatformButtons;

class MobileControls : public CanvasLayer, public combat::TouchAim {
  public:
    static constexpr const char* AIM_KEY = combat::TouchAim::AIM_KEY;
    static constexpr const char* CONTROLS_KEY = combat::TouchAim::CONTROLS_KEY;
    static constexpr const char* MOVE_ACTIONS[4] = {"move_left", "move_right", "move_up", "move_down"};
    static constexpr int LAYER = 7;
    static constexpr float STICK_RADIUS = 72.0f;
    static constexpr float STICK_TRAVEL = STICK_RADIUS * 0.78f;
    static constexpr float STICK_DEAD_ZONE = 0.12f;
    static constexpr float STICK_REACH = STICK_RADIUS + 14.0f;  // a finger this near takes the stick
    static constexpr float THROW_RADIUS = 40.8f;
    static constexpr float THROW_DRAG = 26.0f;  // off the button before a throw finger aims
    static constexpr float TAP_DISTANCE = 15.0f;
    static constexpr int64_t FIRE_HOLD_MILLISECONDS = 150;
    static constexpr float PINCH_MIN_SPAN = 24.0f;
    static constexpr float AUTO_REACH = 470.0f;
    static constexpr float AUTO_SCREEN_INSET = 22.0f;
    static constexpr int64_t AUTO_SCAN_MILLISECONDS = 110;
    static constexpr Vector2 AUTO_SWITCH_SIZE{90.0f, 52.0f};
    static constexpr Vector2 OFF_SCREEN{-32.0f, -32.0f};
    static constexpr Color INK{0.075f, 0.11f, 0.12f, 0.65f};
    static constexpr Color EDGE{0.83f, 0.86f, 0.74f, 0.65f};
    static constexpr Color ACTIVE{0.98f, 0.83f, 0.54f, 0.91f};

    MobileControls();
    ~MobileControls() override;
    std::string_view get_class() const override { return "MobileControls"; }

    // ---- Class-level: every fighter's aim ----
    // The aim point in world pixels: the touch aim of the actor's view, else the mouse.
    static Vector2 world_aim(const Node2D& actor) { return combat::TouchAim::world_aim(actor); }
    // The aim-assist point while a touch layer with auto fire serves the actor's view.
    static std::optional<Vector2> automatic_aim(Node2D& actor) { return combat::TouchAim::automatic_aim(actor); }
    // The touch layer serving the view, or null.
    static MobileControls* of(const Viewport* view);
    // The auto-fire switch, shared by every battle of a run (kept by the game's tree).
    static bool auto_fire_enabled(const Node& any);
    static void set_auto_fire_enabled(Node& any, bool on);

    // ---- Scene options ----
    bool fields_back = false;
    bool force_enabled = false;
    bool throw_enabled = true;
    float sidearm_auto_reach = 320.0f;
    // ---- Options set by modes ----
    bool reserve_throw_button = false;
    std::string throw_caption = "Бросок";
    bool show_weapons = true;
    bool placement_mode = false;
    bool default_throw_aim = false;
    bool touch_fire_only = false;
    bool tap_only = false;
    // The battle root's local fighter; unset, the root's child "Runner" is used.
    std::function<Node2D*()> local_fighter;
    // The battle root's own layout of its controls, run after they are made finger-sized.
    std::function<void()> root_layout_controls;

    // A placement finger was lifted at this world point.
    Signal<Vector2> placement_requested;

    // ---- Operations (the RTS's own touch layer replaces the routing and the layout) ----
    bool can_auto_fire(const Node2D& actor) const;
    void prepare_gui();
    virtual void touch_down(int finger, Vector2 at);
    virtual void touch_drag(int finger, Vector2 at);
    virtual void touch_up(int finger, Vector2 at, bool cancelled);
    virtual void release_actions();
    bool popup_open() const;
    BaseButton* button_at(Vector2 at) const;
    ScrollContainer* scroll_at(Vector2 at) const;
    virtual void layout_controls();

    // ---- Looking in ----
    bool is_enabled() const { return enabled_; }
    bool is_app_active() const { return app_active_; }
    Vector2 get_stick_value() const { return stick_value_; }
    Vector2 get_aim_position() const { return aim_position_; }
    Vector2 get_stick_center() const { return stick_center_; }
    Vector2 get_throw_center() const { return throw_center_; }
    Rect2 get_auto_switch_rect() const { return auto_rect_; }
    Rect2 get_touch_bounds() const { return touch_bounds_; }
    bool is_fire_held() const { return fire_held_; }
    int get_movement_touch() const { return movement_touch_; }
    int get_throw_touch() const { return throw_touch_; }
    int get_menu_touch() const { return menu_touch_; }
    int get_fire_touch() const { return fire_touch_; }
    int get_place_touch() const { return place_touch_; }
    const std::vector<std::pair<int, Vector2>>& get_world_touches() const { return world_touches_; }
    float get_pinch_span() const { return pinch_span_; }
    Control* get_hud() const;
    PlatformButtons* get_toolbar() const;
    // Draws the HUD on the surface that asks (the layer's own HUD).
    void draw_hud(CanvasItem& on) const;

  protected:
    std::optional<Vector2> assist_point(Node2D& actor) override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _input(InputEvent& event) override;
    void _notification(int what) override;

  private:
    Viewport* view() const;
    Vector2 screen_point(Vector2 root_point) const;
    Rect2 screen() const;
    Node* battle_root() const;
    Node2D* fighter() const;
    combat::DepotCamera* battle_camera() const;
    bool overlay_showing() const;
    bool weapon_controls_available() const;
    bool battlefield_fire_available() const;
    bool throw_button_shown() const;
    int64_t now() const;
    void set_aim(Vector2 at);
    void move_stick(Vector2 finger);
    void set_stick(Vector2 value);
    void stop_touch_fire();
    void update_touch_fire();
    void apply_pinch();
    void measure_pinch();
    void become_menu_finger(int finger, Vector2 at);
    void aim_default_throw();
    void set_slider_from(Slider& slider, float x) const;
    void suppress_fighter_fire() const;
    void send_action(const char* action, bool pressed) const;
    void send_key(int key) const;
    void send_mouse_button(Vector2 at, bool pressed) const;
    void send_mouse_motion(Vector2 at, bool left_held) const;
    void schedule_prepare_gui();
    bool world_touch(int finger, Vector2* at = nullptr) const;
    void erase_world_touch(int finger);
    template <class T>
    std::vector<T*> view_nodes_of() const;

    bool enabled_ = false;
    bool app_active_ = true;
    int movement_touch_ = -1;
    int throw_touch_ = -1;
    int menu_touch_ = -1;
    int fire_touch_ = -1;
    int place_touch_ = -1;
    int auto_touch_ = -1;
    std::vector<std::pair<int, Vector2>> world_touches_;
    Vector2 stick_value_;
    Vector2 aim_position_;
    bool has_aim_ = false;
    Vector2 throw_origin_;
    int64_t fire_started_ = 0;
    bool fire_held_ = false;
    bool tap_possible_ = false;
    Vector2 tap_origin_;
    float pinch_span_ = 0.0f;
    ObjectId auto_target_;
    int64_t next_auto_scan_ = 0;
    // The menu finger.
    ObjectId menu_slider_;
    ObjectId menu_scroll_;
    ObjectId mobile_button_;
    Vector2 menu_origin_;
    Vector2 menu_previous_;
    bool menu_scrolled_ = false;
    bool menu_pressed_ = false;  // a synthetic press is pending its release
    // Layout.
    Rect2 touch_bounds_;
    Vector2 stick_center_;
    Vector2 throw_center_;
    Rect2 auto_rect_;
    ObjectId hud_;
    ObjectId toolbar_;
    ObjectId radio_;
    ObjectId overlay_;
    ObjectId view_;
    bool touch_to_mouse_before_ = true;
    bool prepare_pending_ = false;
    Connection node_added_;
    Connection size_changed_;
};

}  // namespace qrv::shell
