#pragma once
// The game's view of the Android runtime: its activity, package manager and installer. The desktop
// implementation has none of it; tests use FakeAndroidBridge. Every call fails safely (false, none,
// 0) when the runtime is missing.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/signal.h"

namespace qrv {

// What the package manager reads from an installer package file.
struct PackageArchiveInfo {
    std::string package_name;
    int64_t version_code = 0;
};

class AndroidBridge {
  public:
    // The settings screen on which the player allows one app to install packages.
    static constexpr const char* MANAGE_UNKNOWN_APP_SOURCES = "android.settings.MANAGE_UNKNOWN_APP_SOURCES";
    // The first SDK level on which installing packages needs that per-app permission.
    static constexpr int SDK_INSTALL_PERMISSION = 26;

    virtual ~AndroidBridge() = default;

    // The runtime and its classes are reachable, with a current activity, a package manager and
    // the system's version.
    virtual bool available() const = 0;
    // The Android SDK level; 0 when unknown.
    virtual int sdk_level() const = 0;
    // The running game's package name.
    virtual std::string package_name() const = 0;
    // getPackageArchiveInfo of the file at this absolute path; none when it is no readable package.
    virtual std::optional<PackageArchiveInfo> package_archive_info(const std::string& absolute_path) = 0;
    // canRequestPackageInstalls of the game.
    virtual bool can_request_package_installs() = 0;
    // Starts the activity for an intent with this action and data URI; false when none could start.
    virtual bool open_settings_screen(const std::string& action, const std::string& data) = 0;
    // Opens the file with the system's handler for its type (for a package, the installer).
    virtual bool open_file(const std::string& absolute_path) = 0;

    // The application came back to the foreground.
    Signal<> resumed;
};

}  // namespace qrv
