/*
 * Builds a row of corner buttons on a fake screen for a chosen platform and web page, then checks
 * which buttons appear, where they sit and what pressing them does. The two helper functions
 * describe the platform and the page, and the fixture struct puts the row into a themed UI tree
 * and lays it out, so rectangles can be read at once. Tests that change the page keep their own
 * pointer to the fake object the row uses. The touch decision and the icon strokes are static
 * functions, checked without any tree.
 */
#include "game/shell/screens/platform_buttons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/fake_web_page_bridge.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_fixture.h"
#include "game/shell/project_theme.h"

using qrv::OsKind;
using qrv::Rect2;
using qrv::Vector2;
using qrv::shell::PlatformButtons;

namespace {

// Returned as a shared pointer so that a test can hand the page to a row and still flip its fields
// or emit its signal afterwards.
std::shared_ptr<qrv::FakeWebPageBridge> page(bool landscape_object, bool mobile, bool mobile_os = false) {
    auto p = std::make_shared<qrv::FakeWebPageBridge>();
    p->has_landscape = landscape_object;
    p->mobile = mobile;
    p->mobile_os = mobile_os;
    return p;
}

PlatformButtons::Device device(OsKind os, std::shared_ptr<qrv::WebPageBridge> web = nullptr) {
    PlatformButtons::Device d;
    d.os = os;
    d.web = std::move(web);
    return d;
}

// A row on a 960 × 540 screen.
struct Row {
    // The theme is installed through the set-up callback, before any row is added to the view.
    qrv::test::UiTree ui{{960, 540}, [](qrv::Game& game) { qrv::shell::ProjectTheme::install(game); }};
    // Not an owner: the view takes the row in add_child, so this pointer is good only while the
    // row exists.
    PlatformButtons* buttons = nullptr;

    explicit Row(PlatformButtons::Device d, std::function<void()> menu = {},
                 std::function<void()> suppress = {}, bool keyboard = false) {
        auto row = std::make_unique<PlatformButtons>();
        // The device, both actions and the focus flag are all set before add_child, so the row
        // enters the tree fully configured. The layout call comes last because the tests read
        // rectangles straight after construction.
        row->set_device(std::move(d));
        row->menu_action = std::move(menu);
        row->suppress_fire = std::move(suppress);
        row->keyboard_fullscreen = keyboard;
        buttons = ui.view->add_child(std::move(row));
        ui.layout();
    }
    Rect2 rect() const { return buttons->row()->get_global_rect(); }
};

}  // namespace

