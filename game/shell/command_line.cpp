#include "game/shell/command_line.h"

#include <cerrno>
#include <cstdlib>

namespace qrv::shell {

namespace {
bool parse_count(const std::string& text, int64_t& out) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::strtoll(text.c_str(), nullptr, 10);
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
