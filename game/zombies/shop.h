#pragma once
// The buying and weapon-choosing part of the zombie trial's HUD: a toggle showing the shared coins,
// a panel of offer cards on two tabs, the placement row while a building is placed, and the weapon
// bar at the bottom. It only shows what the mode hands it through `update_state` and reports the
// player's choices as events; the supply rules decide.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/control.h"
#include "engine/ui/style_box_flat.h"

namespace qrv {
class Button;
class GridContainer;
class HBoxContainer;
class Label;
class PanelContainer;
class ScrollContainer;
}  // namespace qrv

namespace qrv::zombies {

class Shop : public Control {
  public:
    static constexpr std::array<const char*, 9> SHORT_NAMES = {"Colt",    "MP 18",   "Enfield", "Mauser", "Auto-5",
                                                               "Двуств.", "Vickers", "MG 08",   "Лопатка"};
    static constexpr const char* BARRIER_GROUP = "mobile_ui_barrier";
    static constexpr const char* DIRECT_GROUP = "mobile_direct_button";

    // What a card shows and whether it can be pressed.
    struct Card {
        std::string detail;
        bool disabled = false;
    };
    static Card card(int64_t id, int64_t coins, int64_t owned, bool grenade, bool enabled, double elapsed);
    static const std::array<std::vector<int64_t>, 2>& offers_by_tab();

    Shop();
    ~Shop() override;
    std::string_view get_class() const override { return "Shop"; }

    bool touch_mode = false;
    int64_t owned_weapons;
    int64_t active_weapon;

    void setup(StyleBoxRef style);
    void update_state(int64_t coins, int64_t owned, int64_t active, bool grenade, bool enabled, double elapsed);
    void toggle_shop();
    void show_category(int tab);
    void set_placement(int64_t id);
    // The touch arrows: the next owned weapon `step` (±1) along the order, wrapping.
    void cycle_weapon(int step);

    Signal<int64_t> purchase;
    Signal<int64_t> equip;
    Signal<> cancel_build;
    Signal<> rotate_build;

    Button* toggle = nullptr;
    PanelContainer* panel = nullptr;
    std::array<Button*, 2> tabs{};
    Button* close = nullptr;
    std::map<int64_t, Button*> offers;
    HBoxContainer* placement_controls = nullptr;
    Button* hint = nullptr;
    Button* turn_button = nullptr;
    HBoxContainer* inventory = nullptr;
    std::map<int64_t, Button*> slots;
    Button* previous_weapon = nullptr;
    Label* touch_weapon = nullptr;
    Button* next_weapon = nullptr;
    ScrollContainer* cards_scroll = nullptr;

    // Places the weapon bar (and sizes the card scroll) for the current screen.
    void place_bar();

  private:
    using State = std::tuple<int64_t, int64_t, int64_t, bool, bool, int64_t>;
    std::optional<State> last_state_;
};

}  // namespace qrv::zombies
