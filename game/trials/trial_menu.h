#pragma once
// The trials menu: one player starts any trial alone with one or two AI companions, picks the class
// and weapon, or goes to the main menu's lobby in trials mode. The menu keeps no state of its own;
// the loadout, the loadout per class and the companion count live in the session. A trial started
// here returns here.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/control.h"

namespace qrv {
class BoxContainer;
class Button;
class Container;
class OptionButton;
class SceneRegistry;
}  // namespace qrv

namespace qrv::shell {
class Coop;
class RoleCard;
}  // namespace qrv::shell

namespace qrv::trials {

class TrialMenu : public Control {
  public:
    static constexpr std::string_view SCENE_ID = "dev/field_tests/menu";
    static constexpr std::string_view SANDBOX = "dev/sandbox";
    static constexpr std::string_view TITLE = "Полевые испытания";
    static constexpr std::array<std::string_view, 2> COMPANIONS = {"1 напарник ИИ", "2 напарника ИИ"};

    static void register_scenes(SceneRegistry& registry);

    TrialMenu();
    ~TrialMenu() override;
    std::string_view get_class() const override { return "TrialMenu"; }

    // ---- Building ----
    void add_trial_row(Container& parent, std::string_view title, std::string_view description, int trial);
    static Button* add_button(Container& parent, std::string caption);

    // ---- Operations ----
    void open_battle(int trial);
    void select_role(int role_class);
    void select_weapon(int loadout);
    void open_lobby();
    void back();

    // ---- Looking in ----
    OptionButton* companions() const { return companions_; }
    const std::array<shell::RoleCard*, 4>& cards() const { return cards_; }
    OptionButton* weapon_picker() const { return weapon_picker_; }
    // The trial rows' buttons in their order on the screen, with their trials.
    struct Row {
        Button* button = nullptr;
        int trial = 0;
    };
    const std::vector<Row>& rows() const { return rows_; }

  protected:
    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

  private:
    shell::Coop* coop() const;
    void build();

    bool built_ = false;
    OptionButton* companions_ = nullptr;
    std::array<shell::RoleCard*, 4> cards_{};
    OptionButton* weapon_picker_ = nullptr;
    std::vector<Row> rows_;
};

}  // namespace qrv::trials
