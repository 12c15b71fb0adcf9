#include "game/shell/core/relay_main.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>

#include "engine/core/log.h"
#include "game/shell/core/relay.h"

namespace qrv::shell {

namespace {

std::string environment_text(const RelayMain::Getenv& getenv, const char* name) {
    const char* value = getenv ? getenv(name) : nullptr;
    return RelayMain::trim(value ? std::string_view(value) : std::string_view());
}

}  // namespace

std::string RelayMain::trim(std::string_view text) {
    return boost::algorithm::trim_copy(std::string(text));
}

std::optional<uint16_t> RelayMain::parse_port(std::string_view raw) {
    std::string text = trim(raw);
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value < 1 || value > 65535) return std::nullopt;
    return uint16_t(value);
}

RelayMain::Config RelayMain::read_config(const Getenv& getenv) {
    Config config;
    config.release_file = environment_text(getenv, "PELLIDOR_RELEASE_FILE");
#ifdef __linux__
    if (config.release_file.empty()) config.release_file = std::string(LINUX_RELEASE_FILE);
#endif
    config.bind_address = environment_text(getenv, "PELLIDOR_RELAY_BIND");
    if (config.bind_address.empty()) config.bind_address = std::string(DEFAULT_BIND);
    config.port_text = environment_text(getenv, "PELLIDOR_RELAY_PORT");
    config.port =
        config.port_text.empty() ? std::optional<uint16_t>(Relay::PORT) : parse_port(config.port_text);
    return config;
}

int RelayMain::run(const Config& config, std::FILE* out, const std::function<bool()>& stop_requested) {
    // Only this thread ever touches the relay's sockets (nothing resolves names or posts from
    // elsewhere), so the io_context can skip its locks.
    boost::asio::io_context io(BOOST_ASIO_CONCURRENCY_HINT_UNSAFE);
    auto relay = std::make_unique<Relay>(io);
    relay->set_release_file(config.release_file);
    if (!config.port || relay->listen(*config.port, config.bind_address) != qrv::NetError::OK) {
        // A text that is no number shows as port 0; the text itself follows for the operator.
        long shown = config.port ? long(*config.port) : 0;
        if (!config.port) {
            uint64_t value = 0;
            bool digits = !config.port_text.empty() && config.port_text.size() <= 10;
            for (char c : config.port_text) {
                if (c < '0' || c > '9') digits = false;
                if (digits) value = value * 10 + uint64_t(c - '0');
            }
            if (digits && value <= 2147483647) shown = long(value);
        }
        qrv::log_error("Cannot start Pellidor relay on %s:%ld", config.bind_address.c_str(), shown);
        if (!config.port) {
            qrv::log_error("PELLIDOR_RELAY_PORT \"%s\" is not a port from 1 to 65535",
                           config.port_text.c_str());
        }
        return 2;
    }
    std::fprintf(out, "PELLIDOR RELAY READY %s:%u\n", config.bind_address.c_str(), unsigned(*config.port));
    std::fflush(out);
    relay->step();
    while (!stop_requested || !stop_requested()) {
        // Sleeps until the next network event or at most one frame, and runs one handler. Handlers
        // that became ready together run one per round without asking the kernel again, so the
        // sockets are checked once per batch of events rather than twice.
        if (io.stopped()) io.restart();
        io.run_one_for(std::chrono::milliseconds(MAX_FRAME_WAIT_MS));
        relay->step_after_io();
    }
    relay->shutdown();
    return 0;
}

}  // namespace qrv::shell
