/*
 * Drives the real main menu inside a running game: tests open it at a given window size, make
 * choices or push input, then read back the widgets, the layout and the session in `coop`. open()
 * has to come first, because it builds the game, sets `coop` and `menu`, and runs a few frames
 * before anything is measured. Windows are given in device pixels, while the menu's rectangles and
 * layout values are in logical pixels. The platform comes either from an argument of open() or
 * from a device service installed by its callback.
 */
#include "game/shell/screens/main_menu.h"

#include <gtest/gtest.h>

#include "engine/platform/fake_web_page_bridge.h"
#include "engine/render/viewport.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/popup_menu.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/shell/screens/role_card.h"
#include "game/shell/screens/settings_panel.h"
#include "menu_fixture.h"

using qrv::shell::Coop;
using qrv::shell::MainMenu;
using qrv::shell::RoleCard;

namespace {

class MainMenuTest : public menu_test::MenuFixture {};

}  // namespace

TEST_F(MainMenuTest, DesktopWindowScalesToTheDesignSize) {
    open({1920, 1080});
    // 1080 / 540 = 2 and 1920 / 2 = 960, so the window's right edge is at 960 in the checks below,
    // not at 1920.
    EXPECT_DOUBLE_EQ(menu->scale().scale, 2.0);
    EXPECT_EQ(menu->scale().logical_size, (qrv::Vector2i{960, 540}));
    EXPECT_EQ(tree().get_root()->as_viewport()->get_size_2d_override(), (qrv::Vector2i{960, 540}));
    EXPECT_EQ(menu->get_size(), (qrv::Vector2{960, 540}));
    EXPECT_FALSE(menu->layout().landscape);
    EXPECT_EQ(menu->layout().card_columns, 4);
    // Every card sits inside the window and none is compact.
    for (RoleCard* card : menu->cards()) {
        qrv::Rect2 r = card->get_global_rect();
        EXPECT_GE(r.position.x, 0.0f);
        EXPECT_LE(r.position.x + r.size.x, 960.0f);
        EXPECT_FALSE(card->is_compact());
        EXPECT_GT(r.size.x, 0.0f);
    }
    // Leaving gives the next scene the view as it was before the menu, not half of it.
    coop->start_solo(1);
    // The change of scene needs a frame to take place. From here on the checks go through the
    // root, not `menu`, which belongs to the scene being left.
    frames(1);
    qrv::Viewport* root = tree().get_root()->as_viewport();
    EXPECT_EQ(root->get_size_2d_override(), (qrv::Vector2i{0, 0}));
    EXPECT_FALSE(root->is_size_2d_override_stretch_enabled());
    EXPECT_EQ(root->get_visible_rect().size, (qrv::Vector2{1920, 1080}));
}

TEST_F(MainMenuTest, TheRtsButtonIsAPlainButtonAndTheWeaponPickerOpensLikeTheOthers) {
    open({1600, 900});
    qrv::Button* rts = menu->rts_button();
    EXPECT_FALSE(rts->is_toggle_mode());
    EXPECT_GE(rts->get_size().y, 44.0f);
    EXPECT_LT(menu->mode_button(0)->get_size().y, 44.0f);  // the toggles stay 39 high
    for (qrv::OptionButton* picker : {menu->weapon_picker(), menu->trial_picker()}) {
        SCOPED_TRACE(picker->get_name());
        EXPECT_GE(picker->get_custom_minimum_size().y, 44.0f);
        EXPECT_EQ(picker->get_default_cursor_shape(), qrv::Control::CursorShape::POINTING_HAND);
        // The popup is a control apart from its button, so its row spacing and font size are
        // looked up on the popup itself.
        EXPECT_EQ(picker->get_popup()->get_theme_constant("v_separation"), 18);
        EXPECT_EQ(picker->get_popup()->get_theme_font_size("font_size"), 16);
    }
}

