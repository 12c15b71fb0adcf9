/*
 * Answers questions about the host from the environment, uname and the firmware's product file,
 * and decides which targets may be opened. A source that cannot be read gives none, an empty
 * string or "PC", depending on the call.
 */
#include "engine/platform/desktop_system_bridge.h"
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>

namespace qrv {

namespace {

constexpr size_t MAX_TARGET = 8192;

bool starts_with(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

DesktopSystemBridge::DesktopSystemBridge(std::string opener) : opener_(std::move(opener)) {}

std::string DesktopSystemBridge::default_opener() {
    return build_os_kind() == OsKind::MACOS ? "open" : "xdg-open";
}

std::optional<std::string> DesktopSystemBridge::environment(std::string_view name) const {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

bool DesktopSystemBridge::target_allowed(const std::string& target) {
    if (target.empty() || target.size() > MAX_TARGET) return false;
    // Read as unsigned, so UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : target)
        if (c < 0x20 || c == 0x7f) return false;
    if (starts_with(target, "https://") || starts_with(target, "http://")) {
        return target.size() > (target[4] == 's' ? 8u : 7u);
    }
    return target[0] == '/';
}

std::string DesktopSystemBridge::os_name_version() const {
    utsname names{};
    if (uname(&names) != 0) return {};
    return std::string(names.sysname) + " " + names.release;
}

std::string DesktopSystemBridge::device_model() const {
    // The firmware's product name where the system shows it; one short line at most.
    std::ifstream in("/sys/class/dmi/id/product_name");
    std::string line;
    if (in && std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (line.size() > 128) line.resize(128);
        for (char& c : line)
            if ((unsigned char)c < 0x20) c = ' ';
        // A line of only spaces has been trimmed to nothing by now and falls through to the
        // default.
        if (!line.empty()) return line;
    }
    return "PC";
}

}  // namespace qrv
