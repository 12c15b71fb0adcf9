/*
 * Checks how release data in JSON becomes a ReleaseRecord, in three steps: a single build value, a
 * parsed object, then a file on disk. The first two tests run tables of input and expected result,
 * so their cases are independent of each other. The last test rewrites one temporary file between
 * reads, so each expectation there depends on the write just before it. Refused input shows as 0
 * for a build number and as an empty optional for a record.
 */
#include "game/shell/core/release_manifest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using nlohmann::json;
using qrv::shell::ReleaseManifest;
using qrv::shell::ReleaseRecord;

// Zero can stand for "no valid build" because accepted numbers start at 1. A whole real counts, so
// 3.0 gives 3 and 3.5 gives 0, but text and booleans are not converted.
TEST(ReleaseManifest, BuildNumberIsAWholeNumberFromOneToTheIntLimit) {
    // 1e300 is whole as a double yet far outside int64_t, so the range must be checked before any
    // cast, which would be undefined behaviour.
    const std::pair<json, int64_t> cases[] = {
        {json(3), 3},
        {json(3.0), 3},
        {json(3.5), 0},
        {json(0), 0},
        {json(-4), 0},
        {json(2147483647), 2147483647},
        {json(2147483648LL), 0},
        {json(2147483647.0), 2147483647},
        {json("7"), 0},
        {json(true), 0},
        {json(nullptr), 0},
        {json(1e300), 0},
        {json::object(), 0},
    };
    for (const auto& [value, build] : cases)
        EXPECT_EQ(ReleaseManifest::build_number(value), build) << value.dump();
    // NaN compares false with both bounds, so a check that only rejects values below 1 or above
    // the limit would let it through.
    EXPECT_EQ(ReleaseManifest::build_number(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ReleaseManifest::build_number(qrv::Variant(120.0)), 120);
}

TEST(ReleaseManifest, ValidatedReleaseTable) {
    struct Case {
        json manifest;
        std::optional<ReleaseRecord> record;
    };
    // A bad build or version refuses the whole record, while a bad android_client_revision, such
    // as the text "7", only falls back to 0. The version limit counts characters: 24 two-byte
    // letters take 48 bytes and pass, 25 ASCII letters fail. json("{}") is a JSON string, not an
    // empty object.
    const Case cases[] = {
        {{{"build", 3}, {"version", "1.0"}}, ReleaseRecord{3, "1.0", 0}},
        {{{"build", 3.0}, {"version", "1.0"}, {"windows_package_size", 5}}, ReleaseRecord{3, "1.0", 0}},
        {{{"build", 9}, {"version", "a"}, {"android_client_revision", 7}}, ReleaseRecord{9, "a", 7}},
        {{{"build", 9}, {"version", "a"}, {"android_client_revision", 0}}, ReleaseRecord{9, "a", 0}},
        {{{"build", 9}, {"version", "a"}, {"android_client_revision", "7"}}, ReleaseRecord{9, "a", 0}},
        {{{"build", 9}, {"version", std::string(24, 'v')}}, ReleaseRecord{9, std::string(24, 'v'), 0}},
        // 24 characters of two bytes each
        {{{"build", 9}, {"version", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"}},
         ReleaseRecord{9, "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", 0}},
        {{{"build", 9}, {"version", std::string(25, 'v')}}, std::nullopt},
        {{{"build", 9}, {"version", ""}}, std::nullopt},
        {{{"build", 9}, {"version", "1.0\n"}}, std::nullopt},
        {{{"build", 9}, {"version", "1\r0"}}, std::nullopt},
        {{{"build", 9}, {"version", 1}}, std::nullopt},
        {{{"build", 3.5}, {"version", "1"}}, std::nullopt},
        {{{"build", 0}, {"version", "1"}}, std::nullopt},
        {{{"build", 2147483648LL}, {"version", "1"}}, std::nullopt},
        {{{"version", "1"}}, std::nullopt},
        {json::array({3, "1"}), std::nullopt},
        {json("{}"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReleaseManifest::validated_release(c.manifest), c.record) << c.manifest.dump();
    }
    // A revision of 0 is left out of the JSON, and reading such a manifest gives 0 again. The
    // extra parentheses keep the macro from splitting its argument at the commas in the braces.
    EXPECT_EQ((ReleaseRecord{9, "a", 7}.to_json()),
              json({{"build", 9}, {"version", "a"}, {"android_client_revision", 7}}));
    EXPECT_EQ((ReleaseRecord{9, "a", 0}.to_json()), json({{"build", 9}, {"version", "a"}}));
}

TEST(ReleaseManifest, ReadManifestRefusesWhatItCannotTrust) {
    // The process id keeps test processes running at the same time off each other's file.
    auto path = std::filesystem::temp_directory_path() / ("manifest_" + std::to_string(::getpid()) + ".json");
    // The unnamed stream truncates the file on opening and closes at the end of the statement, so
    // the text is on disk before the next read.
    auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
    std::string valid = R"({"build": 12, "version": "0.1.12"})";

    write(valid);
    EXPECT_EQ(ReleaseManifest::read_manifest(path.string()), (ReleaseRecord{12, "0.1.12", 0}));
    // Padded to exactly the limit it still reads; one byte more and it does not.
    write(valid + std::string(ReleaseManifest::MAX_MANIFEST_SIZE - valid.size(), ' '));
    EXPECT_TRUE(ReleaseManifest::read_manifest(path.string()).has_value());
    write(valid + std::string(ReleaseManifest::MAX_MANIFEST_SIZE - valid.size() + 1, ' '));
    EXPECT_FALSE(ReleaseManifest::read_manifest(path.string()).has_value());
    write(R"({"build": 12, "version": "0.1.12")");
    EXPECT_FALSE(ReleaseManifest::read_manifest(path.string()).has_value());
    // The byte 0xff never occurs in UTF-8, so this is refused although its JSON structure is
    // complete.
    write(std::string("{\"build\": 12, \"version\": \"\xff\"}"));
    EXPECT_FALSE(ReleaseManifest::read_manifest(path.string()).has_value());
    write("");
    EXPECT_FALSE(ReleaseManifest::read_manifest(path.string()).has_value());
    // Removing the file here also sets up the missing-file case; an empty path and a directory
    // follow, and both give no record.
    std::filesystem::remove(path);
    EXPECT_FALSE(ReleaseManifest::read_manifest(path.string()).has_value());
    EXPECT_FALSE(ReleaseManifest::read_manifest("").has_value());
    EXPECT_FALSE(ReleaseManifest::read_manifest(std::filesystem::temp_directory_path().string()).has_value());
}

}  // namespace