TEST_F(MainMenuTest, ChoicesGoToTheSessionAndBack) {
    open({1600, 900});
    EXPECT_EQ(menu->cards()[0]->class_name(), "Пулемётчик");
    EXPECT_EQ(menu->cards()[2]->loadout_text(), "Webley Mk VI · аптечка");
    // Nothing has been chosen yet: the first card starts out pressed.
    EXPECT_TRUE(menu->cards()[0]->is_pressed());

    // PvP, German side: German cards, class index as role, no weapon picker.
    menu->choose_card(1);
    EXPECT_EQ(coop->role, 1);
    menu->choose_mode(1);
    menu->choose_side(1);
    EXPECT_EQ(coop->team, 1);
    EXPECT_EQ(coop->role, 1);
    EXPECT_EQ(menu->cards()[1]->class_name(), "Стрелок");
    EXPECT_EQ(menu->cards()[1]->loadout_text(), "Mauser");
    EXPECT_FALSE(menu->weapon_picker()->is_visible());
    EXPECT_EQ(menu->first_action()->get_text(), "Тренировка с ИИ");

    // Back to the British: the role comes from the loadouts again.
    menu->choose_loadout(5);
    menu->choose_side(0);
    // Loadout 5 was chosen while the German side was still active. Returning to the British must
    // bring up that 5, not the class index 1 that the role held before.
    EXPECT_EQ(coop->role, 5);
    EXPECT_EQ(menu->cards()[1]->class_name(), "Стрелок");
    EXPECT_TRUE(menu->weapon_picker()->is_visible());
    EXPECT_EQ(menu->weapon_picker()->get_item_count(), 8);
    // Role number and card index part ways here: role 5 is a loadout of card 1, so that card is
    // the pressed one.
    EXPECT_TRUE(menu->cards()[1]->is_pressed());
    EXPECT_FALSE(menu->cards()[0]->is_pressed());

    // Trials with the death run: cards hidden and locked, the host's start text counts the bots.
    menu->choose_mode(2);
    menu->choose_trial(4);
    // The session holds a scenario value, not a number; Rules::index() turns it back into the
    // index that choose_trial() was given.
    EXPECT_EQ(qrv::shell::Rules::index(coop->field_scenario), 4);
    EXPECT_FALSE(menu->view().cards_visible);
    for (RoleCard* card : menu->cards()) {
        EXPECT_FALSE(card->is_pressed());
        EXPECT_TRUE(card->is_disabled());
    }
    EXPECT_EQ(menu->start_button()->get_text(), "Начать вдвоём + 6 ботов");
}

TEST_F(MainMenuTest, ModeButtonsClickedByPointerStayExclusiveAndAPressedOneStaysPressed) {
    // At the design size one device pixel is one logical pixel, so the centre of a button's
    // rectangle can serve as the pointer position without conversion.
    open({960, 540});
    // Sends a whole click: motion to the button first, then press and release at the same point,
    // then a frame for the menu to react. The rectangle is read again on each call, since a change
    // of mode may move the buttons.
    auto click = [&](qrv::Button* b) {
        const qrv::Vector2 at = b->get_global_rect().get_center();
        tree().push_input(qrv::InputEventMouseMotion::make(at));
        tree().push_input(qrv::InputEventMouseButton::make(qrv::MouseButton::LEFT, true, at));
        tree().push_input(qrv::InputEventMouseButton::make(qrv::MouseButton::LEFT, false, at));
        frames(1);
    };
    // Gathers every pressed index instead of the first one, so a comparison with a single-element
    // list fails both when no mode is pressed and when two are.
    auto pressed = [&] {
        std::vector<int> out;
        for (int i = 0; i < 3; ++i)
            if (menu->mode_button(i)->is_pressed()) out.push_back(i);
        return out;
    };
    EXPECT_EQ(pressed(), std::vector<int>{0});
    click(menu->mode_button(1));
    EXPECT_EQ(pressed(), std::vector<int>{1});
    EXPECT_EQ(menu->first_action()->get_text(), "Тренировка с ИИ");
    // A second click on the chosen mode does not leave the menu without one.
    click(menu->mode_button(1));
    EXPECT_EQ(pressed(), std::vector<int>{1});
    // The button's toggle state and the menu's own view are separate, and the repeated click must
    // leave both at mode 1.
    EXPECT_EQ(menu->view().pressed_mode, 1);
    click(menu->mode_button(0));
    EXPECT_EQ(pressed(), std::vector<int>{0});
    EXPECT_EQ(menu->first_action()->get_text(), "Играть с ИИ");
}

