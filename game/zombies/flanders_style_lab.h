#pragma once
// The shading lab: a developer field screen where one British soldier, drawn by the model art
// instead of the flat sheets, walks the Flanders meadow by the river and shoots a wooden board,
// while a panel tunes how the model is shaded. It runs inside its pixel-camera frame.
//
// The same class is the base of the zombie attack: everything the two share lives here (the
// start-up, how the model art is put on a fighter, precise aim with the right mouse button, the
// routing of the trigger to the art, the headshot marker, the camera and the keys). A subclass
// replaces the world, the heading, the art, the controls and the way back through the virtual
// operations below. The scene's contract (children looked up by name): "Runner", "Camera2D",
// "MobileControls" and "GunEffects".
//
// Every panel, control and art is held by a weak handle: a freed one reads as absent.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/input/input.h"
#include "engine/render/node2d.h"

namespace qrv {
class BaseButton;
class BoxContainer;
class Button;
class CanvasLayer;
class CheckBox;
class Control;
class HSlider;
class InputEvent;
class Label;
class OptionButton;
class PanelContainer;
class ScrollContainer;
class SceneRegistry;
}  // namespace qrv

namespace qrv::combat {
class BattleOcclusion;
class DepotCamera;
class GunEffects;
class Runner;
}  // namespace qrv::combat

namespace qrv::flanders {
class Foliage;
}

namespace qrv::models {
class flanders_rifle_art;
}

namespace qrv::shell {
class MobileControls;
class Settings;
}  // namespace qrv::shell

namespace qrv::zombies {

class ArmOutline;
class PracticeTarget;
class WeaponStyle;

class flanders_style_lab : public Node2D {
  public:
    static constexpr std::string_view SCENE_ID = "dev/british_trail/flanders_style_lab";
    static constexpr std::string_view SANDBOX = "dev/sandbox";
    static constexpr std::string_view SCOPE = "flanders_style_lab";
    static constexpr const char* COLT_REPORT = "assets/dev/british_trail/colt_shoot.wav";
    static constexpr const char* FP_REPORT_FORMAT = "assets/dev/british_trail/zombie_%s_fp.wav";

    static constexpr int COLT_START_SCALE = 180;
    static constexpr int LAB_COLT_SCALE = 250;
    static constexpr std::array<double, 4> START_STYLE = {50.0, 0.0, 120.0, 100.0};
    static constexpr double COLT_FIRE_RATE = 1.5;
    static constexpr double HIT_MARKER_TIME = 0.18;
    static constexpr double HIT_MARKER_FADE = 0.09;
    static constexpr Vector2 PRACTICE_START{20.2f, -8.0f};
    static constexpr Vector2 PRACTICE_TARGET{5.7f, -6.55f};
    static constexpr Rect2 START_CLEARING{{18.2f, -9.75f}, {6.0f, 3.6f}};
    static constexpr Rect2 TARGET_CLEARING{{4.35f, -7.85f}, {3.0f, 2.5f}};
    static constexpr Rect2 CAMERA_BOUNDS{-2250.0f, -1180.0f, 4500.0f, 2360.0f};
    static constexpr float CAMERA_WIDENING = 1.25f;
    static constexpr double WAKE_RATE = 6.5;
    // Drawing orders of the screen's layers (the touch layer draws at 7).
    static constexpr int AIM_LAYER = 8;
    static constexpr int PANEL_LAYER = 9;
    // The comparison group beside the fighter's start, and the flat soldier beside it.
    static constexpr Vector2 COMPARISON_OFFSET{45.0f, 60.0f};  // start + (−45, 60)
    static constexpr Vector2 REGULAR_OFFSET{-140.0f, 0.0f};
    static constexpr Vector2 SANDBAGS_AT{25.0f, 65.0f};
    static constexpr Vector2 CRATES_AT{150.0f, 0.0f};

    // ---- Panel texts ----
    static constexpr const char* TITLE = "Шейдинг · Фландрия";
    static constexpr const char* REOPEN = "Шейдинг";
    static constexpr const char* COLLAPSE = "−";
    static constexpr const char* COLLAPSE_TIP = "Скрыть настройки (Tab)";
    static constexpr const char* BACK = "Назад";

