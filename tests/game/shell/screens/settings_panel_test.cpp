#include "game/shell/screens/settings_panel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/check_button.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/ui_fixture.h"
#include "game/shell/project_theme.h"

using qrv::Key;
using qrv::shell::Settings;
using qrv::shell::SettingsForm;
using qrv::shell::SettingsPanel;
namespace fs = std::filesystem;

namespace {

// A screen with two buttons of its own and the panel above it, on a store in a folder of its own.
class SettingsPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = temp.path();
        store = std::make_unique<Settings>(dir / "game_settings.cfg");
        behind = {ui.add<qrv::Button>("behind one"), ui.add<qrv::Button>("behind two")};
        behind[1]->set_position({0, 60});
        for (qrv::Button* b : behind) {
            b->set_size({120, 40});
            b->set_focus_mode(qrv::Control::FocusMode::ALL);
        }
        open();
    }
    void TearDown() override {
        // The panel must not outlive its store; a closed one may be gone already.
        if (auto* alive = qrv::ObjectDB::get_as<SettingsPanel>(panel_id)) ui.view->remove_child(alive);
        fs::remove_all(dir);
    }
    void open() {
        panel = ui.view->add_child(std::make_unique<SettingsPanel>(*store));
        panel_id = panel->get_instance_id();
        panel->closed.connect([this] { ++closings; });
        ui.layout();
    }
    void scope(std::string_view name) {
        for (size_t i = 0; i < SettingsForm::SCOPES.size(); ++i)
            if (SettingsForm::SCOPES[i].name == name) panel->scope_picker()->select(int(i));
        panel->scope_picker()->item_selected.emit(panel->scope_picker()->get_selected());
        ui.layout();
    }
    bool focus_inside() const {
        qrv::Control* f = ui.gui().get_focus_owner();
        return f && panel->is_ancestor_of(f);
    }

    mutable qrv::test::UiTree ui{{960, 540}, [](qrv::Game& game) { qrv::shell::ProjectTheme::install(game); }};
    qrv::test::TempDir temp{"qrv_settings_panel"};
    fs::path dir;
    std::unique_ptr<Settings> store;
    std::array<qrv::Button*, 2> behind{};
    SettingsPanel* panel = nullptr;
    qrv::ObjectId panel_id;
    int closings = 0;
};

}  // namespace

TEST_F(SettingsPanelTest, ControlsDriveTheStoreAndFollowTheOverrides) {
    // Everything in the global scope is usable and written there.
    EXPECT_FALSE(panel->override_box(0)->is_visible_in_tree());
    EXPECT_TRUE(panel->global_group()->is_visible_in_tree());
    EXPECT_EQ(panel->reset_button()->get_text(), "Сбросить общие настройки");
    panel->camera_switch()->set_pressed(false);
    EXPECT_FALSE(store->value(Settings::STABILIZATION, Settings::GLOBAL).as_bool());

    // A mode's scope: the override box gates its own value, the global-only group hides.
    scope("pvp_arena");
    EXPECT_FALSE(panel->global_group()->is_visible_in_tree());
    EXPECT_EQ(panel->reset_button()->get_text(), "Вернуть общие настройки для режима");
    qrv::CheckBox* camera_override = panel->override_box(0);
    ASSERT_TRUE(camera_override->is_visible_in_tree());
    EXPECT_FALSE(camera_override->is_pressed());
    EXPECT_TRUE(panel->camera_switch()->is_disabled());
    camera_override->set_pressed(true);
    EXPECT_TRUE(store->has_override("pvp_arena", Settings::STABILIZATION));
    EXPECT_FALSE(panel->camera_switch()->is_disabled());
    panel->camera_switch()->set_pressed(true);
    EXPECT_TRUE(store->value(Settings::STABILIZATION, "pvp_arena").as_bool());
    EXPECT_FALSE(store->value(Settings::STABILIZATION, Settings::GLOBAL).as_bool());

    // The sharpness slider is locked until its own box is ticked.
    EXPECT_FALSE(panel->sharpness_slider()->is_editable());
    panel->override_box(1)->set_pressed(true);
    EXPECT_TRUE(panel->sharpness_slider()->is_editable());
    panel->sharpness_slider()->set_value(35);
    EXPECT_EQ(store->value(Settings::SHARPNESS, "pvp_arena").as_int(), 35);
    EXPECT_EQ(panel->sharpness_label()->get_text(), "35%");

    // Reset gives the mode the global values again and unticks its boxes.
    panel->reset_button()->press();
    EXPECT_FALSE(store->has_override("pvp_arena", Settings::STABILIZATION));
    EXPECT_FALSE(store->has_override("pvp_arena", Settings::SHARPNESS));
    EXPECT_FALSE(panel->override_box(0)->is_pressed());
    EXPECT_FALSE(panel->camera_switch()->is_pressed());
    EXPECT_TRUE(panel->camera_switch()->is_disabled());
}