TEST_F(MainMenuTest, LobbyStateFollowsTheSessionStatus) {
    open({1600, 900});
    EXPECT_FALSE(menu->lobby_panel()->is_visible());
    menu->press_create();
    EXPECT_TRUE(coop->busy);
    EXPECT_TRUE(menu->lobby_panel()->is_visible());
    EXPECT_TRUE(menu->cancel_button()->is_visible());
    EXPECT_TRUE(menu->start_button()->is_visible());
    // Nobody joins in this test, so the start button is shown but locked. The settings button
    // stays enabled while the session is busy, and the Esc steps below open that panel over the
    // lobby.
    EXPECT_TRUE(menu->start_button()->is_disabled());
    EXPECT_TRUE(menu->first_action()->is_disabled());
    EXPECT_FALSE(menu->settings_button()->is_disabled());
    // Compared with the session's own text, so the wording may change without breaking this test.
    EXPECT_EQ(menu->status_label()->get_text(), coop->status);

    // Esc while the settings panel is open closes the panel, not the lobby.
    menu->open_settings();
    frames(1);
    ASSERT_NE(menu->settings_panel(), nullptr);
    auto esc = [&] {
        tree().push_input(qrv::InputEventAction::make("ui_cancel", true));
        frames(1);
    };
    esc();
    EXPECT_EQ(menu->settings_panel(), nullptr);
    EXPECT_TRUE(coop->busy);
    // With the panel gone, the same action now reaches the lobby and ends the busy state.
    esc();
    EXPECT_FALSE(coop->busy);
}

namespace {

// Every visible control of the page lies inside the window across (the page scrolls only
// vertically), and every visible label's text fits
// its width unless it wraps or is meant to cut.
void expect_inside(qrv::Node& node, qrv::Vector2 window) {
    // Goes through the descendants depth first; the node passed in is not measured itself.
    for (int i = 0; i < node.get_child_count(); ++i) {
        qrv::Node* child = node.get_child(i);
        auto* control = dynamic_cast<qrv::Control*>(child);
        // Skipping a hidden control also skips everything below it. A node that is no control has
        // no rectangle to check, but the walk still continues into its children.
        if (control && !control->is_visible_in_tree()) continue;
        if (control) {
            qrv::Rect2 r = control->get_global_rect();
            // Half a logical pixel of slack allows for rounding: a width of 866.7 is treated as
            // 867, for example.
            EXPECT_GE(r.position.x, -0.5f) << control->get_name();
            EXPECT_LE(r.position.x + r.size.x, window.x + 0.5f) << control->get_name();
            auto* label = dynamic_cast<qrv::Label*>(control);
            if (label && !label->is_clipping_text()) {
                EXPECT_LE(label->get_minimum_size().x, r.size.x + 0.5f) << label->get_text();
            }
        }
        expect_inside(*child, window);
    }
}

}  // namespace

