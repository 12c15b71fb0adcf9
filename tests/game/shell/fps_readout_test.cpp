#include "game/shell/fps_readout.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/shell/settings.h"
#include "temp_dir.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using qrv::shell::FpsReadout;
using qrv::shell::Settings;

TEST(FpsReadout, TextFigures) {
    EXPECT_EQ(FpsReadout::format(0.0), "0 FPS · 1000.0 ms");
    EXPECT_EQ(FpsReadout::format(0.5), "0 FPS · 1000.0 ms");
    EXPECT_EQ(FpsReadout::format(60.0), "60 FPS · 16.7 ms");
    EXPECT_EQ(FpsReadout::format(143.9), "143 FPS · 6.9 ms");
}

TEST(FpsReadout, FollowsTheSettingAndRefreshesFourTimesASecond) {
    const qrv::test::TempDir temp("qrv_fps_readout_test");
    const std::filesystem::path dir = temp.path();
    Settings store(dir / "game_settings.cfg");

    GameOptions options;
    options.make_root = [] { return std::make_unique<Viewport>("root"); };
    Game game(std::move(options));
    qrv::shell::ProjectTheme::install(game);
    auto readout = std::make_unique<FpsReadout>();
    readout->store = &store;
    FpsReadout* r = static_cast<FpsReadout*>(game.tree().get_root()->add_child(std::move(readout)));
    EXPECT_FALSE(r->is_shown());
    EXPECT_FALSE(r->is_visible());

    store.set_value("global", Settings::SHOW_FPS, true);
    EXPECT_TRUE(r->is_shown());
    EXPECT_EQ(r->get_text(), "0 FPS · 1000.0 ms");  // updated at once, before a second has passed

    for (int i = 0; i < 75; ++i)
        game.iterate(1.0 / 60.0);
    // A second of 60 Hz frames has been measured and a quarter-second refresh has passed since.
    EXPECT_EQ(r->get_text(), "60 FPS · 16.7 ms");

    // A scope override does not count: the readout reads the global value only.
    store.set_value("pvp_arena", Settings::SHOW_FPS, false);
    EXPECT_TRUE(r->is_shown());
    store.set_value("global", Settings::SHOW_FPS, false);
    EXPECT_FALSE(r->is_shown());
    EXPECT_FALSE(r->is_processing());

    // Paused, it still runs.
    store.set_value("global", Settings::SHOW_FPS, true);
    game.tree().set_pause(true);
    EXPECT_TRUE(r->can_process());
    std::filesystem::remove_all(dir);
}
