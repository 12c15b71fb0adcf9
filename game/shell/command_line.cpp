/*
 * Turns the argument list into a CommandLine in one pass from left to right, using strict parsers
 * for counts and sizes. A malformed switch value abandons the whole result, while unknown
 * arguments are kept for the platform.
 */
#include "game/shell/command_line.h"

#include <cerrno>
#include <cstdlib>

namespace qrv::shell {

namespace {
bool parse_count(const std::string& text, int64_t& out) {
    // Eighteen digits fit in int64_t, so strtoll below cannot overflow and needs no errno check.
    if (text.empty() || text.size() > 18) return false;
    // Signs are refused too, so "-1" fails and a negative frame count can only be the default.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

bool parse_size(const std::string& text, Vector2i& out) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    int64_t w = 0, h = 0;
    // The split is at the first 'x': "1280x720x2" leaves "720x2" as the height, which fails the
    // digit check.
    if (!parse_count(text.substr(0, x), w) || !parse_count(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > CommandLine::MAX_SIZE || h > CommandLine::MAX_SIZE) return false;
    out = Vector2i(int32_t(w), int32_t(h));
    return true;
}
}  // namespace

std::optional<CommandLine> CommandLine::parse(const std::vector<std::string>& args) {
    CommandLine out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            out.user_args.assign(args.begin() + ptrdiff_t(i) + 1, args.end());
            break;
        }
        bool has_value = i + 1 < args.size();
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--frames") {
            if (!has_value || !parse_count(args[i + 1], out.frames)) return std::nullopt;
            // Steps over the value, so that the loop does not read it as an argument of its own.
            ++i;
        } else if (a == "--size") {
            Vector2i size;
            if (!has_value || !parse_size(args[i + 1], size)) return std::nullopt;
            out.size = size;
            ++i;
        } else if (a == "--scene" || a == "--screenshot") {
            if (!has_value || args[i + 1].empty()) return std::nullopt;
            (a == "--scene" ? out.scene : out.screenshot) = args[++i];
        } else {
            out.platform_args.push_back(a);
        }
    }
    return out;
}

}  // namespace qrv::shell