    // Panel looks and sizes.
    static constexpr const char* PANEL_BACKGROUND = "#182923f4";
    static constexpr const char* PANEL_BORDER = "#7c8d67";
    static constexpr float PANEL_WIDTH = 330.0f;
    static constexpr float REOPEN_WIDTH = 102.0f;
    static constexpr int POSE_RATES[5] = {12, 16, 24, 30, 60};
    static constexpr int FACING_COUNTS[3] = {8, 16, 32};

    flanders_style_lab();
    ~flanders_style_lab() override;
    std::string_view get_class() const override { return "flanders_style_lab"; }

    // The lab scene with the four children of its contract.
    static std::unique_ptr<flanders_style_lab> make();
    // Adds the contract's children to a lab or a screen built on it.
    static void add_contract(flanders_style_lab& root);
    static void register_scenes(SceneRegistry& registry);

    // A setting of the scene: the arsenal art in pistol mode (else the rifle art with the Enfield).
    bool use_colt = true;
    // Where settings come from; the session's store when left null.
    const shell::Settings* settings = nullptr;
    const shell::Settings* lab_settings() const;

    // ---- The contract's nodes ----
    combat::Runner* runner() const;
    combat::DepotCamera* camera() const;
    shell::MobileControls* mobile() const;
    combat::GunEffects* gun_effects() const;
    bool touch_play() const;

    // ---- State ----
    models::flanders_rifle_art* soldier() const;
    flanders::Foliage* foliage() const;
    PracticeTarget* practice_target() const;
    combat::BattleOcclusion* occlusion() const;
    Vector2 wake;
    bool aiming = false;
    MouseMode mouse_mode_before_aim = MouseMode::VISIBLE;
    double hit_age = 0.0;
    Vector2 last_impact;
    Node2D* aim_crosshair() const;
    Node2D* hit_marker() const;
    // The comparison clearing in cells, as build_world computed it.
    Rect2 comparison_clearing;

    // ---- Overridable operations, in start-up order ----
    virtual std::unique_ptr<models::flanders_rifle_art> make_soldier_art();
    virtual void configure_soldier(combat::Runner& fighter, models::flanders_rifle_art& appearance, Vector2 heading);
    virtual void set_soldier_ready(models::flanders_rifle_art& appearance);
    virtual Vector2 initial_heading();
    virtual void build_world();
    virtual void build_comparison();
    virtual Vector2 shot_target(Vector2 cursor_target);
    virtual bool can_aim();
    virtual void set_aiming(bool active);
    virtual void on_headshot(Vector2 at, Node* shooter);
    virtual void show_hit_marker(Vector2 at);
    virtual Vector2 hit_marker_position();
    virtual void build_controls();
    // A push button that never takes the keyboard focus; the caller adds it where it belongs.
    virtual std::unique_ptr<Button> make_button(std::string caption, std::function<void()> action);
    virtual void back_to_sandbox();

    // Where a world point of the lab shows in the window (device pixels), through the frame's views.
    Vector2 window_point(Vector2 world) const;

    // The comparison clearing for a start at `start` (a world point): the cells under the four
    // corners around it, grown by half a cell, merged with START_CLEARING.
    static Rect2 comparison_clearing_for(Vector2 start);

