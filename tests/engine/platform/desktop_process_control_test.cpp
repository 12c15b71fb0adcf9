/*
 * Checks that quitting reaches a callback with its exit code, that a restart request is
 * remembered, and that exec passes arguments on untouched. The exec meant to succeed runs in a
 * forked child, because it replaces the process that calls it.
 */
#include "engine/platform/desktop_process_control.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/io/io_fixtures.h"

namespace {

using qrv::DesktopProcessControl;

TEST(DesktopProcessControl, QuitGoesToTheLoopAndRestartIsRemembered) {
    int asked = -1;
    DesktopProcessControl control([&](int code) { asked = code; });
    EXPECT_FALSE(control.restart_requested());
    EXPECT_TRUE(control.relaunch_if_requested({"quorvel"}));  // nothing asked: nothing done
    control.restart_on_exit();
    control.quit(47);
    EXPECT_EQ(asked, 47);
    EXPECT_TRUE(control.restart_requested());
    EXPECT_FALSE(DesktopProcessControl::own_program().empty());
}

TEST(DesktopProcessControl, ExecReplacesTheProcessWithTheArgumentsAsGiven) {
    qrv::test::TempDir dir;
    std::filesystem::path marker = dir / "started; echo shell";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DesktopProcessControl::exec_program("/usr/bin/touch", {"touch", marker.string()});
        // Leaves without running the exit handlers or flushing the buffers that the child
        // inherited from the test runner.
        _exit(3);  // reached only when exec failed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists(marker));

    // These run in the test process itself, so both must fail and return; a success would replace
    // the runner.
    EXPECT_FALSE(DesktopProcessControl::exec_program(dir / "missing-program", {"missing-program"}));
    EXPECT_FALSE(DesktopProcessControl::exec_program("/usr/bin/touch", {}));
}

}  // namespace
