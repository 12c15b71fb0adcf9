// DesktopSystemBridge's opening of addresses and files: the system's opener, spawned directly.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/desktop_system_bridge.h"

extern char** environ;

namespace qrv {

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
