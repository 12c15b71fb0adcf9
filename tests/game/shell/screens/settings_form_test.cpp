/*
 * Drives a SettingsForm over a Settings store whose file lies in a temporary folder, and checks
 * both what the form shows and what reaches the store. The form holds one selected scope, and
 * control(), write(), set_override() and reset() act on it, so a test picks the scope before
 * anything else. Reading the store directly with a scope name then shows whether a change stayed
 * where it belongs. A mode without an override of its own reads the global value.
 */
#include "game/shell/screens/settings_form.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"
#include <fstream>

using namespace qrv;
using qrv::shell::Settings;
using qrv::shell::SettingsForm;
namespace fs = std::filesystem;

namespace {

// The form is built on a reference to the store, so the store has to live at least as long as the
// form.
class SettingsFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = temp.path();
        store = std::make_unique<Settings>(dir / "game_settings.cfg");
        form = std::make_unique<SettingsForm>(*store);
    }
    void TearDown() override {
        // The form goes before the store it refers to, and the folder goes last, when neither
        // object is left to use it.
        form.reset();
        store.reset();
        fs::remove_all(dir);
    }
    // Turns a scope's name into the index select_scope expects. An unknown name selects nothing
    // and is caught by the assert, which ends only this helper and not the calling test.
    void select(std::string_view scope) {
        for (size_t i = 0; i < SettingsForm::SCOPES.size(); ++i)
            if (SettingsForm::SCOPES[i].name == scope) form->select_scope(int(i));
        ASSERT_EQ(form->scope(), scope);
    }

    qrv::test::TempDir temp{"qrv_settings_form"};
    fs::path dir;
    std::unique_ptr<Settings> store;
    std::unique_ptr<SettingsForm> form;
};

}  // namespace

TEST_F(SettingsFormTest, GlobalScopeShowsEverythingUsableWithoutOverrideBoxes) {
    // No scope has been selected yet: a new form starts in the global one.
    EXPECT_TRUE(form->is_global());
    for (auto key : Settings::KEYS) {
        SettingsForm::Control c = form->control(key);
        EXPECT_TRUE(c.visible) << key;
        EXPECT_TRUE(c.enabled) << key;
        EXPECT_FALSE(c.override_visible) << key;
    }
    EXPECT_EQ(form->reset_text(), "Сбросить общие настройки");
    EXPECT_FALSE(form->save_error_visible());
}

TEST_F(SettingsFormTest, OverrideBoxGatesAScopesOwnValue) {
    // The starting value is read and later negated, so the test holds whichever default the store
    // has.
    const bool global = store->value(Settings::STABILIZATION).as_bool();
    select("defense");
    EXPECT_EQ(form->reset_text(), "Вернуть общие настройки для режима");
    for (auto key : SettingsForm::GLOBAL_KEYS)
        EXPECT_FALSE(form->control(key).visible) << key;

    // Without an override the switch shows the global value and cannot be used.
    SettingsForm::Control c = form->control(Settings::STABILIZATION);
    EXPECT_TRUE(c.override_visible);
    EXPECT_FALSE(c.override_on);
    EXPECT_FALSE(c.enabled);
    EXPECT_EQ(c.value.as_bool(), global);
    form->write(Settings::STABILIZATION, !global);  // ignored while locked
    EXPECT_FALSE(store->has_override("defense", Settings::STABILIZATION));

    // Ticking the box unlocks it with the same value; flipping then changes only this scope.
    form->set_override(Settings::STABILIZATION, true);
    c = form->control(Settings::STABILIZATION);
    EXPECT_TRUE(c.override_on);
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.value.as_bool(), global);
    form->write(Settings::STABILIZATION, !global);
    EXPECT_EQ(form->control(Settings::STABILIZATION).value.as_bool(), !global);
    EXPECT_EQ(store->value(Settings::STABILIZATION).as_bool(), global);
    // A second mode is read too, since an override written for "defense" must not show in
    // "offense", which has none.
    EXPECT_EQ(store->value(Settings::STABILIZATION, "offense").as_bool(), global);

    // Clearing it brings the global value back, locked.
    form->set_override(Settings::STABILIZATION, false);
    c = form->control(Settings::STABILIZATION);
    EXPECT_FALSE(c.enabled);
    EXPECT_EQ(c.value.as_bool(), global);
}

