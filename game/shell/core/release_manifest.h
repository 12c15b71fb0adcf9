#pragma once
// The release manifest: validation of its JSON and reading it from a file. Shared by the relay's
// update gate and the game's update service; class-level only.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/integral_value.h"

namespace qrv {
class Content;
}

namespace qrv::shell {

// The validated form of a manifest.
struct ReleaseRecord {
    int64_t build = 0;
    std::string version;
    int64_t android_client_revision = 0;  // 0: the release names none

    // {"build", "version"} and "android_client_revision" when there is one.
    nlohmann::json to_json() const;
    bool operator==(const ReleaseRecord&) const = default;
};

// The validated form of one package a server manifest describes.
struct PackageDetails {
    int64_t size_bytes = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
    bool operator==(const PackageDetails&) const = default;
};

class ReleaseManifest {
  public:
    static constexpr size_t MAX_MANIFEST_SIZE = 4096;
    static constexpr int64_t MAX_BUILD = 2147483647;
    static constexpr size_t MAX_VERSION_LENGTH = 24;
    static constexpr int64_t MAX_PACKAGE_SIZE = 536870912;  // 512 MiB
    static constexpr size_t SHA256_HEX_LENGTH = 64;

    ReleaseManifest() = delete;

    // A whole number from 1 to 2147483647 given as an integer or an integral real, else 0.
    template <class T>
    static int64_t build_number(const T& value) {
        std::optional<int64_t> v = integral_value(value);
        return v && *v >= 1 && *v <= MAX_BUILD ? *v : 0;
    }

    // An object with a valid "build" and a "version" of 1 to 24 characters on one line; the record
    // keeps "android_client_revision" when that is a valid build number too.
    static std::optional<ReleaseRecord> validated_release(const nlohmann::json& value);

    // The validated manifest in a file; none when the file cannot be opened, is longer than 4096 bytes
    // or does not validate.
    static std::optional<ReleaseRecord> read_manifest(const std::string& path);

    // The same for a file of the game's content (through its mounts, so a mounted pack's copy wins).
    static std::optional<ReleaseRecord> read_manifest(const qrv::Content& content, std::string_view path);

    // The JSON value of a manifest text: none when it is longer than 4096 bytes or not JSON.
    static std::optional<nlohmann::json> parse_manifest(std::string_view text);

    // The package under a key prefix ("windows_package", "android_package"): prefix + "_sha256" must
    // be exactly 64 hexadecimal digits (kept in lower case) and prefix + "_size" a valid build number
    // of at most 536870912. None otherwise.
    static std::optional<PackageDetails> package_details(const nlohmann::json& manifest,
                                                         std::string_view prefix);

    // The file is a regular file of exactly that size whose SHA-256 is the one given (the size is
    // compared first, so a wrong-sized file is never read).
    static bool package_matches(const std::filesystem::path& file, const PackageDetails& details);

    // The release needs another installer package than the one installed: the installed revision is
    // 0 or less, or differs from the release's "android_client_revision" (0 when it names none).
    static bool requires_android_client(const ReleaseRecord& release, int64_t installed_revision);
};

}  // namespace qrv::shell
