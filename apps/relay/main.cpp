// The headless relay server: settings from the environment, runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "game/shell/core/relay_main.h"

namespace {

volatile std::sig_atomic_t stop_signal = 0;

void on_signal(int) {
    stop_signal = 1;
}

}  // namespace

int main() {
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGPIPE, SIG_IGN);
    qrv::shell::RelayMain::Config config =
        qrv::shell::RelayMain::read_config([](const char* name) { return std::getenv(name); });
    return qrv::shell::RelayMain::run(config, stdout, [] { return stop_signal != 0; });
}
