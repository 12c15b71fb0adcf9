/*
 * Starts real games at the boot scene and checks which scene follows it and what logical view the
 * root gets, then checks the command line parser by itself. The two boot tests build a game in the
 * same order: options, theme, device service if needed, scene registration, start. The parser also
 * feeds the first test, whose games receive the user arguments it sorted out.
 */
#include "game/shell/screens/boot.h"

#include <gtest/gtest.h>

#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/ui/content_scale.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/shell/command_line.h"
#include "game/shell/screens/shell_scenes.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using qrv::shell::Boot;
using qrv::shell::CommandLine;

TEST(Boot, OpensTheMenuOrTheSandboxAfterTheFirstFrame) {
    struct Case {
        std::vector<std::string> argv;
        const char* want;
    } cases[] = {
        {{}, "coop/menu"},
        {{"--", "--sandbox"}, "dev/sandbox"},
        {{"--sandbox"}, "coop/menu"},  // a platform argument, not a user one
        {{"--headless", "--", "--auto", "--sandbox"}, "dev/sandbox"},
    };
    for (const auto& c : cases) {
        auto line = CommandLine::parse(c.argv);
        ASSERT_TRUE(line);
        GameOptions options;
        // Only the arguments behind "--" are handed on. In the last case the game gets "--auto"
        // and "--sandbox", so the switch has to be found even when it is not first.
        options.args = line->user_args;
        Game game(std::move(options));
        qrv::shell::ProjectTheme::install(game);
        qrv::shell::register_shell_scenes(game.registry());
        ASSERT_TRUE(game.start(Boot::SCENE_ID));
        // start() leaves the boot scene current and the move happens in the next iterate(), so the
        // id is read on both sides of that frame.
        EXPECT_EQ(game.tree().get_current_scene_id(), "dev/boot");
        game.iterate(1.0 / 60.0);
        EXPECT_EQ(game.tree().get_current_scene_id(), c.want);
    }
}

TEST(Boot, OnAndroidTheLogicalViewTakesTheScreensShape) {
    for (OsKind os : {OsKind::ANDROID, OsKind::LINUX}) {
        SCOPED_TRACE(os_kind_name(os));
        GameOptions options;
        options.make_root = [] { return std::make_unique<Viewport>("root"); };
        Game game(std::move(options));
        qrv::shell::ProjectTheme::install(game);
        auto device = std::make_unique<qrv::shell::PlatformButtons::Device>();
        device->os = os;
        game.set_service(std::move(device));
        qrv::shell::register_shell_scenes(game.registry());
        Viewport* root = game.tree().get_root()->as_viewport();
        // No frame runs in this test, so the size must be set before start(): the override is read
        // straight after it.
        root->set_size({2400, 1080});
        ASSERT_TRUE(game.start(Boot::SCENE_ID));
        if (os == OsKind::ANDROID) {
            // 1080 / 390 device pixels per logical pixel, across the whole width: no bars.
            EXPECT_TRUE(root->is_size_2d_override_stretch_enabled());
            EXPECT_EQ(root->get_size_2d_override(),
                      ContentScale::compute({2400, 1080}, ContentScale::Platform::ANDROID).logical_size);
            // 2400 / (1080 / 390) = 866.7, rounded to 867. The literal catches a change inside
            // compute() that the comparison above would follow unnoticed.
            EXPECT_EQ(root->get_size_2d_override(), (Vector2i{867, 390}));
        } else {
            EXPECT_EQ(root->get_size_2d_override(), (Vector2i{0, 0}));
        }
    }
}

TEST(CommandLine, SwitchesAndTheirValues) {
    // The "--" ends the parser's own switches: the second "--frames" passes through with its "x"
    // unread, and 120 stays the frame count.
    auto line = CommandLine::parse({"--headless", "--frames", "120", "--scene", "dev/sandbox", "--screenshot",
                                    "out.png", "--fullscreen", "--", "--frames", "x"});
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->headless);
    EXPECT_EQ(line->frames, 120);
    EXPECT_EQ(line->scene, "dev/sandbox");
    EXPECT_EQ(line->screenshot, "out.png");
    EXPECT_EQ(line->platform_args, std::vector<std::string>{"--fullscreen"});
    EXPECT_EQ(line->user_args, (std::vector<std::string>{"--frames", "x"}));
    // Each list must yield no value at all: a missing value, a negative count, characters after
    // the digits, or a number too large even for 64 bits.
    for (auto bad : std::vector<std::vector<std::string>>{{"--frames"},
                                                          {"--frames", "-3"},
                                                          {"--frames", "12x"},
                                                          {"--scene"},
                                                          {"--frames", "99999999999999999999"}})
        EXPECT_FALSE(CommandLine::parse(bad)) << bad.back();
}
