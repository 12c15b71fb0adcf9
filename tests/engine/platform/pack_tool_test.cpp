// The pack tool as a release script runs it: its two lines must name the pack it wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/content.h"
#include "engine/io/io_fixtures.h"
#include "engine/io/sha256.h"
#include "engine/platform/game_pack.h"

// POSIX leaves this declaration to the program. run_tool passes it on, so the tool inherits the
// test's environment.
extern char** environ;

namespace {

using qrv::test::read_text;
using qrv::test::TempDir;
using qrv::test::write_text;

// The environment variable wins over the build-time macro of the same name; when it is unset or
// empty, the macro's folder is used.
std::string pack_tool() {
    const char* dir = std::getenv("QRV_BINARY_DIR");
    return std::string(dir && *dir ? dir : QRV_BINARY_DIR) + "/bin/quorvel-pack";
}

struct ToolRun {
    // Stays -1 when the tool could not be started or was ended by a signal, so neither can pass
    // for a real exit code.
    int exit_code = -1;
    std::string out;
};

// Runs the tool with these arguments, its standard output into a file.
ToolRun run_tool(const TempDir& dir, const std::vector<std::string>& args) {
    std::string out_file = (dir / "stdout.txt").string();
    std::string program = pack_tool();
    std::vector<char*> argv = {program.data()};
    // argv needs writable character pointers, and these copies provide them. The vector must not
    // grow or go away before the spawn, or the pointers would dangle.
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is standard output. Truncation matters because runs in one folder share
    // stdout.txt, and a refused run must not show the lines of the run before it.
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ToolRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // Waiting for the exit before the output is read means the tool has finished writing it.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = read_text(out_file);
    return run;
}

TEST(PackTool, PrintsTheSizeAndChecksumOfThePackItWrote) {
    TempDir dir;
    write_text(dir / "content/release.json", R"({"build": 130, "version": "0.1.130"})");
    write_text(dir / "content/assets/qrv/uk/a.txt", "tile");
    ToolRun run = run_tool(dir, {(dir / "content").string(), (dir / "game.pck").string()});
    ASSERT_EQ(run.exit_code, 0) << pack_tool();
    const std::string pack = read_text(dir / "game.pck");
    // The output is compared whole, so an extra line fails too. Size and checksum are worked out
    // afresh from the file on disk.
    EXPECT_EQ(run.out, "size " + std::to_string(pack.size()) + "\nsha256 " + qrv::Sha256::hex_of(pack) + "\n");
    EXPECT_TRUE(qrv::GamePack::has_signature(dir / "game.pck"));
    qrv::Content content;
    ASSERT_TRUE(content.mount_pack(dir / "game.pck").ok());
    EXPECT_EQ(content.read("assets/qrv/uk/a.txt").text(), "tile");

    // Nothing to pack, or a wrong command line: a failure code and no pack line a script could take.
    const std::pair<std::vector<std::string>, int> refusals[] = {
        {{(dir / "missing").string(), (dir / "other.pck").string()}, 1},
        {{(dir / "content").string()}, 2},
    };
    // Code 1 is a folder that could not be packed, here a missing one; code 2 is a command line
    // without the output path.
    for (const auto& [args, code] : refusals) {
        ToolRun refused = run_tool(dir, args);
        EXPECT_EQ(refused.exit_code, code) << args.size();
        EXPECT_EQ(refused.out, "") << args.size();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "other.pck"));
}

}  // namespace