TEST_F(SettingsPanelTest, EveryPickerEntryChosenFromItsListIsTheValueStored) {
    struct Picker {
        qrv::OptionButton* button;
        std::string_view key;
        std::vector<SettingsForm::Entry> entries;
    };
    for (const Picker& p : {Picker{panel->animation_picker(), Settings::ANIMATION_FPS, SettingsForm::animation_entries()},
                            Picker{panel->facing_picker(), Settings::FACING_STEPS, SettingsForm::facing_entries()}}) {
        ASSERT_EQ(p.button->get_item_count(), int(p.entries.size()));
        for (size_t i = 0; i < p.entries.size(); ++i) {
            SCOPED_TRACE(p.entries[i].text);
            p.button->show_popup();
            p.button->get_popup()->activate_item(int(i));
            ui.layout();
            // "Исходная частота" is -1: an id, not "no id".
            EXPECT_EQ(store->value(p.key).as_int(), p.entries[i].value);
        }
    }
}

TEST_F(SettingsPanelTest, KeyboardFocusStaysInsideThePanel) {
    EXPECT_TRUE(focus_inside());
    for (int i = 0; i < 60; ++i) {
        ui.key(i % 3 == 2 ? Key::UP : Key::TAB, i % 5 == 4 ? uint32_t(qrv::KEY_MASK_SHIFT) : 0u);
        ASSERT_TRUE(focus_inside()) << "after key " << i;
    }
    // A grab from outside (code behind the panel, a click that slipped through) is refused.
    behind[0]->grab_focus();
    EXPECT_TRUE(focus_inside());
    // The focused control vanishing (a scope without the global group) does not free the focus.
    panel->fps_switch()->grab_focus();
    scope("arcade");
    ui.key(Key::TAB);
    EXPECT_TRUE(focus_inside());
    // The picker's list is part of the panel while it is open.
    panel->animation_picker()->show_popup();
    ui.layout();
    ui.key(Key::DOWN);
    EXPECT_TRUE(panel->animation_picker()->get_popup()->is_open());

    // Once closed, the screen behind may take the focus again.
    panel->animation_picker()->get_popup()->hide();
    panel->close();
    ui.frame();
    behind[1]->grab_focus();
    EXPECT_TRUE(behind[1]->has_focus());
}

TEST_F(SettingsPanelTest, CancelClosesAfterAnOpenListAndDoneCloses) {
    panel->animation_picker()->show_popup();
    ui.layout();
    ui.tree.push_input(qrv::InputEventAction::make("ui_cancel", true));
    EXPECT_FALSE(panel->animation_picker()->get_popup()->is_open());
    EXPECT_EQ(closings, 0);
    ui.tree.push_input(qrv::InputEventAction::make("ui_cancel", true));
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(panel->is_closed());
    ui.frame();

    open();
    panel->done_button()->press();
    EXPECT_EQ(closings, 2);
}
