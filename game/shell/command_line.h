#pragma once
// The game's command line: the program's own switches stand before "--"; the user arguments
// ("--sandbox", "--auto", "--quit-at-finish") after it. Only user arguments reach the game's screens.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrv::shell {

struct CommandLine {
    bool headless = false;
    int64_t frames = -1;  // without end
    std::string scene;    // the first scene instead of the boot screen
    std::string screenshot;
    std::vector<std::string> platform_args;  // anything else before "--"
    std::vector<std::string> user_args;

    // Nothing for a switch without its value or a value that is not a whole number of frames.
    static std::optional<CommandLine> parse(const std::vector<std::string>& args);
};

}  // namespace qrv::shell
