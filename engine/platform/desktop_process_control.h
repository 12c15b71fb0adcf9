#pragma once
// Quitting and restarting on a desktop. Quitting is handed to the main loop (the scene tree's
// quit); a restart is remembered, and the program's entry point calls relaunch_if_requested once
// the loop has ended, which replaces the process with a new run of the same program.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/process_control.h"

namespace qrv {

class DesktopProcessControl : public ProcessControl {
  public:
    explicit DesktopProcessControl(std::function<void(int)> quit_loop);

    void quit(int exit_code) override;
    void restart_on_exit() override { restart_ = true; }
    bool restart_requested() const { return restart_; }

    // When a restart was asked for, runs this program again with `args` (argv[0] first); returns
    // only when that failed (false) or no restart was asked for (true).
    bool relaunch_if_requested(const std::vector<std::string>& args) const;

    // Replaces the process with `program` and `args` (argv[0] first), without a shell. Returns
    // false only when that failed.
    static bool exec_program(const std::filesystem::path& program, const std::vector<std::string>& args);
    // The running program's file.
    static std::filesystem::path own_program();

  private:
    std::function<void(int)> quit_loop_;
    bool restart_ = false;
};

}  // namespace qrv
