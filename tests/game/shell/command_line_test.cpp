/*
 * Feeds argument lists to CommandLine::parse and checks the optional size it returns, along with
 * the inputs that make the whole parse fail.
 */
#include "game/shell/command_line.h"

#include <gtest/gtest.h>

using qrv::Vector2i;
using qrv::shell::CommandLine;

TEST(CommandLineSize, WidthByHeightInWholePixels) {
    auto line = CommandLine::parse({"--size", "1600x900", "--screenshot", "menu.png"});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->size, (Vector2i{1600, 900}));
    EXPECT_EQ(line->screenshot, "menu.png");
    EXPECT_FALSE(CommandLine::parse({})->size);
    // After "--" it belongs to the game's screens.
    EXPECT_FALSE(CommandLine::parse({"--", "--size", "1x1"})->size);

    // Rejected are a missing, zero or negative side, a side of 16385, a capital X, a third number
    // and a blank.
    for (const char* bad : {"1600", "1600x", "x900", "0x900", "1600x0", "-5x9", "16385x10", "1600X900",
                            "16x9x4", "1600 x900", "99999999999999999999x1"})
        EXPECT_FALSE(CommandLine::parse({"--size", bad})) << bad;
    EXPECT_FALSE(CommandLine::parse({"--size"}));
}