TEST(PlatformButtonsTest, WantsTouchFollowsThePlatformThenThePage) {
    struct Case {
        const char* name;
        PlatformButtons::Device device;
        bool touch;
    };
    // On the web the mobile flag counts only together with the landscape object: page(false, true)
    // gives false and page(true, true) gives true. The mobile_os flag is enough alone, as
    // page(false, false, true) shows. The desktop case sets all three flags and still expects
    // false, so the OS is decisive there.
    const Case cases[] = {
        {"android", device(OsKind::ANDROID), true},
        {"desktop ignores any page", device(OsKind::LINUX, page(true, true, true)), false},
        {"web without a page bridge", device(OsKind::WEB), false},
        {"web page without qrvLandscape", device(OsKind::WEB, page(false, true)), false},
        {"desktop browser, mobile false", device(OsKind::WEB, page(true, false)), false},
        {"desktop browser, mobile true", device(OsKind::WEB, page(true, true)), true},
        {"phone browser", device(OsKind::WEB, page(false, false, true)), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformButtons::wants_touch(c.device), c.touch) << c.name;
}

TEST(PlatformButtonsTest, RowHoldsTheButtonsThePlatformNeeds) {
    {
        SCOPED_TRACE("desktop without a leave action: empty");
        Row r(device(OsKind::LINUX));
        EXPECT_EQ(r.buttons->row()->get_child_count(), 0);
        EXPECT_EQ(r.buttons->fullscreen_button(), nullptr);
        EXPECT_EQ(r.buttons->get_layer(), 11);
    }
    {
        SCOPED_TRACE("desktop browser: the full-screen switch alone, 44 wide, in the corner");
        Row r(device(OsKind::WEB, page(true, false)));
        ASSERT_EQ(r.buttons->row()->get_child_count(), 1);
        qrv::Button* full = r.buttons->fullscreen_button();
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->get_name(), "Fullscreen");
        EXPECT_EQ(full->get_size(), (Vector2{44, 44}));
        EXPECT_EQ(full->get_tooltip_text(), "На весь экран");
        EXPECT_EQ(full->get_accessibility_name(), "На весь экран");
        EXPECT_EQ(full->get_text(), "");
        EXPECT_EQ(full->get_focus_mode(), qrv::Control::FocusMode::NONE);
        // The row is anchored by its right edge with a margin of 14, so x is 960 - 14 - 44 = 902.
        EXPECT_EQ(r.rect(), Rect2(960 - 14 - 44, 14, 44, 44));
    }
    {
        SCOPED_TRACE("touch browser with a leave action: two 64-pixel buttons, 8 apart");
        // The empty lambda still counts as a set action, so the Menu button is created, while {}
        // leaves the suppress callback unset. The final true asks for keyboard focus on the
        // full-screen switch.
        Row r(
            device(OsKind::WEB, page(true, true)), [] {}, {}, true);
        ASSERT_EQ(r.buttons->row()->get_child_count(), 2);
        EXPECT_EQ(r.buttons->row()->get_child(0), r.buttons->fullscreen_button());
        EXPECT_EQ(r.buttons->menu_button()->get_name(), "Menu");
        EXPECT_EQ(r.buttons->menu_button()->get_tooltip_text(), "Вернуться в главное меню");
        EXPECT_EQ(r.buttons->menu_button()->get_size(), (Vector2{64, 64}));
        // The width is 64 + 8 + 64 = 136, which puts the left edge at 810.
        EXPECT_EQ(r.rect(), Rect2(960 - 14 - 136, 14, 136, 64));
        // Only the full-screen switch takes the keyboard focus, and only when asked.
        EXPECT_EQ(r.buttons->fullscreen_button()->get_focus_mode(), qrv::Control::FocusMode::ALL);
        EXPECT_EQ(r.buttons->menu_button()->get_focus_mode(), qrv::Control::FocusMode::NONE);
    }
}

TEST(PlatformButtonsTest, FullScreenSwitchFollowsThePage) {
    auto web = page(true, false);
    Row r(device(OsKind::WEB, web));
    qrv::Button* full = r.buttons->fullscreen_button();
    const auto before = PlatformButtons::icon_strokes("Fullscreen", false, 44);
    full->press();
    EXPECT_TRUE(web->fullscreen);
    EXPECT_TRUE(r.buttons->is_fullscreen());
    EXPECT_EQ(full->get_tooltip_text(), "Выйти из полного экрана");
    EXPECT_EQ(full->get_accessibility_name(), "Выйти из полного экрана");
    // The page leaving full screen by itself (Esc in the browser) is followed too.
    web->fullscreen = false;
    // The signal carries no value and assigning the field notifies nobody, so the field must be
    // changed first and the signal emitted by hand.
    web->fullscreen_changed.emit();
    EXPECT_FALSE(r.buttons->is_fullscreen());
    EXPECT_EQ(full->get_tooltip_text(), "На весь экран");

    // The arrow points out of the frame, then into it; the frame stays.
    const auto after = PlatformButtons::icon_strokes("Fullscreen", true, 44);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(before[0].points, after[0].points);
    EXPECT_EQ(before[1].points.back(), (Vector2{32, 13}));  // tip at (10, -9) from the centre
    EXPECT_EQ(after[1].points.back(), (Vector2{22, 24}));   // tip at (0, 2)
    // The third stroke is the arrowhead: its middle point must coincide with the end of the shaft,
    // or the arrow would come apart in one of the two states.
    EXPECT_EQ(before[2].points[1], before[1].points.back());
    EXPECT_EQ(after[2].points[1], after[1].points.back());

    // Off the screen the row no longer listens.
    auto detached = r.ui.view->remove_child(r.buttons);
    // The result of remove_child is held until the test ends, so the dropped connection is due to
    // leaving the tree. The extra emit then checks that a page outliving the row's time on screen
    // can still signal.
    EXPECT_EQ(web->fullscreen_changed.connection_count(), 0u);
    web->fullscreen_changed.emit();
}

