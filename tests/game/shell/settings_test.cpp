/*
 * Runs the settings store against real files in a temporary directory, from loading and
 * normalising values to saving them and loading them back in a second store. A value is looked up
 * in a scope's override first, then in the global table, then in the defaults, and an override
 * that is present but invalid stops at the default. Other tests cover what happens when the file
 * cannot be parsed or written. The last ones need no file: they check the static helpers that pick
 * a scope for a scene and place the desktop window.
 */
#include "game/shell/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <toml++/toml.h>

#include "engine/core/log_capture.h"
#include "temp_dir.h"

using namespace qrv;
using qrv::shell::Settings;
namespace fs = std::filesystem;

namespace {

// Gives each test its own directory. SetUp only works out the path, so a test that never calls
// write() starts with no settings file.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = temp.path();
        file = dir / "game_settings.cfg";
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // store opens the file. Opening it also truncates, so a second call replaces the earlier
    // content.
    void write(const std::string& text) { std::ofstream(file) << text; }

    qrv::test::TempDir temp{"qrv_settings"};
    fs::path dir;
    fs::path file;
};

}  // namespace

TEST_F(SettingsTest, NoFileGivesDefaultsAndFullVolumeWithoutWriting) {
    // Starts at a value the store would not report, so reading 1.0 afterwards proves that the
    // constructor itself applied the volume.
    double volume = -1;
    Settings s(file, [&](double v) { volume = v; });
    EXPECT_EQ(volume, 1.0);
    for (auto key : Settings::KEYS)
        EXPECT_EQ(s.value(key), Settings::default_value(key)) << key;
    EXPECT_FALSE(fs::exists(file));
}

// Numbers are cut to whole ones and clamped: 55.9 reads as 55, 150 as 100 and -3 as 0. A wrong
// type or nan gives the default. Choice keys accept only listed integers, so 20 and even the real
// 24.0 fall back to 16 while 24 is kept, and show_fps = 1 does not count as true. For sharpness
// the upper limit and the default are both 100, so the inf and 1e300 rows cannot tell clamping
// from falling back.
TEST_F(SettingsTest, StoredValuesAreNormalised) {
    struct Case {
        const char* stored;
        std::string_view key;
        Variant want;
    } cases[] = {
        {"camera_sharpness = 150", Settings::SHARPNESS, 100},
        {"camera_sharpness = -3", Settings::SHARPNESS, 0},
        {"camera_sharpness = 55.9", Settings::SHARPNESS, 55},
        {"camera_sharpness = 'sharp'", Settings::SHARPNESS, 100},
        {"camera_sharpness = nan", Settings::SHARPNESS, 100},
        {"camera_sharpness = inf", Settings::SHARPNESS, 100},
        {"camera_sharpness = 1e300", Settings::SHARPNESS, 100},
        {"master_volume = -1e300", Settings::VOLUME, 0},
        {"model_animation_fps = 20", Settings::ANIMATION_FPS, 16},
        {"model_animation_fps = 24.0", Settings::ANIMATION_FPS, 16},
        {"model_animation_fps = 24", Settings::ANIMATION_FPS, 24},
        {"model_facing_steps = 0", Settings::FACING_STEPS, 0},
        {"british_headgear = 3", Settings::HEADGEAR, 0},
        {"british_headgear = 2", Settings::HEADGEAR, 2},
        {"show_fps = 1", Settings::SHOW_FPS, false},
        {"camera_stabilization = false", Settings::STABILIZATION, false},
    };
    // Every case rewrites the file and opens a new store, so no value carries over from the case
    // before.
    for (const auto& c : cases) {
        write(std::string("[global]\n") + c.stored + "\n");
        Settings s(file);
        EXPECT_EQ(s.value(c.key), c.want) << c.stored;
    }
}

