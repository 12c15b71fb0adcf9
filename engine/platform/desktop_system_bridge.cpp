#include "engine/platform/desktop_system_bridge.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/log.h"

extern char** environ;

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
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

bool DesktopSystemBridge::target_allowed(const std::string& target) {
    if (target.empty() || target.size() > MAX_TARGET) return false;
    for (unsigned char c : target)
        if (c < 0x20 || c == 0x7f) return false;
    if (starts_with(target, "https://") || starts_with(target, "http://")) {
        return target.size() > (target[4] == 's' ? 8u : 7u);
    }
    return target[0] == '/';
}

bool DesktopSystemBridge::open_with_handler(const std::string& target) {
    if (!target_allowed(target)) {
        log_warning("Refusing to open \"%s\": not an address or an absolute path", target.c_str());
        return false;
    }
    std::vector<char*> argv = {const_cast<char*>(opener_.c_str()), const_cast<char*>(target.c_str()),
                               nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, opener_.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        log_warning("Cannot start %s: %s", opener_.c_str(), std::strerror(rc));
        return false;
    }
    // Reaped in the background so no zombie stays behind; the frame does not wait for it.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child is reaped by nobody until the game exits; it was still opened.
    }
    return true;
}

}  // namespace qrv
