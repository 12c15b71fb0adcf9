#pragma once
// Away from Android there is no runtime to talk to: every call fails.
#include "engine/platform/android_bridge.h"

namespace qrv {

class DesktopAndroidBridge : public AndroidBridge {
  public:
    bool available() const override { return false; }
    int sdk_level() const override { return 0; }
    std::string package_name() const override { return {}; }
    std::optional<PackageArchiveInfo> package_archive_info(const std::string&) override {
        return std::nullopt;
    }
    bool can_request_package_installs() override { return false; }
    bool open_settings_screen(const std::string&, const std::string&) override { return false; }
    bool open_file(const std::string&) override { return false; }
};

}  // namespace qrv