TEST_F(SettingsTest, OverridesAndScopes) {
    write("[global]\ncamera_sharpness = 40\n[pvp_arena]\ncamera_sharpness = 'x'\n");
    Settings s(file);
    int changes = 0;
    s.changed.connect([&] { ++changes; });
    // An invalid override reads as the default, not as the global value.
    EXPECT_EQ(s.value(Settings::SHARPNESS, "pvp_arena"), Variant(100));
    EXPECT_EQ(s.value(Settings::SHARPNESS, "global"), Variant(40));
    EXPECT_EQ(s.value(Settings::SHARPNESS, "defense"), Variant(40));

    // Turning an override on copies the value in force, here the global 40. That is why the later
    // change of the global value to 70 does not reach this scope.
    s.set_override("defense", Settings::SHARPNESS, true);
    EXPECT_TRUE(s.has_override("defense", Settings::SHARPNESS));
    s.set_value("global", Settings::SHARPNESS, 70);
    EXPECT_EQ(s.value(Settings::SHARPNESS, "defense"), Variant(40));
    EXPECT_FALSE(s.has_override("global", Settings::SHARPNESS));
    // One signal came from set_override and one from set_value; the reads in between sent none.
    EXPECT_EQ(changes, 2);

    s.set_override("offense", Settings::SHARPNESS, false);  // nothing to remove: no save, no signal
    EXPECT_EQ(changes, 2);

    // Resetting the global scope drops its 70, so a plain read gives the default 100, but
    // overrides in other scopes stay.
    s.reset_scope("global");
    EXPECT_EQ(s.value(Settings::SHARPNESS), Variant(100));
    EXPECT_EQ(s.value(Settings::SHARPNESS, "defense"), Variant(40));
    EXPECT_EQ(changes, 3);

    // What was saved loads back the same.
    Settings again(file);
    EXPECT_EQ(again.value(Settings::SHARPNESS, "defense"), Variant(40));
    EXPECT_TRUE(again.has_override("defense", Settings::SHARPNESS));
    EXPECT_FALSE(again.has_override("pvp_arena", Settings::SHOW_FPS));
    // No .next file may remain beside the settings once the saves are done.
    EXPECT_FALSE(fs::exists(dir / "game_settings.cfg.next"));
}

TEST_F(SettingsTest, VolumeAlwaysAppliesTheGlobalValue) {
    double volume = -1;
    Settings s(file, [&](double v) { volume = v; });
    // A volume override in another scope is stored but must not change what the callback was last
    // given.
    s.set_value("pvp_arena", Settings::VOLUME, 10);
    EXPECT_EQ(volume, 1.0);
    // 25.7 is first cut to 25, then passed on as the fraction 25 / 100 = 0.25.
    s.set_value("global", Settings::VOLUME, 25.7);
    EXPECT_DOUBLE_EQ(volume, 0.25);
    s.reset_scope("global");
    EXPECT_EQ(volume, 1.0);
}

TEST_F(SettingsTest, UnreadableFileIsKeptAsideAndStoreStartsEmpty) {
    write("[global\ncamera_sharpness = = 3");
    // Has to exist before the store, because the warning is logged while the constructor loads the
    // file.
    LogCapture capture;
    Settings s(file);
    EXPECT_EQ(s.value(Settings::SHARPNESS), Variant(100));
    EXPECT_TRUE(fs::exists(dir / "game_settings.cfg.bad"));
    EXPECT_TRUE(capture.contains(LogLevel::WARNING, "Could not read game settings: "));
    // The next change writes a fresh file; the kept copy stays.
    s.set_value("global", Settings::SHOW_FPS, true);
    // A second, temporary store reads the value from disk, so this proves the save and not just
    // the memory of the first store.
    EXPECT_TRUE(Settings(file).value(Settings::SHOW_FPS).as_bool());
    EXPECT_TRUE(fs::exists(dir / "game_settings.cfg.bad"));
}

