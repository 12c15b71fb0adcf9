#pragma once
// The row of square icon buttons pinned to the top-right corner of a screen: the full-screen switch
// of the browser build and a button that leaves the current screen. It also answers, for every
// screen, whether the touch layouts are wanted. A screen-space layer above the touch controls and
// below the settings panel.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/platform/os_kind.h"
#include "engine/render/canvas_layer.h"

namespace qrv {
class BoxContainer;
class Button;
class Game;
class Viewport;
class WebPageBridge;
}  // namespace qrv

namespace qrv::shell {

class PlatformButtons : public CanvasLayer {
  public:
    static constexpr int LAYER = 11;
    static constexpr float BUTTON_SIZE = 44.0f;  // also the design box of the icons
    static constexpr float TOUCH_BUTTON_SIZE = 64.0f;
    static constexpr float MARGIN = 14.0f;
    static constexpr int GAP = 8;
    static constexpr float CORNER_RADIUS = 8.0f;
    static constexpr Color INK = Color::from_rgba8(0xf4, 0xea, 0xd0);
    static constexpr Color EDGE = Color::from_rgba8(0xa5, 0x9f, 0x80);

    static constexpr std::string_view FULLSCREEN_NAME = "Fullscreen";
    static constexpr std::string_view MENU_NAME = "Menu";
    static constexpr std::string_view ENTER_FULLSCREEN_HINT = "На весь экран";
    static constexpr std::string_view LEAVE_FULLSCREEN_HINT = "Выйти из полного экрана";
    static constexpr std::string_view MENU_HINT = "Вернуться в главное меню";

    // What the game runs on, as the row and every screen that asks about touch see it. A game
    // keeps one in its service slot; without it the build's own system and no page are assumed.
    struct Device {
        OsKind os = build_os_kind();
        // The hosting page (browser build); null: no page, every call reads false.
        std::shared_ptr<WebPageBridge> web;
        // The display's safe area in window pixels (Android); empty: none reported.
        std::function<std::optional<Rect2>()> safe_area;
    };

    // One icon stroke: an open polyline in the button's own pixels.
    struct Stroke {
        std::vector<Vector2> points;
        float width = 1.0f;
    };

    PlatformButtons();
    ~PlatformButtons() override;
    std::string_view get_class() const override { return "PlatformButtons"; }

    // ---- Class-level ----
    // True on Android; false on any other system but the browser build; there, true on an Android
    // or iOS browser, else the page's qrvLandscape.mobile (false without it).
    static bool wants_touch(const Device& device);
    // The same for the game `node` belongs to.
    static bool wants_touch(const Node& node);
    static const Device& device_of(const Game* game);
    // The strokes of a button's icon for a button of `side` pixels.
    static std::vector<Stroke> icon_strokes(std::string_view button, bool fullscreen, float side);
    // A rectangle of window pixels in `view`'s logical coordinates.
    static Rect2 window_to_view(const Viewport& view, const Rect2& window_rect);

    // ---- Set before the row enters the screen ----
    std::function<void()> menu_action;    // the leave button exists only when this is set
    std::function<void()> suppress_fire;  // runs the moment any row button goes down
    bool keyboard_fullscreen = false;
    // Overrides the game's device (tests, tools).
    void set_device(Device device) { device_ = std::move(device); }

    // ---- Looking in ----
    BoxContainer* row() const { return row_; }
    bool is_fullscreen() const { return fullscreen_; }
    Button* fullscreen_button() const { return fullscreen_button_; }
    Button* menu_button() const { return menu_button_; }
    float button_side() const;

    // Places the row in the view's corner (inside the safe area on Android).
    void layout_row();

  protected:
    void _ready() override;
    void _enter_tree() override;
    void _exit_tree() override;

  private:
    void build();
    Button* add_button(std::string_view name, std::string_view hint, std::function<void()> action);
    void fullscreen_update();
    void listen();
    const Device& device() const;

    std::optional<Device> device_;
    bool built_ = false;
    bool fullscreen_ = false;
    BoxContainer* row_ = nullptr;
    Button* fullscreen_button_ = nullptr;
    Button* menu_button_ = nullptr;
    // The page's listener, kept so that it can be removed when the row leaves.
    std::shared_ptr<WebPageBridge> listened_;
    Connection listener_;
};

}  // namespace qrv::shell
