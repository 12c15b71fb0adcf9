#pragma once
// The running system as the game sees it: its kind, its environment and its handlers for addresses
// and files. The desktop implementation talks to the real system; tests use FakeSystemBridge.
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/os_kind.h"

namespace qrv {

class SystemBridge {
  public:
    // Set to exactly "1" by the outside launcher that starts the game and installs its updates.
    static constexpr const char* LAUNCHER_PROTOCOL_ENV = "QRV_LAUNCHER_PROTOCOL";

    virtual ~SystemBridge() = default;

    virtual OsKind os_kind() const = 0;
    // The variable's value; none when it is not set.
    virtual std::optional<std::string> environment(std::string_view name) const = 0;
    // Hands an https:// or http:// address, or an absolute path, to the program the system uses for
    // it (a browser, a file manager, an installer). False when nothing could be started.
    virtual bool open_with_handler(const std::string& address_or_path) = 0;

    // The operating system's name and version ("Linux 6.1.0"), and the device's model name; empty
    // when the system does not say.
    virtual std::string os_name_version() const { return {}; }
    virtual std::string device_model() const { return {}; }

    // The launcher protocol variable is exactly "1".
    bool launcher_protocol() const { return environment(LAUNCHER_PROTOCOL_ENV) == "1"; }
};

}  // namespace qrv
