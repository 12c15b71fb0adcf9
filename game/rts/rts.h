#pragma once
// The RTS screen: the root the main menu opens as a scene of its own. It builds everything in code:
// the HUD, the world layer with the generated terrain, the barracks, the navigation with its trench
// grid and path finder, the camera, 24 soldiers and the touch layer. It runs the movement simulation
// at its own fixed step of 0.03 s, draws the soldiers between steps, turns the player's orders into
// single moves and formations, runs the barracks' recruit queue and goes back to the main menu.
// Single player: no network, no file, no combat.
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/signal.h"
#include "engine/core/transform2d.h"
#include <functional>
#include "engine/core/vector2.h"
#include "engine/render/node2d.h"
#include "game/rts/army.h"
#include "game/rts/trench/formation.h"
#include "game/rts/trench/navigation.h"

namespace qrv {
class Button;
class Camera2D;
class CanvasLayer;
class Control;
class ImageTexture;
class InputEvent;
class Label;
class SceneRegistry;
class ScrollContainer;
class BoxContainer;
}  // namespace qrv

namespace qrv::rts {

class Barracks;
class Overlay;
class Terrain;
class Touch;
class Unit;

class rts : public Node2D {
  public:
    static constexpr std::string_view SCENE_ID = "dev/rts/rts";
    static constexpr std::string_view MENU = "coop/menu";
    static constexpr std::string_view TITLE = "Quorvel · RTS · 2D Фландрия";
    static constexpr Color GOLD{0.91f, 0.812f, 0.569f, 1.0f};  // #e8cf91
    static constexpr double SIM_STEP = 0.03;
    // A slow frame runs at most this many steps and lets the rest of its time go, so it cannot make
    // the next frame slower still.
    static constexpr int MAX_STEPS = 8;
    // Every soldier owns an offscreen model view and none is removed: the screen holds at most this.
    static constexpr int MAX_UNITS = 400;
    static constexpr int START_UNITS = 24;
    static constexpr Vector2 FOCUS{-13.0f, -2.0f};
    static constexpr Vector2 TOUCH_FOCUS{-14.0f, -3.0f};
    static constexpr double ZOOM = 0.85;
    static constexpr double TOUCH_ZOOM = 0.65;
    static constexpr double MIN_ZOOM = 0.12;
    static constexpr double MAX_ZOOM = 1.8;
    static constexpr Color ROUTE_COLOR{0.94f, 0.8f, 0.43f, 0.65f};
    static constexpr Color SINGLE_ROUTE_COLOR{0.7f, 0.87f, 0.6f, 0.7f};
    static constexpr Color DOT_COLOR{0.824f, 0.843f, 0.757f, 1.0f};  // #d2d7c1

    // Settings of the scene.
    bool force_touch = false;

    // The world.
    Node2D* world = nullptr;
    Terrain* terrain = nullptr;
    trench::Navigation navigation;
    Barracks* barracks = nullptr;
    Army army;
    Camera2D* camera = nullptr;
    Node2D* routes = nullptr;
    Node2D* marker = nullptr;
    Vector2 focus = FOCUS;
    double zoom_level = ZOOM;
    std::vector<Unit*> units;
    std::vector<std::unique_ptr<trench::Formation>> groups;
    double sim_accumulator = 0.0;
    int64_t sim_ticks = 0;
    int group_serial = 0;
    int recruit_pending = 0;
    int recruited = 0;
    std::string mode_message = "Выберите бойцов и укажите точку";
    bool ready_world = false;
    bool show_paths = true;
    double route_clock = 0.0;
    Vector2 last_order;
    // Steps a frame ran last (a test reads it).
    int last_steps = 0;

    // Mouse and touch.
    Vector2 drag_origin;
    bool left_drag = false;
    bool pan = false;
    std::map<int, Vector2> touch_origins;
    std::map<int, Vector2> touch_points;
    std::map<int, bool> touch_moved;
    double pinch = 0.0;

