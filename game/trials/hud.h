#pragma once
// The on-screen layer of every trial: the panel with the trial's title, its objective line and its
// metrics line (which the controller, the modes and the round state write), and the button that
// leaves the trial. A trial's own controls join the panel through `setup`. The HUD reports presses
// through its events and keeps no game state.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/signal.h"
#include "engine/render/canvas_layer.h"
#include "game/shell/core/rules.h"

namespace qrv {
class BoxContainer;
class Button;
class GridContainer;
class Control;
class Label;
class PanelContainer;
class ProgressBar;
}  // namespace qrv

namespace qrv::trials {

class RaceProgress;
class TripButton;

class Hud : public CanvasLayer {
  public:
    static constexpr int LAYER = 9;
    static constexpr Vector2 PANEL_AT{16.0f, 14.0f};
    static constexpr const char* PANEL_COLOR = "#142425ef";
    static constexpr const char* PANEL_EDGE = "#af9160";
    static constexpr const char* TITLE_COLOR = "#edcd8b";
    static constexpr const char* METRICS_COLOR = "#a3c7be";
    static constexpr int TITLE_SIZE = 20;
    static constexpr const char* MARCH_TRACK = "#34453c";
    static constexpr const char* MARCH_FILL = "#edcd8b";
    static constexpr Vector2 MARCH_BAR_SIZE{252.0f, 8.0f};
    static constexpr const char* LEAVE_TEXT = "К испытаниям";
    // Offsets from the top-right corner: left, top, right, bottom.
    static constexpr float LEAVE_LEFT = -157.0f, LEAVE_TOP = 14.0f, LEAVE_RIGHT = -14.0f, LEAVE_BOTTOM = 56.0f;
    // The mass assault's order row.
    static constexpr const char* RECRUIT_FORMAT = "+%d";
    static constexpr const char* WHISTLE_TEXT = "В атаку";
    static constexpr int ORDER_GAP = 6;
    static constexpr Vector2 RECRUIT_SIZE{51.0f, 43.0f};
    static constexpr Vector2 WHISTLE_SIZE{106.0f, 43.0f};

    Hud();
    std::string_view get_class() const override { return "Hud"; }

    // Builds the layer for a trial; once, right after the layer joined the controller.
    void setup(shell::Rules::Scenario scenario);
    // The death run's trip cooldown, every frame: a jump up shows at once, a small correction is
    // absorbed by the count-down.
    void update_trip(double left, bool available, double delta);

    Signal<int> recruit_pressed;
    Signal<> whistle_pressed;
    Signal<> leave_pressed;
    Signal<> trip_pressed;
    Signal<int> purchase_pressed;
    Signal<> placement_cancelled;

    Label* title = nullptr;
    Label* objective = nullptr;
    Label* metrics = nullptr;
    PanelContainer* panel = nullptr;
    BoxContainer* rows = nullptr;
    // The arcade march's time at full strength, 0 to 1; null in the other trials.
    ProgressBar* march_progress = nullptr;
    // The mass assault's recruit buttons (one per amount of RECRUIT_COUNTS) and attack button; null
    // in other trials.
    BoxContainer* orders = nullptr;
    std::array<Button*, 3> recruit_buttons{};
    Button* whistle = nullptr;
    // Null on a touch device and in the browser, which have their own way out.
    Button* leave = nullptr;
    // The death run's race strip and trip button; null in the other trials.
    RaceProgress* race_progress = nullptr;
    TripButton* trip_button = nullptr;
    double displayed_trip_time = 0.0;
    static constexpr double TRIP_JUMP = 0.18;

    // ---- The defense's shop ----
    static constexpr int SHOP_ORDERS = 13;
    struct ShopSection {
        const char* caption;
        int first, last;  // orders, inclusive
    };
    static constexpr std::array<ShopSection, 3> SHOP_SECTIONS = {{{"Бойцы", 0, 3}, {"Постройки", 4, 9}, {"Оружие", 10, 12}}};
    static constexpr const char* SHOP_TEXT = "Магазин";
    static constexpr const char* CLOSE_TEXT = "Закрыть";
    static constexpr const char* CANCEL_BUILD_TEXT = "Отменить постройку";
    static constexpr const char* BALANCE_FORMAT = "Казна · %d монет";
    static constexpr const char* CARD_FORMAT = "%s\n%d монет%s";
    static constexpr const char* HINT_FORMAT = "%s · %d монет\nУкажите место на поле";
    static constexpr const char* SHOP_COLOR = "#172726fa";
    static constexpr const char* SHOP_EDGE = "#a18a63";
    static constexpr const char* BARRIER_GROUP = "mobile_ui_barrier";
    static constexpr float SHOP_WIDTH = 402.0f;
    static constexpr float SHOP_TOP = 72.0f;
    static constexpr float SHOP_MARGIN = 16.0f;
    // How long a refusal stays in the hint, seconds.
    static constexpr double NOTICE_TIME = 3.0;
    // Reasons on the cards and in the hint.
    static constexpr const char* TROOP_LIMIT_TEXT = "Лимит бойцов";
    static constexpr const char* OWNED_TEXT = "Уже куплено";
    static constexpr const char* RIFLE_FIRST_TEXT = "Сначала винтовка";
    static constexpr const char* COINS_SHORT_FORMAT = "Не хватает %d";
    static constexpr const char* STRUCTURE_LIMIT_TEXT = "Лимит построек";
    static constexpr const char* OUTSIDE_TEXT = "Вне зоны постройки";
    static constexpr const char* TOO_CLOSE_TEXT = "Слишком близко к постройке";
    static constexpr const char* OCCUPIED_TEXT = "Место занято бойцом";

    Button* shop_toggle = nullptr;
    PanelContainer* shop_surface = nullptr;
    Label* shop_balance = nullptr;
    Label* build_hint = nullptr;
    Button* cancel_button = nullptr;
    int shop_category = 0;
    std::array<Button*, SHOP_ORDERS> shop_buttons{};
    std::array<Button*, 3> shop_tabs{};

    void layout_shop();
    void close_shop();
    void set_shop_category(int tab);
    // The hint and the cancel button while a structure is placed (order ≥ 0); −1 hides them.
    void select_build(int order);
    // Every card's caption and state; `structures` counts those bought this round.
    void update_shop(int coins, int kit, bool grenade, int soldiers, int structures, bool available);
    // The first reason a card cannot be bought, or "".
    static std::string shop_reason(int order, int coins, int kit, bool grenade, int soldiers, int structures);
    // A refusal in the hint for a while (or until a placement shows its own).
    void show_notice(const std::string& text);
    bool shop_open() const;

  protected:
    void _process(double delta) override;

  private:
    void build_shop();
    void setup_race(Control& root);
    bool built_ = false;
    int placing_ = -1;
    double notice_left_ = 0.0;
};

}  // namespace qrv::trials
