/*
 * Turns manifest JSON into checked records and tests package files against them. Both
 * read_manifest overloads go through the same two steps, parse_manifest for size and syntax and
 * then validated_release for the fields, so a disk file and a content file meet the same rules.
 * package_details works on already parsed JSON, and its result has the form package_matches takes.
 * Rejected input comes back as an empty optional or false, and no state is kept between calls.
 */
#include "game/shell/core/release_manifest.h"

#include <fstream>

#include "engine/io/content.h"
#include "engine/io/sha256.h"

namespace qrv::shell {

nlohmann::json ReleaseRecord::to_json() const {
    nlohmann::json out = {{"build", build}, {"version", version}};
    if (android_client_revision > 0) out["android_client_revision"] = android_client_revision;
    return out;
}

namespace {

// Characters, not bytes: a parsed JSON text is valid UTF-8, so every byte that does not continue a
// sequence starts one.
size_t character_count(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) {
        // Continuation bytes have the form 10xxxxxx, so the two bytes C3 A9 of one accented letter
        // count once.
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace

std::optional<ReleaseRecord> ReleaseManifest::validated_release(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    int64_t build = build_number(json_member(value, "build"));
    if (build == 0) return std::nullopt;
    const nlohmann::json& version = json_member(value, "version");
    if (!version.is_string()) return std::nullopt;
    const std::string& text = version.get_ref<const std::string&>();
    size_t length = character_count(text);
    if (length < 1 || length > MAX_VERSION_LENGTH || text.find_first_of("\r\n") != std::string::npos) {
        return std::nullopt;
    }
    ReleaseRecord record;
    record.build = build;
    record.version = text;
    // A bad revision does not refuse the release; it becomes 0, the same as naming none.
    record.android_client_revision = build_number(json_member(value, "android_client_revision"));
    return record;
}

std::optional<ReleaseRecord> ReleaseManifest::read_manifest(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // One byte beyond the limit makes an oversized file visible: of 5000 bytes, 4097 are read and
    // the file is refused without loading the rest.
    std::string text(MAX_MANIFEST_SIZE + 1, '\0');
    file.read(text.data(), std::streamsize(text.size()));
    // Reaching the end early sets the eof and fail bits but not bad, so a short file passes here
    // and gcount gives its length.
    if (file.bad()) return std::nullopt;
    size_t size = size_t(file.gcount());
    if (size > MAX_MANIFEST_SIZE) return std::nullopt;
    text.resize(size);
    std::optional<nlohmann::json> value = parse_manifest(text);
    if (!value) return std::nullopt;
    return validated_release(*value);
}

std::optional<ReleaseRecord> ReleaseManifest::read_manifest(const qrv::Content& content,
                                                            std::string_view path) {
    qrv::FileBytes bytes = content.read(path, MAX_MANIFEST_SIZE);
    if (!bytes.ok()) return std::nullopt;
    std::optional<nlohmann::json> value = parse_manifest(bytes.text());
    if (!value) return std::nullopt;
    return validated_release(*value);
}

std::optional<nlohmann::json> ReleaseManifest::parse_manifest(std::string_view text) {
    if (text.size() > MAX_MANIFEST_SIZE) return std::nullopt;
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<PackageDetails> ReleaseManifest::package_details(const nlohmann::json& manifest,
                                                               std::string_view prefix) {
    std::string key(prefix);
    const nlohmann::json& sha = json_member(manifest, (key + "_sha256").c_str());
    if (!sha.is_string()) return std::nullopt;
    const std::string& digits = sha.get_ref<const std::string&>();
    if (digits.size() != SHA256_HEX_LENGTH) return std::nullopt;
    PackageDetails details;
    details.sha256.reserve(SHA256_HEX_LENGTH);
    for (char c : digits) {
        if (c >= '0' && c <= '9') {
            details.sha256 += c;
        } else if (c >= 'a' && c <= 'f') {
            details.sha256 += c;
        } else if (c >= 'A' && c <= 'F') {
            details.sha256 += char(c - 'A' + 'a');
        } else {
            return std::nullopt;
        }
    }
    details.size_bytes = build_number(json_member(manifest, (key + "_size").c_str()));
    // build_number returns 0 for anything invalid, so a malformed size and a size of zero are
    // refused alike.
    if (details.size_bytes == 0 || details.size_bytes > MAX_PACKAGE_SIZE) return std::nullopt;
    return details;
}

bool ReleaseManifest::package_matches(const std::filesystem::path& file, const PackageDetails& details) {
    std::error_code ec;
    if (details.size_bytes <= 0 || !std::filesystem::is_regular_file(file, ec)) return false;
    uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size != uintmax_t(details.size_bytes)) return false;
    std::optional<std::string> sha = qrv::Sha256::hex_of_file(file);
    if (!sha) return false;
    // Details filled in by a caller may hold capitals, and the string comparison is
    // case-sensitive.
    std::string expected = details.sha256;
    for (char& c : expected)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    return *sha == expected;
}

bool ReleaseManifest::requires_android_client(const ReleaseRecord& release, int64_t installed_revision) {
    // Equality counts, not order: installed 9 against a release naming 8 gives true, and a release
    // naming none gives true for every installed revision.
    return installed_revision <= 0 || installed_revision != release.android_client_revision;
}

}  // namespace qrv::shell
