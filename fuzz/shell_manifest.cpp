// Arbitrary bytes as a release manifest, read both from a file and from text: reading must never
// crash or throw, the two ways must agree, and whatever validates must hold only numbers and texts
// in their ranges and survive its own JSON form unchanged.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/shell/core/release_manifest.h"

namespace {

using qrv::shell::ReleaseManifest;
using qrv::shell::ReleaseRecord;

// Aborting instead of throwing ends the process at the first broken rule, so the fuzzer keeps the
// input that caused it.
void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// One file per process, removed when the process ends.
struct ManifestFile {
    // The process id keeps parallel fuzzing processes from overwriting each other's input; process
    // 1234 uses /tmp/qrv_fuzz_manifest_1234.json.
    std::string path = "/tmp/qrv_fuzz_manifest_" + std::to_string(getpid()) + ".json";
    ~ManifestFile() { std::remove(path.c_str()); }
};

const std::string& manifest_path() {
    static const ManifestFile file;
    return file.path;
}

void check_record(const ReleaseRecord& record) {
    // A build starts at 1, while the revision below may also be 0.
    check(record.build >= 1 && record.build <= ReleaseManifest::MAX_BUILD, "build out of range");
    check(record.android_client_revision >= 0 && record.android_client_revision <= ReleaseManifest::MAX_BUILD,
          "revision out of range");
    check(!record.version.empty() && record.version.find_first_of("\r\n") == std::string::npos,
          "version empty or on two lines");
    // The JSON form goes back through the same validator, so to_json must write each compared
    // field in a form validated_release accepts.
    std::optional<ReleaseRecord> again = ReleaseManifest::validated_release(record.to_json());
    check(again.has_value() && *again == record, "a record does not survive its JSON form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    std::optional<ReleaseRecord> from_text;
    std::optional<nlohmann::json> value = ReleaseManifest::parse_manifest(text);
    // Only two reasons excuse a refusal: the text is not JSON, or it is longer than the limit. A
    // JSON text of exactly MAX_MANIFEST_SIZE bytes must still parse.
    check(value.has_value() || !nlohmann::json::accept(text) || size > ReleaseManifest::MAX_MANIFEST_SIZE,
          "a JSON text within the size limit was refused");
    if (value) {
        from_text = ReleaseManifest::validated_release(*value);
        if (from_text) check_record(*from_text);
        // Packages are read from the parsed value itself, so they are checked even when no release
        // record validated.
        for (const char* prefix : {"windows_package", "android_package"}) {
            std::optional<qrv::shell::PackageDetails> package = ReleaseManifest::package_details(*value, prefix);
            if (!package) continue;
            check(package->size_bytes >= 1 && package->size_bytes <= ReleaseManifest::MAX_PACKAGE_SIZE,
                  "package size out of range");
            check(package->sha256.size() == ReleaseManifest::SHA256_HEX_LENGTH &&
                      package->sha256.find_first_not_of("0123456789abcdef") == std::string::npos,
                  "digest is not lower-case hexadecimal");
        }
    }

    // Opening with "wb" empties the file first, so a short input keeps no tail of a longer one
    // before it.
    std::FILE* file = std::fopen(manifest_path().c_str(), "wb");
    check(file != nullptr, "cannot write the manifest file");
    check(std::fwrite(data, 1, size, file) == size, "cannot write the manifest file");
    // Closing flushes the buffered bytes; read_manifest opens the path by itself and could
    // otherwise see a cut file.
    std::fclose(file);
    std::optional<ReleaseRecord> from_file = ReleaseManifest::read_manifest(manifest_path());
    // Two empty results agree, so input refused both ways passes; a record from only one side
    // fails.
    check(from_file == from_text, "the file and its text read differently");
    return 0;
}