TEST_F(SettingsTest, AnUnreadableFileThatCannotBeSetAsideIsNeverWrittenOver) {
    const std::string bad = "[global\ncamera_sharpness = = 3";
    write(bad);
    // A directory with something in it occupies the .bad path, so a file cannot be renamed onto
    // it.
    fs::create_directories(dir / "game_settings.cfg.bad" / "taken");  // the rename cannot go there
    LogCapture capture;
    Settings s(file);
    s.set_value("global", Settings::SHOW_FPS, true);
    EXPECT_FALSE(s.save_error().ok());
    EXPECT_TRUE(s.value(Settings::SHOW_FPS).as_bool());  // kept in memory for the run
    std::ifstream in(file);
    // Compares the whole content: with no copy set aside, the original text must stay exactly as
    // it was.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bad);
    EXPECT_TRUE(capture.contains(LogLevel::WARNING, "Could not save game settings: "));
}

TEST_F(SettingsTest, ValuesOfNoKeysTypeReadAsDefaultsAndSurviveEverySave) {
    write(R"(stray = 5
[global]
camera_sharpness = 40
note = "kept"
list = [1, 2]
when = 2026-12-31
[global.deep]
x = 1
[pvp_arena]
camera_sharpness = "sharp"
[defense]
camera_sharpness = [1]
show_fps = { on = true }
)");
    // Run on the store before the save and on the one loaded after it, so both must read the odd
    // values alike.
    auto check = [](const Settings& store) {
        EXPECT_EQ(store.value(Settings::SHARPNESS).as_int(), 40);
        // An invalid override reads as the default, not as the global value.
        EXPECT_EQ(store.value(Settings::SHARPNESS, "pvp_arena").as_int(), 100);
        EXPECT_EQ(store.value(Settings::SHARPNESS, "defense").as_int(), 100);
        // An override counts as present even when its value has the wrong type, which is why the
        // scope reads 100 and not the global 40.
        EXPECT_TRUE(store.has_override("defense", Settings::SHARPNESS));
        EXPECT_FALSE(store.value(Settings::SHOW_FPS, "defense").as_bool());
    };
    {
        Settings s(file);
        check(s);
        s.set_value("global", Settings::VOLUME, 50);  // an unrelated change saves the whole store
    }
    Settings again(file);
    check(again);
    EXPECT_EQ(again.value(Settings::VOLUME).as_int(), 50);
    // Parsed directly with toml++, because the entries checked here belong to no settings key.
    const toml::table saved = toml::parse_file(file.string());
    EXPECT_EQ(saved["stray"].value<int64_t>(), 5);
    EXPECT_EQ(saved["global"]["note"].value<std::string>(), "kept");
    EXPECT_EQ(saved["global"]["list"][1].value<int64_t>(), 2);
    EXPECT_TRUE(saved["global"]["when"].is_date());
    EXPECT_EQ(saved["global"]["deep"]["x"].value<int64_t>(), 1);
    EXPECT_EQ(saved["pvp_arena"]["camera_sharpness"].value<std::string>(), "sharp");

    // Until the player changes that key: then the new value replaces it, or the override goes.
    again.set_value("defense", Settings::SHARPNESS, 30);
    EXPECT_EQ(again.value(Settings::SHARPNESS, "defense").as_int(), 30);
    // Removing the override uncovers the global 40; while the invalid text was there, the scope
    // read the default 100.
    again.set_override("pvp_arena", Settings::SHARPNESS, false);
    EXPECT_EQ(again.value(Settings::SHARPNESS, "pvp_arena").as_int(), 40);
    again.reset_scope("defense");
    EXPECT_FALSE(again.has_override("defense", Settings::SHOW_FPS));
    const toml::table after = toml::parse_file(file.string());
    // Resetting a scope removes its whole table from the file, including the value set just above
    // and the invalid show_fps.
    EXPECT_FALSE(after.contains("defense"));
    EXPECT_FALSE(after["pvp_arena"]["camera_sharpness"]);
    EXPECT_EQ(after["global"]["note"].value<std::string>(), "kept");
}