TEST_F(MainMenuTest, PhoneLayoutsStayInsideTheWindow) {
    struct Case {
        const char* name;
        qrv::Vector2i window;
        qrv::Vector2i logical;
        bool landscape;
        int card_columns;
    };
    const Case cases[] = {
        {"landscape phone", {2400, 1080}, {867, 390}, true, 2},
        {"portrait phone", {1080, 2400}, {390, 867}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass gets a new game and menu, so nothing carries over from the previous case. The
        // platform is set on the menu directly, without a device service.
        open(c.window, qrv::shell::MenuView::Platform::ANDROID);
        // The shorter side is 1080 in both cases and maps to 390, so turning the phone keeps the
        // scale at about 2.77 and only swaps the logical sides.
        EXPECT_NEAR(menu->scale().scale, 1080.0 / 390.0, 1e-6);
        EXPECT_EQ(menu->scale().logical_size, c.logical);
        EXPECT_EQ(menu->layout().landscape, c.landscape);
        EXPECT_EQ(menu->layout().card_columns, c.card_columns);
        for (RoleCard* card : menu->cards())
            EXPECT_EQ(card->is_compact(), c.landscape);
        // The limit is the logical size, because get_global_rect() is measured in that space; the
        // device size would let an overflow pass.
        expect_inside(*menu, qrv::Vector2(c.logical));
    }
}

TEST_F(MainMenuTest, BrowserBuildHasTheFullScreenRowAndNoLocalNetwork) {
    // Shared between the test and the device, so the effect of pressing the button can be read
    // from `page` at the end.
    auto page = std::make_shared<qrv::FakeWebPageBridge>();
    page->css_inner_width = 640;  // three device pixels per CSS pixel
    // No platform is passed, so the menu has to take it from the device. The callback installs the
    // service before the game starts and the menu is built.
    open({1920, 1080}, std::nullopt, [&](qrv::Game& g) {
        qrv::shell::PlatformButtons::Device device;
        device.os = qrv::OsKind::WEB;
        device.web = page;
        g.set_service(std::make_unique<qrv::shell::PlatformButtons::Device>(device));
    });
    EXPECT_EQ(menu->platform(), qrv::shell::MenuView::Platform::WEB);
    EXPECT_DOUBLE_EQ(menu->scale().scale, 3.0);
    EXPECT_EQ(menu->scale().logical_size, (qrv::Vector2i{640, 360}));
    // The browser menu has no such box at all, rather than a hidden one.
    EXPECT_EQ(menu->lan_box(), nullptr);
    EXPECT_EQ(menu->update_button()->get_text(), "Обновить страницу");
    ASSERT_NE(menu->platform_buttons(), nullptr);
    qrv::Button* full = menu->platform_buttons()->fullscreen_button();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(menu->platform_buttons()->menu_button(), nullptr);
    EXPECT_EQ(full->get_focus_mode(), qrv::Control::FocusMode::ALL);
    // The switch sits in the corner, clear of the title.
    const qrv::Rect2 at = full->get_global_rect();
    // The right edge is 14 logical pixels in from the window's: 640 − 14 = 626.
    EXPECT_FLOAT_EQ(at.end().x, 640 - 14);
    EXPECT_FLOAT_EQ(at.position.y, 14);
    full->press();
    EXPECT_TRUE(page->fullscreen);
}

TEST_F(MainMenuTest, AndroidPageStaysInsideTheSafeArea) {
    // A landscape phone with a cut-out of 120 device pixels on the left.
    open({2400, 1080}, std::nullopt, [&](qrv::Game& g) {
        qrv::shell::PlatformButtons::Device device;
        device.os = qrv::OsKind::ANDROID;
        // Given in device pixels: it starts at 120 and ends at 120 + 2280 = 2400, the window's
        // right edge.
        device.safe_area = [] { return std::optional<qrv::Rect2>(qrv::Rect2(120, 0, 2280, 1080)); };
        g.set_service(std::make_unique<qrv::shell::PlatformButtons::Device>(device));
    });
    EXPECT_EQ(menu->platform(), qrv::shell::MenuView::Platform::ANDROID);
    // The same cut in logical pixels, about 43.3, which is also the leftmost position a card may
    // take.
    const float cut = 120.0f * 390.0f / 1080.0f;
    EXPECT_NEAR(menu->layout().safe.position.x, cut, 0.1f);
    // 2400 × 390 / 1080 is 866.67 while the logical width is a whole 867, so the tolerance has to
    // cover that third of a pixel.
    EXPECT_NEAR(menu->layout().safe.end().x, 2400.0f * 390.0f / 1080.0f, 0.6f);
    for (RoleCard* card : menu->cards())
        EXPECT_GE(card->get_global_rect().position.x, cut);
    EXPECT_EQ(menu->update_button()->get_text(), "Обновить");
}
