/*
 * Checks which targets may go to the system's opener, that a target arrives there as one literal
 * argument, and how the launcher variable is read. The filter is tried on its own first, then
 * open_with_handler runs with touch as the opener, which leaves a file as evidence.
 */
#include "engine/platform/desktop_system_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/io/io_fixtures.h"

namespace {

using qrv::DesktopSystemBridge;

TEST(DesktopSystemBridge, OnlyAddressesAndAbsolutePathsAreHandedOn) {
    // The explicit length 8 keeps the NUL and the byte after it; without it the string would end
    // at /tmp/a, an ordinary absolute path.
    const std::pair<std::string, bool> cases[] = {
        {"https://releases.example/pellidor/Quorvel.exe", true},
        {"http://127.0.0.1:8080/x", true},
        {"/home/player/.local/share/quorvel/weapon_lab", true},
        {"https://", false},
        {"-e", false},  // would be read as an option of the opener
        {"--help", false},
        {"relative/path", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://a.example/\nrm", false},
        {std::string("/tmp/a\0b", 8), false},
        {"", false},
    };
    for (const auto& [target, allowed] : cases)
        EXPECT_EQ(DesktopSystemBridge::target_allowed(target), allowed) << target;
}

TEST(DesktopSystemBridge, TargetReachesTheOpenerAsOneArgumentWithoutAShell) {
    qrv::test::TempDir dir;
    // `touch` stands in for the system's opener: the file it makes is named by exactly the argument.
    DesktopSystemBridge bridge("touch");
    // The space, semicolon, $( ) and quotes all mean something to a shell, so a file with exactly
    // this name shows that none was interpreted.
    std::filesystem::path target = dir / "a b;touch injected$(id)'\"";
    ASSERT_TRUE(bridge.open_with_handler(target.string()));
    // The opener may still be running when the call returns, so the file is polled for, up to 5000
    // waits of 1 ms.
    bool made = false;
    for (int i = 0; i < 5000 && !made; ++i) {
        made = std::filesystem::exists(target);
        if (!made) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(made);
    EXPECT_FALSE(std::filesystem::exists(dir / "injected"));
    EXPECT_FALSE(std::filesystem::exists("injected"));

    DesktopSystemBridge missing("quorvel-no-such-opener");
    EXPECT_FALSE(missing.open_with_handler("https://releases.example/"));
    EXPECT_FALSE(bridge.open_with_handler("-rf"));
}

TEST(DesktopSystemBridge, LauncherProtocolNeedsExactlyOne) {
    DesktopSystemBridge bridge;
    EXPECT_EQ(bridge.os_kind(), qrv::build_os_kind());
    // The value must match exactly, with no trimming of blanks or newlines; the null entry is the
    // unset variable.
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {" 1", false}, {"1\n", false},
                                                  {"", false},  {nullptr, false}};
    for (const auto& [value, expected] : cases) {
        qrv::test::ScopedEnv env(qrv::SystemBridge::LAUNCHER_PROTOCOL_ENV, value);
        EXPECT_EQ(bridge.launcher_protocol(), expected) << (value ? value : "(unset)");
    }
}

}  // namespace
