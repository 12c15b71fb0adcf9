#pragma once
// The first screen and the one every mode returns to. Built in code on one scrolling page: mode,
// side, start map, trial and companions, the class cards and weapon, the solo and lobby actions,
// the lobby panel, and the footer with the version line and the update button. Every choice lives
// in the session (Coop), so the menu shows the same choices again when the player comes back.
#include <array>
#include <optional>
#include <string>

#include "engine/core/vector2.h"
#include "engine/ui/content_scale.h"
#include "engine/ui/control.h"
#include "game/shell/screens/menu_layout.h"
#include "game/shell/screens/menu_view.h"

namespace qrv::shell {
class ReleaseInfo;
}

namespace qrv {
class BaseButton;
class BoxContainer;
class Button;
class CheckBox;
class GridContainer;
class Label;
class OptionButton;
class PanelContainer;
class ScrollContainer;
}  // namespace qrv

namespace qrv::shell {

class Coop;
class RoleCard;
class SettingsPanel;
class PlatformButtons;

class MainMenu : public Control {
  public:
    MainMenu();
    ~MainMenu() override;
    std::string_view get_class() const override { return "MainMenu"; }

    // The platform the menu lays itself out for; unless told, the game's device decides (Android,
    // the browser build, else the desktop).
    void set_platform(MenuView::Platform platform) {
        platform_ = platform;
        platform_set_ = true;
    }
    MenuView::Platform platform() const { return platform_; }

    // ---- What the player can do, as the buttons do it ----
    void choose_mode(int index);  // 0 campaign, 1 PvP, 2 trials
    void choose_side(int team);
    void choose_card(int index);
    void choose_loadout(int loadout);
    void choose_trial(int picker_index);
    void choose_map(int picker_index);  // read at a start only
    void press_first_action();
    void press_find();
    void press_create();
    void press_start();
    void press_cancel();
    void press_update();
    void open_settings();
    void open_scene(std::string_view scene_id);

    // Runs the refresh with a status message (the session's status_changed).
    void refresh(const std::string& message);
    void update_footer();
    void apply_content_scale();
    void layout_content();

    // ---- Looking in (tests, screenshots) ----
    const MenuView::State& view() const { return view_; }
    const MenuLayout& layout() const { return layout_; }
    const ContentScale::Result& scale() const { return scale_; }
    Button* mode_button(int mode) const { return modes_[size_t(mode)]; }
    Button* first_action() const { return actions_[0]; }
    Button* find_button() const { return actions_[1]; }
    Button* create_button() const { return actions_[2]; }
    Button* start_button() const { return start_; }
    Button* cancel_button() const { return cancel_; }
    Button* update_button() const { return update_; }
    Button* settings_button() const { return settings_; }
    Label* status_label() const { return status_; }
    CheckBox* lan_box() const { return lan_; }
    Label* version_label() const { return version_; }
    PanelContainer* lobby_panel() const { return lobby_; }
    const std::array<RoleCard*, 4>& cards() const { return cards_; }
    OptionButton* weapon_picker() const { return weapon_picker_; }
    Button* rts_button() const { return rts_; }
    OptionButton* trial_picker() const { return trial_picker_; }
    OptionButton* map_picker() const { return map_picker_; }
    SettingsPanel* settings_panel() const;
    // The browser build's full-screen row (null elsewhere).
    PlatformButtons* platform_buttons() const;

  protected:
    void _ready() override;
    void _exit_tree() override;
    void _unhandled_input(InputEvent& event) override;

  private:
    void build();
    void mode_update();
    void loadout_update();
    void class_choice();
    void store_trial_choice();
    std::string chosen_map() const;
    Coop* coop() const;
    ReleaseInfo* release() const;
    MenuView::Session session() const;

    // The display's safe area in the view's coordinates (Android), when it overlaps the view.
    std::optional<Rect2> safe_area() const;

    MenuView::Platform platform_ = MenuView::Platform::DESKTOP;
    bool platform_set_ = false;
    ObjectId platform_buttons_;
    bool built_ = false;
    Vector2i saved_override_;
    bool saved_stretch_ = false;
    Connection view_resized_;  // the content scale follows the view while the menu is shown
    bool saved_ = false;
    MenuView::State view_;
    MenuLayout layout_;
    ContentScale::Result scale_;
    ObjectId panel_;

    ScrollContainer* scroll_ = nullptr;
    BoxContainer* page_ = nullptr;
    Label* title_ = nullptr;
    GridContainer* setup_ = nullptr;
    BoxContainer* settings_column_ = nullptr;
    BoxContainer* class_group_ = nullptr;
    GridContainer* mode_grid_ = nullptr;
    std::array<Button*, 3> modes_{};
    Button* rts_ = nullptr;
    GridContainer* side_row_ = nullptr;
    std::array<Button*, 2> sides_{};
    GridContainer* map_row_ = nullptr;
    OptionButton* map_picker_ = nullptr;
    GridContainer* trial_row_ = nullptr;
    OptionButton* trial_picker_ = nullptr;
    OptionButton* companions_ = nullptr;
    Label* class_heading_ = nullptr;
    GridContainer* card_grid_ = nullptr;
    std::array<RoleCard*, 4> cards_{};
    GridContainer* weapon_row_ = nullptr;
    OptionButton* weapon_picker_ = nullptr;
    GridContainer* action_grid_ = nullptr;
    std::array<Button*, 3> actions_{};
    CheckBox* lan_ = nullptr;
    PanelContainer* lobby_ = nullptr;
    Label* status_ = nullptr;
    Button* start_ = nullptr;
    Button* cancel_ = nullptr;
    GridContainer* footer_ = nullptr;
    Label* version_ = nullptr;
    GridContainer* links_ = nullptr;
    Button* settings_ = nullptr;
    Button* sandbox_ = nullptr;
    Button* update_ = nullptr;
};

}  // namespace qrv::shell