TEST_F(SettingsTest, FailedSaveKeepsValuesInMemory) {
    // The parent folder does not exist and the store does not create it, so the save fails.
    fs::path missing = dir / "no_such_folder" / "game_settings.cfg";
    LogCapture capture;
    Settings s(missing);
    s.set_value("global", Settings::SHOW_FPS, true);
    EXPECT_FALSE(s.save_error().ok());
    EXPECT_EQ(s.value(Settings::SHOW_FPS), Variant(true));
    EXPECT_TRUE(capture.contains(LogLevel::WARNING, "Could not save game settings: "));
}

// For the field battle the number picks the scope: 4 gives death_run and 0 gives wall_battle.
// Other paths come down to their last part without the extension, as with depot_entry.
TEST(SettingsScope, SceneScopes) {
    EXPECT_EQ(Settings::scene_scope("dev/field_tests/battle", 4), "death_run");
    EXPECT_EQ(Settings::scene_scope("dev/field_tests/battle", 0), "wall_battle");
    EXPECT_EQ(Settings::scene_scope("dev/flanders/fields", 5), "rear_life");
    EXPECT_EQ(Settings::scene_scope("coop/pvp_arena", 0), "pvp_arena");
    EXPECT_EQ(Settings::scene_scope("scenes/depot_entry.tscn", 0), "depot_entry");
}

TEST(SettingsScope, OnlyAPlainDesktopWindowWithADisplayIsFitted) {
    using State = Settings::WindowState;
    // Starts from a plain Linux window, which the first check shows is fitted, and applies one
    // change. Each false result below is therefore due to that change alone.
    auto with = [](auto change) {
        State s;
        s.os = OsKind::LINUX;
        change(s);
        return Settings::fits_window(s);
    };
    EXPECT_TRUE(with([](State&) {}));
    EXPECT_TRUE(with([](State& s) { s.os = OsKind::WINDOWS; }));
    EXPECT_TRUE(with([](State& s) { s.os = OsKind::MACOS; }));
    EXPECT_FALSE(with([](State& s) { s.os = OsKind::WEB; }));
    EXPECT_FALSE(with([](State& s) { s.os = OsKind::ANDROID; }));
    EXPECT_FALSE(with([](State& s) { s.os = OsKind::IOS; }));
    EXPECT_FALSE(with([](State& s) { s.browser = true; }));
    EXPECT_FALSE(with([](State& s) { s.headless = true; }));
    EXPECT_FALSE(with([](State& s) { s.fullscreen = true; }));
    EXPECT_FALSE(with([](State& s) { s.maximized = true; }));
    EXPECT_FALSE(with([](State& s) { s.minimized = true; }));
}

// The window is centred in the usable area: for 1920x1040 and a 1600x900 window, x is (1920 -
// 1600) / 2 = 160 and y is (1040 - 900) / 2 = 70. The area's own origin is added, so an origin of
// {100, 50} moves {60, 32} to {160, 82}. A tiny area still gives a 1x1 window, never an empty one,
// at 9 / 2 = 4 in whole numbers.
TEST(SettingsScope, DesktopWindowFits) {
    struct Case {
        Rect2i usable;
        Rect2i want;
    } cases[] = {
        {{0, 0, 1920, 1040}, {160, 70, 1600, 900}},
        {{0, 0, 1400, 784}, {60, 32, 1280, 720}},
        {{100, 50, 1400, 784}, {160, 82, 1280, 720}},
        {{0, 0, 10, 10}, {4, 4, 1, 1}},
    };
    for (const auto& c : cases) {
        Rect2i got = Settings::fit_desktop_window(c.usable);
        EXPECT_EQ(got, c.want) << c.usable.size.x << "x" << c.usable.size.y;
    }
}
