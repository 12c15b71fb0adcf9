#pragma once
// Records what the game asked of the process instead of doing it.
#include <optional>

#include "engine/platform/process_control.h"

namespace qrv {

class FakeProcessControl : public ProcessControl {
  public:
    void quit(int code) override {
        exit_code = code;
        ++quit_calls;
    }
    void restart_on_exit() override { restart = true; }

    std::optional<int> exit_code;  // the last code asked for
    int quit_calls = 0;
    bool restart = false;
};

}  // namespace qrv
