/*
 * Builds the on-screen controls of a trial and turns button presses into signals for others to act
 * on. Setup makes the shared panel first, then the parts the given scenario needs, and last the
 * leave button, which some devices do without. Pointers to parts that were not built stay null.
 * The layer must already be under its parent when setup runs, because the choice of touch layout
 * looks at the scene tree and at a sibling node. Afterwards the trip cooldown is fed in through
 * update_trip, which smooths the time it shows.
 */
#include "game/trials/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/platform/web_page_bridge.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/style_box_flat.h"
#include "game/shell/core/rules.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/trials/race_progress.h"
#include "game/trials/trip_button.h"

namespace qrv::trials {

using shell::Rules;

Hud::Hud() {
    set_name("Hud");
    set_layer(LAYER);
}

void Hud::setup(Rules::Scenario scenario) {
    // A second call changes nothing, even for another scenario, so the controls and their signal
    // connections are not doubled.
    if (built_) return;
    built_ = true;
    auto* root = add_child(std::make_unique<Control>("Root"));
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The root covers the whole screen; if it took mouse input, clicks meant for the field would
    // stop here. The buttons below it still receive theirs.
    root->set_mouse_filter(Control::MouseFilter::IGNORE);

    panel = root->add_child(std::make_unique<PanelContainer>("Info"));
    panel->set_position(PANEL_AT);
    panel->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_bg_color(Color::html(PANEL_COLOR));
    style->set_border_color(Color::html(PANEL_EDGE));
    style->set_border_width(SIDE_BOTTOM, 1);
    style->set_content_margin(SIDE_LEFT, 14.0f);
    style->set_content_margin(SIDE_RIGHT, 14.0f);
    style->set_content_margin(SIDE_TOP, 8.0f);
    style->set_content_margin(SIDE_BOTTOM, 8.0f);
    panel->add_theme_stylebox_override("panel", style);

    // Children stack in the order they are added, so the scenario's own controls come under the
    // title, objective and metrics lines.
    rows = panel->add_child(std::make_unique<BoxContainer>(true, "Rows"));
    rows->set_mouse_filter(Control::MouseFilter::IGNORE);
    title = rows->add_child(std::make_unique<Label>());
    title->set_name("Title");
    title->set_text(std::string(Rules::TITLES[size_t(Rules::index(scenario))]));
    title->add_theme_font_size_override("font_size", TITLE_SIZE);
    title->add_theme_color_override("font_color", Color::html(TITLE_COLOR));
    objective = rows->add_child(std::make_unique<Label>());
    objective->set_name("Objective");
    metrics = rows->add_child(std::make_unique<Label>());
    metrics->set_name("Metrics");
    metrics->add_theme_color_override("font_color", Color::html(METRICS_COLOR));
    if (scenario == Rules::DEFENSE) build_shop();
    if (scenario == Rules::ARCADE) {
        march_progress = rows->add_child(std::make_unique<ProgressBar>("MarchProgress"));
        march_progress->set_min(0.0);
        march_progress->set_max(1.0);
        // A step of 0 lets the bar move smoothly instead of snapping to increments.
        march_progress->set_step(0.0);
        march_progress->set_show_percentage(false);
        march_progress->set_custom_minimum_size(MARCH_BAR_SIZE);
        march_progress->set_mouse_filter(Control::MouseFilter::IGNORE);
        auto track = std::make_shared<StyleBoxFlat>();
        track->set_bg_color(Color::html(MARCH_TRACK));
        auto fill = std::make_shared<StyleBoxFlat>();
        fill->set_bg_color(Color::html(MARCH_FILL));
        march_progress->add_theme_stylebox_override("background", track);
        march_progress->add_theme_stylebox_override("fill", fill);
    }

    if (scenario == Rules::MASS_ASSAULT) {
        orders = rows->add_child(std::make_unique<BoxContainer>(false, "Orders"));
        orders->add_theme_constant_override("separation", ORDER_GAP);
        // The index also picks the slot in recruit_buttons, which has three, so the list of
        // amounts must not grow beyond that without it.
        for (size_t i = 0; i < Rules::RECRUIT_COUNTS.size(); ++i) {
            const int amount = Rules::RECRUIT_COUNTS[i];
            // Sixteen bytes hold any int in this format: a plus, up to eleven characters and the
            // terminating zero make 13.
            char caption[16];
            std::snprintf(caption, sizeof caption, RECRUIT_FORMAT, amount);
            auto* button = orders->add_child(std::make_unique<Button>(caption));
            button->set_name("Recruit" + std::to_string(amount));
            button->set_custom_minimum_size(RECRUIT_SIZE);
            // The amount is captured by value, so each button reports its own number after the
            // loop has ended.
            button->pressed.connect(this, [this, amount] { recruit_pressed.emit(amount); });
            recruit_buttons[i] = button;
        }
        whistle = orders->add_child(std::make_unique<Button>(WHISTLE_TEXT));
        whistle->set_name("Whistle");
        whistle->set_custom_minimum_size(WHISTLE_SIZE);
        whistle->set_h_size_flags(Control::SIZE_SHRINK_BEGIN);
        whistle->pressed.connect(this, [this] { whistle_pressed.emit(); });
    }
    // This has to stay above the early return below, or touch devices would get neither the race
    // strip nor the trip button.
    if (scenario == Rules::DEATH_RUN) setup_race(*root);

    // A touch device and the browser page leave through their own corner buttons.
    const shell::PlatformButtons::Device& device =
        shell::PlatformButtons::device_of(get_tree() ? get_tree()->game() : nullptr);
    // Returning here leaves the leave pointer null, so code that uses the button has to test it.
    // Anything added after this line would be missing on touch devices and in the browser.
    if (shell::PlatformButtons::wants_touch(device) || (device.web && device.web->in_browser())) return;
    leave = root->add_child(std::make_unique<Button>(LEAVE_TEXT));
    leave->set_name("Leave");
    // With both side anchors at 1 the offsets count from the right edge, so the button keeps its
    // size, 143 by 42, at any screen width.
    leave->set_anchor(SIDE_LEFT, 1.0f);
    leave->set_anchor(SIDE_RIGHT, 1.0f);
    leave->set_anchor(SIDE_TOP, 0.0f);
    leave->set_anchor(SIDE_BOTTOM, 0.0f);
    leave->set_offset(SIDE_LEFT, LEAVE_LEFT);
    leave->set_offset(SIDE_RIGHT, LEAVE_RIGHT);
    leave->set_offset(SIDE_TOP, LEAVE_TOP);
    leave->set_offset(SIDE_BOTTOM, LEAVE_BOTTOM);
    leave->pressed.connect(this, [this] { leave_pressed.emit(); });
}

// Changes the font sizes of the objective and metrics labels, so it can run only after setup has
// made them.
void Hud::setup_race(Control& root) {
    objective->add_theme_font_size_override("font_size", 13);
    metrics->add_theme_font_size_override("font_size", 12);
    race_progress = root.add_child(std::make_unique<RaceProgress>());
    // Anchored to both sides, the strip stretches with the screen: at a width of 1280 it runs from
    // 320 to 1104. Its right end stays 19 pixels clear of the leave button, which starts at -157.
    race_progress->set_anchor(SIDE_LEFT, 0.0f);
    race_progress->set_anchor(SIDE_RIGHT, 1.0f);
    race_progress->set_anchor(SIDE_TOP, 0.0f);
    race_progress->set_anchor(SIDE_BOTTOM, 0.0f);
    race_progress->set_offset(SIDE_LEFT, 320.0f);
    race_progress->set_offset(SIDE_RIGHT, -176.0f);
    race_progress->set_offset(SIDE_TOP, 14.0f);
    race_progress->set_offset(SIDE_BOTTOM, 55.0f);

    SceneTree* tree = get_tree();
    const shell::PlatformButtons::Device& device = shell::PlatformButtons::device_of(tree ? tree->game() : nullptr);
    bool touch = shell::PlatformButtons::wants_touch(device);
    // Enabled on-screen controls beside this layer also count as touch, even when the device
    // itself does not ask for it.
    if (Node* battle = get_parent())
        if (auto* controls = battle->get_node_as<shell::MobileControls>("MobileControls"); controls && controls->is_enabled())
            touch = true;
    auto button = std::make_unique<TripButton>();
    // The mode is set while the button is still held here; the move below empties this pointer,
    // and trip_button takes over as the way to reach it.
    button->touch_mode = touch;
    trip_button = root.add_child(std::move(button));
    // All four anchors sit in the bottom-right corner, so the offsets are negative. They give a
    // button of 104 by 96 for touch and 76 by 68 otherwise.
    for (Side side : {SIDE_LEFT, SIDE_RIGHT, SIDE_TOP, SIDE_BOTTOM}) trip_button->set_anchor(side, 1.0f);
    trip_button->set_offset(SIDE_LEFT, touch ? -132.0f : -113.0f);
    trip_button->set_offset(SIDE_TOP, touch ? -124.0f : -105.0f);
    trip_button->set_offset(SIDE_RIGHT, touch ? -28.0f : -37.0f);
    trip_button->set_offset(SIDE_BOTTOM, touch ? -28.0f : -37.0f);
    trip_button->pressed.connect(this, [this] { trip_pressed.emit(); });
}

void Hud::update_trip(double left, bool available, double delta) {
    // A cooldown that is not finite reads as none left. Once stored in the displayed time, a NaN
    // could carry over into later frames.
    if (!std::isfinite(left)) left = 0.0;
    if (left > displayed_trip_time + TRIP_JUMP)
        displayed_trip_time = left;
    else
        displayed_trip_time = std::max(left, displayed_trip_time - (std::isfinite(delta) ? delta : 0.0));
    // The button exists in the death run alone; elsewhere the time is still tracked but not shown.
    if (trip_button) trip_button->update_state(displayed_trip_time, available);
}

}  // namespace qrv::trials