TEST_F(SettingsFormTest, ResetClearsAScopeOrTheGlobalValuesOnly) {
    select("death_run");
    // Every key gets an override first, so the loop after the reset proves that each one is
    // removed and not just the two written below.
    for (auto key : SettingsForm::SCOPE_KEYS)
        form->set_override(key, true);
    form->write(Settings::SHARPNESS, int64_t(35));
    // -1 is a real choice in the animation picker, so it must be stored and read back like any
    // other rate.
    form->write(Settings::ANIMATION_FPS, int64_t(-1));
    EXPECT_EQ(form->control(Settings::ANIMATION_FPS).value.as_int(), -1);
    form->reset();
    for (auto key : SettingsForm::SCOPE_KEYS)
        EXPECT_FALSE(store->has_override("death_run", key)) << key;

    // The global reset leaves the modes' overrides in place.
    form->set_override(Settings::SHARPNESS, true);
    form->write(Settings::SHARPNESS, int64_t(40));
    // reset() works on the selected scope. Without this switch it would clear the override of 40
    // that has to survive; with it, the global 60 and 25 return to their defaults.
    select("global");
    form->write(Settings::SHARPNESS, int64_t(60));
    form->write(Settings::VOLUME, int64_t(25));
    form->reset();
    EXPECT_EQ(form->control(Settings::SHARPNESS).value, Settings::default_value(Settings::SHARPNESS));
    EXPECT_EQ(form->control(Settings::VOLUME).value, Settings::default_value(Settings::VOLUME));
    EXPECT_TRUE(store->has_override("death_run", Settings::SHARPNESS));
    EXPECT_EQ(store->value(Settings::SHARPNESS, "death_run").as_int(), 40);
}

TEST_F(SettingsFormTest, PickerEntriesRoundTripTheirValues) {
    auto rates = SettingsForm::animation_entries();
    ASSERT_EQ(rates.size(), Settings::ANIMATION_RATES.size());
    EXPECT_EQ(rates[0].text, "Исходная частота");
    EXPECT_EQ(rates[1].text, "Плавно");
    EXPECT_EQ(rates[4].text, "24 кадров/с");
    auto facings = SettingsForm::facing_entries();
    EXPECT_EQ(facings[0].text, "Плавный поворот");
    EXPECT_EQ(facings[3].text, "32 направлений");
    EXPECT_EQ(SettingsForm::headgear_entries()[2].value, int64_t(Settings::HELMET));
    EXPECT_EQ(SettingsForm::percent_text(35), "35%");

    // Each value is written, read back through the form and looked up again; landing on the same
    // entry shows that the picker can display what it stored.
    for (const auto& e : rates) {
        form->write(Settings::ANIMATION_FPS, e.value);
        EXPECT_EQ(SettingsForm::entry_index(rates, form->control(Settings::ANIMATION_FPS).value.as_int()),
                  SettingsForm::entry_index(rates, e.value));
    }
    // A value that no entry has gives -1, not the nearest entry.
    EXPECT_EQ(SettingsForm::entry_index(facings, 7), -1);
    // An index past the end of the scope list leaves the form in the global scope.
    form->select_scope(99);
    EXPECT_TRUE(form->is_global());
}

TEST_F(SettingsFormTest, FailedSaveShowsTheErrorLine) {
    // The folder must go first, or no file could take its path. The stream below is a temporary
    // that closes at the end of its statement, so the file exists before the write.
    fs::remove_all(dir);
    // A file where the folder should be makes every save fail.
    std::ofstream(dir.string()) << "x";
    form->write(Settings::VOLUME, int64_t(50));
    EXPECT_TRUE(form->save_error_visible());
    // The new value holds in memory although it could not be saved.
    EXPECT_EQ(form->control(Settings::VOLUME).value.as_int(), 50);
    // The blocking file has to be removed before a folder of the same name can be created; the
    // next write then saves and clears the error.
    fs::remove(dir);
    fs::create_directories(dir);
    form->write(Settings::VOLUME, int64_t(55));
    EXPECT_FALSE(form->save_error_visible());
}
