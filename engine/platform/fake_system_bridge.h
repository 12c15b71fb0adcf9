/*
 * Plays the host system without starting a process or reading the real environment. Fields are set
 * before the code under test runs, and `opened` is read afterwards.
 */
#pragma once
// A system for tests: its kind and environment are fields, and opened targets are recorded.
#include <map>
#include <string>
#include <vector>

#include "engine/platform/system_bridge.h"

namespace qrv {

class FakeSystemBridge : public SystemBridge {
  public:
    explicit FakeSystemBridge(OsKind kind = OsKind::LINUX) : kind(kind) {}

    OsKind os_kind() const override { return kind; }
    std::optional<std::string> environment(std::string_view name) const override {
        auto it = variables.find(std::string(name));
        // Only a missing key gives none; a variable stored with an empty value counts as set.
        if (it == variables.end()) return std::nullopt;
        return it->second;
    }
    bool open_with_handler(const std::string& address_or_path) override {
        // The target is recorded unchecked and before the result is known, so failed openings are
        // listed too.
        opened.push_back(address_or_path);
        return open_succeeds;
    }

    std::string os_name_version() const override { return os_name; }
    std::string device_model() const override { return model; }

    OsKind kind;
    std::string os_name = "Linux 6.1";
    std::string model = "Test PC";
    std::map<std::string, std::string> variables;
    bool open_succeeds = true;
    std::vector<std::string> opened;
};

}  // namespace qrv
