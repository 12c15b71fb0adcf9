/*
 * Checks two things about touch input: that preparing a branch of controls raises small sizes and
 * fonts but leaves larger ones alone, and that a point hits a control only where the control is
 * really shown. Each test builds its own 960x540 tree with the project theme installed, adds
 * controls, then calls the static TouchGui functions on them.
 */
#include "game/shell/screens/touch_gui.h"

#include <gtest/gtest.h>

#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/ui_fixture.h"
#include "game/shell/project_theme.h"

using qrv::Button;
using qrv::Vector2;
using qrv::shell::TouchGui;

TEST(TouchGuiTest, PrepareBranchOnlyEverGrowsControls) {
    qrv::test::UiTree ui{{960, 540}, [](qrv::Game& game) { qrv::shell::ProjectTheme::install(game); }};
    auto* box = ui.add<qrv::BoxContainer>(true);
    auto* wide = box->add_child(std::make_unique<Button>("wide"));
    wide->set_custom_minimum_size({100, 30});
    auto* big_font = box->add_child(std::make_unique<Button>("big"));
    big_font->add_theme_font_size_override("font_size", 22);
    auto* picker = box->add_child(std::make_unique<qrv::OptionButton>());
    auto* slider = box->add_child(std::make_unique<qrv::HSlider>());
    slider->set_custom_minimum_size({200, 10});
    auto* tall = box->add_child(std::make_unique<qrv::HSlider>());
    tall->set_custom_minimum_size({0, 60});

    TouchGui::prepare_branch(*ui.screen, ui.view);
    // The floor works on each axis by itself: width 100 is already above 64 and stays, height 30
    // rises to 64.
    EXPECT_EQ(wide->get_custom_minimum_size(), (Vector2{100, 64}));
    EXPECT_EQ(wide->get_theme_font_size("font_size"), 18);
    EXPECT_EQ(big_font->get_theme_font_size("font_size"), 22);
    EXPECT_EQ(picker->get_custom_minimum_size(), (Vector2{64, 64}));
    // The picker's popup gets its own font size, 20 rather than the button's 18, so it is read
    // through get_popup().
    EXPECT_EQ(picker->get_popup()->get_theme_font_size("font_size"), 20);
    // Sliders are raised to 44 in height only: 10 becomes 44 here, while the next slider keeps its
    // height of 60 and its width of 0.
    EXPECT_EQ(slider->get_custom_minimum_size(), (Vector2{200, 44}));
    EXPECT_EQ(tall->get_custom_minimum_size(), (Vector2{0, 60}));

    // A second pass changes nothing.
    TouchGui::prepare_branch(*ui.screen, ui.view);
    EXPECT_EQ(wide->get_custom_minimum_size(), (Vector2{100, 64}));
}

TEST(TouchGuiTest, ContainsIgnoresHiddenAndClippedAwayControls) {
    qrv::test::UiTree ui{{960, 540}, [](qrv::Game& game) { qrv::shell::ProjectTheme::install(game); }};
    auto* scroll = ui.add<qrv::ScrollContainer>();
    scroll->set_position({0, 0});
    scroll->set_size({200, 100});
    auto* column = scroll->add_child(std::make_unique<qrv::BoxContainer>(true));
    std::vector<Button*> rows;
    // Six rows of at least 50 px need 300 px in a 100 px high scroll area, so the last one starts
    // well below the visible part.
    for (int i = 0; i < 6; ++i) {
        rows.push_back(column->add_child(std::make_unique<Button>("row")));
        rows.back()->set_custom_minimum_size({180, 50});
    }
    // The rectangles read next depend on this layout pass.
    ui.layout();
    const Vector2 first = rows[0]->get_global_rect().get_center();
    const Vector2 last = rows[5]->get_global_rect().get_center();
    EXPECT_TRUE(TouchGui::contains(*rows[0], first));
    // The last row lies below the scroll area: its own rectangle holds the point, the clip does not.
    EXPECT_TRUE(rows[5]->get_global_rect().has_point(last));
    EXPECT_FALSE(TouchGui::contains(*rows[5], last));
    EXPECT_FALSE(TouchGui::contains(*rows[0], last));
    rows[0]->set_visible(false);
    EXPECT_FALSE(TouchGui::contains(*rows[0], first));
    rows[0]->set_visible(true);
    // The row's own flag is on again here, so a false result can only come from its hidden parent.
    column->set_visible(false);
    EXPECT_FALSE(TouchGui::contains(*rows[0], first));
}
