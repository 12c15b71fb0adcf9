#include "game/shell/core/release_manifest.h"

#include <fstream>

namespace shell {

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
    record.android_client_revision = build_number(json_member(value, "android_client_revision"));
    return record;
}

std::optional<ReleaseRecord> ReleaseManifest::read_manifest(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(MAX_MANIFEST_SIZE + 1, '\0');
    file.read(text.data(), std::streamsize(text.size()));
    if (file.bad()) return std::nullopt;
    size_t size = size_t(file.gcount());
    if (size > MAX_MANIFEST_SIZE) return std::nullopt;
    text.resize(size);
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return validated_release(value);
}

}  // namespace shell
