#pragma once
// The game's command line: the program's own switches stand before "--"; the user arguments
// ("--sandbox", "--auto", "--quit-at-finish") after it. Only user arguments reach the game's screens.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/vector2.h"

namespace qrv::shell {

struct CommandLine {
    bool headless = false;
    int64_t frames = -1;  // without end
    std::string scene;    // the first scene instead of the boot screen
    std::string screenshot;
    // "--size WxH": the window (or screenshot) size in pixels; none: the default.
    std::optional<Vector2i> size;
    std::vector<std::string> platform_args;  // anything else before "--"
    std::vector<std::string> user_args;

    static constexpr int MAX_SIZE = 16384;

    // Nothing for a switch without its value, a value that is not a whole number of frames, or a
    // size that is not two whole numbers from 1 to MAX_SIZE joined by 'x'.
    static std::optional<CommandLine> parse(const std::vector<std::string>& args);
};

}  // namespace qrv::shell