TEST(PlatformButtonsTest, PageWithoutLandscapeObjectLeavesTheSwitchInert) {
    auto web = page(false, false);
    Row r(device(OsKind::WEB, web));
    // The switch exists even on such a page, but a press must change neither the state nor the
    // tooltip.
    r.buttons->fullscreen_button()->press();
    EXPECT_FALSE(r.buttons->is_fullscreen());
    EXPECT_EQ(r.buttons->fullscreen_button()->get_tooltip_text(), "На весь экран");
}

TEST(PlatformButtonsTest, PressOnTheRowSuppressesFireBeforeTheAction) {
    std::vector<std::string> calls;
    // The lambdas capture calls by reference, so the vector is declared before the row and
    // outlives it.
    Row r(
        device(OsKind::LINUX), [&] { calls.push_back("menu"); }, [&] { calls.push_back("suppress"); });
    ASSERT_NE(r.buttons->menu_button(), nullptr);
    const Vector2 centre = r.buttons->menu_button()->get_global_rect().get_center();
    r.ui.move(centre);
    r.ui.press(centre);
    // Comparing the whole list after each half of the click proves both order and count:
    // suppression runs once on the press, and the action waits for the release.
    EXPECT_EQ(calls, (std::vector<std::string>{"suppress"}));
    r.ui.release(centre);
    EXPECT_EQ(calls, (std::vector<std::string>{"suppress", "menu"}));
}

TEST(PlatformButtonsTest, AndroidRowStaysInsideTheSafeArea) {
    struct Case {
        const char* name;
        std::optional<Rect2> safe;
        float right;
        float top;
    };
    // The expected values are the row's right edge and top. A safe area ending at x 900 and
    // starting at y 30 gives 886 and 44. One that starts at x 2000 misses the 960-wide view
    // entirely, so the full view is used, giving 946 and 14, the same as when nothing is reported.
    const Case cases[] = {
        {"cut-out on the right and top", Rect2(0, 30, 900, 510), 900 - 14, 30 + 14},
        {"safe area off the view", Rect2(2000, 0, 100, 100), 960 - 14, 14},
        {"none reported", std::nullopt, 960 - 14, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformButtons::Device d = device(OsKind::ANDROID);
        d.safe_area = [s = c.safe] { return s; };
        Row r(d, [] {});
        EXPECT_FLOAT_EQ(r.rect().end().x, c.right);
        EXPECT_FLOAT_EQ(r.rect().position.y, c.top);
        EXPECT_EQ(r.rect().size, (Vector2{64, 64}));
    }
}

TEST(PlatformButtonsTest, RowFollowsTheViewSize) {
    Row r(device(OsKind::LINUX), [] {});
    r.ui.view->set_size({1280, 720});
    // The new size reaches the row's rectangle through a layout pass; the left edge then moves
    // from 902 to 1222.
    r.ui.layout();
    EXPECT_EQ(r.rect(), Rect2(1280 - 14 - 44, 14, 44, 44));
}

TEST(PlatformButtonsTest, MenuIconScalesWithTheButton) {
    const auto strokes = PlatformButtons::icon_strokes("Menu", false, 64);
    ASSERT_EQ(strokes.size(), 3u);
    const float k = 64.0f / 44.0f;
    for (size_t i = 0; i < 3; ++i) {
        // The three bars lie 6 units apart around the centre at 32. With k about 1.45, y is about
        // 23.27, 32 and 40.73, and each bar runs from about 18.91 to 45.09.
        const float y = 32 + (float(i) - 1.0f) * 6 * k;
        EXPECT_FLOAT_EQ(strokes[i].width, 2 * k);
        ASSERT_EQ(strokes[i].points.size(), 2u);
        EXPECT_FLOAT_EQ(strokes[i].points[0].x, 32 - 9 * k);
        EXPECT_FLOAT_EQ(strokes[i].points[1].x, 32 + 9 * k);
        EXPECT_FLOAT_EQ(strokes[i].points[0].y, y);
    }
}
