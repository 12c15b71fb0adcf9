/*
 * Lets code that uses an AndroidBridge run with no Android present. A test sets the answer fields,
 * runs that code, then reads the vectors to see what was asked and in which order. The fields are
 * independent: with `runtime` false, the other calls still answer from their own fields.
 */
#pragma once
// An Android runtime for tests: answers come from fields, requests are recorded, and resume()
// plays the application coming back to the foreground.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/android_bridge.h"

namespace qrv {

class FakeAndroidBridge : public AndroidBridge {
  public:
    bool available() const override { return runtime; }
    int sdk_level() const override { return sdk; }
    std::string package_name() const override { return package; }
    std::optional<PackageArchiveInfo> package_archive_info(const std::string& absolute_path) override {
        // Recorded before the lookup, so paths without an archive entry show up too.
        inspected.push_back(absolute_path);
        auto it = archives.find(absolute_path);
        if (it == archives.end()) return std::nullopt;
        return it->second;
    }
    bool can_request_package_installs() override { return may_install; }
    bool open_settings_screen(const std::string& action, const std::string& data) override {
        // Kept even when settings_open makes the call report failure.
        settings_opened.emplace_back(action, data);
        return settings_open;
    }
    bool open_file(const std::string& absolute_path) override {
        files_opened.push_back(absolute_path);
        return file_open;
    }
    void resume() { resumed.emit(); }

    bool runtime = true;
    int sdk = 33;
    std::string package = "net.quorvel.game";
    std::map<std::string, PackageArchiveInfo> archives;  // by absolute path
    bool may_install = true;
    bool settings_open = true;
    bool file_open = true;

    // These grow with each call and are not cleared here, so a reused object still holds earlier
    // requests.
    std::vector<std::string> inspected;
    std::vector<std::pair<std::string, std::string>> settings_opened;
    std::vector<std::string> files_opened;
};

}  // namespace qrv
