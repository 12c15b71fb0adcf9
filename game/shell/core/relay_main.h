#pragma once
// The headless relay server's entry: reads its settings from the environment, opens the relay and
// runs it until asked to stop.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qrv::shell {

class RelayMain {
  public:
    static constexpr std::string_view DEFAULT_BIND = "127.0.0.1";
    static constexpr std::string_view LINUX_RELEASE_FILE = "/srv/games/pellidor-web/current/version.json";
    // The longest wait of the main loop for network events; it bounds how late the time limits fire.
    static constexpr int MAX_FRAME_WAIT_MS = 5;

    struct Config {
        std::string bind_address;
        std::string port_text;         // as given, blanks removed
        std::optional<uint16_t> port;  // none when the text is no port number
        std::string release_file;
    };

    // Reads an environment variable; null when unset.
    using Getenv = std::function<const char*(const char*)>;

    RelayMain() = delete;

    static Config read_config(const Getenv& getenv);
    // The whole text, blanks removed, as a decimal integer from 1 to 65535; anything else is none.
    static std::optional<uint16_t> parse_port(std::string_view text);
    static std::string trim(std::string_view text);

    // Prints "PELLIDOR RELAY READY address:port" to `out` and serves until `stop_requested` returns
    // true (exit code 0); logs the error "Cannot start Pellidor relay on %s:%d" and returns 2 when the
    // port is invalid or cannot be listened on.
    static int run(const Config& config, std::FILE* out, const std::function<bool()>& stop_requested);
};

}  // namespace qrv::shell
