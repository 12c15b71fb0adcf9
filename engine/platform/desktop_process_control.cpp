/*
 * Passes quit requests to a callback and restarts the game by replacing the running process
 * through execv. The program to run is found through the /proc/self/exe link, and an empty path
 * stands for a failed lookup.
 */
#include "engine/platform/desktop_process_control.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"

namespace qrv {

DesktopProcessControl::DesktopProcessControl(std::function<void(int)> quit_loop)
    : quit_loop_(std::move(quit_loop)) {}

void DesktopProcessControl::quit(int exit_code) {
    if (quit_loop_) quit_loop_(exit_code);
}

std::filesystem::path DesktopProcessControl::own_program() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

bool DesktopProcessControl::relaunch_if_requested(const std::vector<std::string>& args) const {
    if (!restart_) return true;
    std::filesystem::path program = own_program();
    if (program.empty()) {
        log_error("Cannot restart the game: its program file is unknown");
        return false;
    }
    return exec_program(program, args);
}

bool DesktopProcessControl::exec_program(const std::filesystem::path& program,
                                         const std::vector<std::string>& args) {
    if (program.empty() || args.empty()) return false;
    // The pointers borrow the strings in `args`, which outlive the call. execv does not modify
    // them, so casting away const is sound.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the list by this null.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // A successful execv never returns, so this point is reached only on failure.
    log_error("Cannot start %s: %s", program.c_str(), std::strerror(errno));
    return false;
}

}  // namespace qrv