    // The HUD.
    CanvasLayer* hud = nullptr;
    Control* hud_root = nullptr;
    Control* command_panel = nullptr;
    Control* heading = nullptr;
    Label* title = nullptr;
    Button* back_button = nullptr;
    Control* button_row = nullptr;
    Label* status = nullptr;
    Label* help = nullptr;
    Overlay* overlay = nullptr;
    Control* hire_panel = nullptr;
    Label* hire_status = nullptr;
    Control* army_panel = nullptr;
    ScrollContainer* squad_scroll = nullptr;
    BoxContainer* squad_list = nullptr;
    Button* create_button = nullptr;
    Button* dissolve_button = nullptr;
    std::map<int, Button*> squad_buttons;
    std::map<std::string, Button*, std::less<>> buttons;
    Touch* touch = nullptr;

    rts();
    ~rts() override;
    std::string_view get_class() const override { return "rts"; }
    static void register_scenes(SceneRegistry& registry);

    // Simulation and orders.
    void advance_simulation(double frame_time);
    struct Bucket {
        std::vector<Unit*> soldiers;
        Vector2 goal;
    };
    // The selection split for an order at a ground point: each squad's selected members, then the
    // selected soldiers in no squad, each with its goal.
    std::vector<Bucket> order_buckets(Vector2 ground) const;
    void issue_order(Vector2 ground);
    void order_units(const std::vector<Unit*>& bucket, Vector2 ground);
    void detach(const std::vector<Unit*>& soldiers);
    void stop_selected();
    void queue_recruits(int amount);
    void spawn_recruit();
    Unit* spawn_unit(Vector2 ground, bool selected = false);
    void back_to_menu();
    void layout_window();
    // The start-up's world half (run on the frame after the HUD showed).
    void build_world();

    // Picking and the camera.
    Vector2 screen_at(Vector2 world_pixel) const;
    std::optional<Vector2> pick_ground(Vector2 screen_point) const;
    Vector2 screen_foot(const Unit& soldier) const;
    Vector2 screen_anchor(const Unit& soldier) const;
    void update_camera();
    void move_camera(Vector2 delta);
    void zoom(double factor);
    void minimap_at(Vector2 screen_point);
    void center_selection();
    void center_barracks();

    // Selection and commands.
    void select_screen(Vector2 a, Vector2 b, bool additive = false);
    void select_all();
    std::vector<Unit*> chosen_units() const;
    void order_at_screen(Vector2 screen_point);
    void toggle_paths();
    void toggle_grid();
    void toggle_army();
    void create_squad();
    void dissolve_squads();
    void select_squad(int id, bool additive = false);

    // The HUD.
    void build_ui();
    Button* button(Control& parent, std::string label, std::function<void()> action, std::string tooltip);
    void layout_ui();
    void build_army_ui();
    void rebuild_squad_list();
    void layout_army_ui();
    void position_hire_panel();
    void draw_routes();
    void update_hud(double frame_time);
    Vector2 view_size() const;
    // World pixels to the view's logical pixels, as the camera shows them.
    Transform2D screen_transform() const;
    bool touch_layout() const;

    // Touch handlers.
    void touch_down(int finger, Vector2 point);
    void touch_drag(int finger, Vector2 point);
    void touch_up(int finger, Vector2 point, bool cancelled);

    // Input the screen reads; public so tests can feed it.
    // True when the key was the screen's.
    bool handle_key(const InputEvent& event);
    bool handle_mouse(const InputEvent& event);
    bool handle_release(const InputEvent& event);

  protected:
    void _ready() override;
    void _process(double delta) override;
    void _input(InputEvent& event) override;
    void _unhandled_input(InputEvent& event) override;
    void _exit_tree() override;

  private:
    void clean_up();
    bool mobile() const;

    bool started_ = false;
    bool cleaned_ = false;
    int wait_frames_ = 0;
    bool overflow_logged_ = false;
    std::string saved_title_;
    bool saved_view_ = false;
    Vector2i saved_override_;
    bool saved_stretch_ = false;
    Transform2D saved_canvas_;
    Connection view_resized_;
};

}  // namespace qrv::rts
