#pragma once
// The on-screen layer of every trial: the panel with the trial's title, its objective line and its
// metrics line (which the controller, the modes and the round state write), and the button that
// leaves the trial. A trial's own controls join the panel through `setup`. The HUD reports presses
// through its events and keeps no game state.
#include <array>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/signal.h"
#include "engine/render/canvas_layer.h"
#include "game/shell/core/rules.h"

namespace qrv {
class BoxContainer;
class Button;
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

  private:
    void setup_race(Control& root);
    bool built_ = false;
};

}  // namespace qrv::trials
