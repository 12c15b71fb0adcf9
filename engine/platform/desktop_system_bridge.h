#pragma once
// The real system on a desktop. Addresses and files are opened by spawning the system's opener
// ("xdg-open" on Linux, "open" on macOS) directly, never through a shell, so nothing in the target
// is interpreted; targets that could pass for options or carry control characters are refused.
#include <string>

#include "engine/platform/system_bridge.h"

namespace qrv {

class DesktopSystemBridge : public SystemBridge {
  public:
    // `opener` is the program given the target as its only argument (searched in PATH).
    explicit DesktopSystemBridge(std::string opener = default_opener());

    OsKind os_kind() const override { return build_os_kind(); }
    std::optional<std::string> environment(std::string_view name) const override;
    bool open_with_handler(const std::string& address_or_path) override;
    std::string os_name_version() const override;
    std::string device_model() const override;

    static std::string default_opener();
    // An http(s) address or an absolute path without control characters, not starting with '-'.
    static bool target_allowed(const std::string& address_or_path);

  private:
    std::string opener_;
};

}  // namespace qrv