    // ---- The style panel (all absent in a subclass that builds none) ----
    enum class Front : uint8_t { NONE, PISTOL_MENU, GRID_MENU, MAIN_PANEL, REOPEN };
    // The control in front that the pointer must not shoot through, or NONE.
    Front front_panel() const;
    Control* front_control() const;
    PanelContainer* panel() const;
    Button* reopen() const;
    PanelContainer* grid_panel() const;
    CheckBox* grid_enabled() const;
    OptionButton* grid_choice() const;
    PanelContainer* pistol_panel() const;
    CheckBox* pistol_independent() const;
    HSlider* colt_scale_slider() const;
    std::array<HSlider*, 3> pistol_axes() const;
    std::array<HSlider*, 4> pistol_sliders() const;
    HSlider* pistol_outline_width() const;
    OptionButton* character_choice() const;
    OptionButton* lab_weapon_choice() const;
    OptionButton* animation_choice() const;
    OptionButton* facing_choice() const;
    OptionButton* headgear_choice() const;
    std::array<HSlider*, 4> sliders() const;
    HSlider* outline_width_slider() const;
    std::array<BaseButton*, 3> contour_toggles() const;  // arms, belt, tunic
    ScrollContainer* main_scroll() const;
    ScrollContainer* pistol_scroll() const;
    Node2D* comparison() const;
    std::vector<Node2D*> native_groups() const;
    std::vector<Node2D*> compared_objects() const;
    ArmOutline* arm_outline() const { return arm_outline_.get(); }
    WeaponStyle* pistol_style() const { return pistol_style_.get(); }
    double lab_colt_interval = 0.0;
    // The readout label of a slider made by add_slider, or null.
    Label* readout_of(const HSlider* slider) const;

    void build_grid_menu();
    void apply_grid_controls();
    void toggle_grid_menu();
    void return_to_comparison();
    void layout_controls();
    void place_top_right(Control& control, float width);
    BaseButton* add_part_toggle(BoxContainer& row, std::string caption, std::string tooltip);
    HSlider* add_slider(BoxContainer& column, std::string caption, double lower, double upper, double initial,
                        std::function<void(double)> action, std::string suffix = "%", double step = 1.0);
    void apply_controls();
    void apply_start_preset();
    void set_preset(double value);
    void apply_inner_contours();
    void toggle_panel();
    void build_pistol_menu();
    void apply_pistol_controls();
    void toggle_pistol_menu();
    void clear_pistol_effects();
    void apply_lab_weapon();
    void set_lab_headgear(int64_t headgear);
    void switch_character(int index);

  protected:
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void _unhandled_input(InputEvent& event) override;
    void _unhandled_key_input(InputEvent& event) override;
    void _notification(int what) override;

    // The per-frame and physics work of the base, for subclasses that add their own around it.
    void lab_process(double delta);
    void route_trigger(double delta);
    // The view size the panels lay out for (logical pixels).
    Vector2 view_size() const;
    // The right mouse button as the tree's input sees it.
    bool right_button_held() const;
    bool fire_held() const;
    Input* input() const;
    void set_soldier(models::flanders_rifle_art* art);
    // Binds the panel's mask and pistol objects to the current art.
    void bind_render_extras();

    std::unique_ptr<ArmOutline> arm_outline_;
    std::unique_ptr<WeaponStyle> pistol_style_;

  private:
    void update_hit_marker(double delta);
    Button* add_menu_button(BoxContainer& column, std::string caption, std::function<void()> action);
    PanelContainer* make_panel(Control& parent, std::string name);
    void build_main_panel(Control& layer_root);
    void set_panel_editable(const std::array<HSlider*, 4>& group, bool editable);

    ObjectId runner_;
    ObjectId soldier_;
    ObjectId foliage_;
    ObjectId practice_target_;
    ObjectId occlusion_;
    ObjectId aim_layer_;
    ObjectId crosshair_;
    ObjectId marker_;
    // The panel's controls.
    ObjectId panel_layer_, panel_, reopen_, grid_panel_, grid_enabled_, grid_choice_, pistol_panel_,
        pistol_independent_, colt_scale_slider_, pistol_outline_width_, character_choice_, lab_weapon_choice_,
        animation_choice_, facing_choice_, headgear_choice_, outline_width_slider_, main_scroll_, pistol_scroll_,
        comparison_, pixelation_slider_;
    std::array<ObjectId, 3> pistol_axes_{};
    std::array<ObjectId, 4> pistol_sliders_{};
    std::array<ObjectId, 4> sliders_{};
    std::array<ObjectId, 3> contour_toggles_{};
    std::vector<ObjectId> native_groups_;
    std::vector<ObjectId> compared_;
    // Slider -> its readout.
    std::vector<std::pair<ObjectId, ObjectId>> readouts_;
    bool started_ = false;
    int frames_shown_ = 0;
};

}  // namespace qrv::zombies
