#include "game/shell/screens/boot.h"

#include <gtest/gtest.h>

#include "engine/scene/game.h"
#include "game/shell/command_line.h"
#include "game/shell/screens/shell_scenes.h"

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
        options.args = line->user_args;
        Game game(std::move(options));
        qrv::shell::register_shell_scenes(game.registry());
        ASSERT_TRUE(game.start(Boot::SCENE_ID));
        EXPECT_EQ(game.tree().get_current_scene_id(), "dev/boot");
        game.iterate(1.0 / 60.0);
        EXPECT_EQ(game.tree().get_current_scene_id(), c.want);
    }
}

TEST(CommandLine, SwitchesAndTheirValues) {
    auto line = CommandLine::parse({"--headless", "--frames", "120", "--scene", "dev/sandbox", "--screenshot",
                                    "out.png", "--fullscreen", "--", "--frames", "x"});
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->headless);
    EXPECT_EQ(line->frames, 120);
    EXPECT_EQ(line->scene, "dev/sandbox");
    EXPECT_EQ(line->screenshot, "out.png");
    EXPECT_EQ(line->platform_args, std::vector<std::string>{"--fullscreen"});
    EXPECT_EQ(line->user_args, (std::vector<std::string>{"--frames", "x"}));
    for (auto bad : std::vector<std::vector<std::string>>{{"--frames"},
                                                          {"--frames", "-3"},
                                                          {"--frames", "12x"},
                                                          {"--scene"},
                                                          {"--frames", "99999999999999999999"}})
        EXPECT_FALSE(CommandLine::parse(bad)) << bad.back();
}
