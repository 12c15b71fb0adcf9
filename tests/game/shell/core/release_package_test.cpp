/*
 * Checks the steps between a manifest's text and the decision on a downloaded package.
 * PackageDetails links two of them: package_details fills it from the manifest's size and checksum
 * entries, and package_matches holds a file against it. The remaining tests cover when the Android
 * client must be installed and how long a manifest text may be. Only the file comparison uses the
 * disk, in a temporary folder.
 */
#include <gtest/gtest.h>

#include "engine/io/io_fixtures.h"
#include "engine/io/sha256.h"
#include "game/shell/core/release_manifest.h"

namespace {

using nlohmann::json;
using qrv::shell::PackageDetails;
using qrv::shell::ReleaseManifest;
using qrv::shell::ReleaseRecord;

// A well-formed checksum of 64 hexadecimal digits: valid input for the parsing table, and the
// wrong checksum for the file in the matching test.
const std::string SHA(64, 'a');

TEST(ReleasePackage, PackageDetailsTable) {
    const std::string upper = "ABCDEF0123456789" + std::string(48, 'F');
    // Checksum and size are held as json so that a case can give them the wrong type.
    struct Case {
        const char* name;
        json sha;
        json size;
        std::optional<PackageDetails> details;
    };
    // The upper limit is inclusive: 512 * 1024 * 1024 = 536870912 passes, as an integer or a whole
    // real, and one more is refused. The cases with a sign, a blank or a "g" are still 64
    // characters long, so a length check alone would not refuse them.
    const Case cases[] = {
        {"plain", SHA, 1000, PackageDetails{1000, SHA}},
        {"upper case is kept in lower case", upper, 7,
         PackageDetails{7, "abcdef0123456789" + std::string(48, 'f')}},
        {"one byte", SHA, 1, PackageDetails{1, SHA}},
        {"512 MiB", SHA, 536870912, PackageDetails{536870912, SHA}},
        {"512 MiB as a real", SHA, 536870912.0, PackageDetails{536870912, SHA}},
        {"one byte over 512 MiB", SHA, 536870913, std::nullopt},
        {"size 0", SHA, 0, std::nullopt},
        {"fractional size", SHA, 10.5, std::nullopt},
        {"size as text", SHA, "1000", std::nullopt},
        {"no size", SHA, nullptr, std::nullopt},
        {"63 digits", std::string(63, 'a'), 1000, std::nullopt},
        {"65 digits", std::string(65, 'a'), 1000, std::nullopt},
        {"leading plus", "+" + std::string(63, 'a'), 1000, std::nullopt},
        {"leading minus", "-" + std::string(63, 'a'), 1000, std::nullopt},
        {"not hexadecimal", std::string(63, 'a') + "g", 1000, std::nullopt},
        {"blank inside", std::string(32, 'a') + " " + std::string(31, 'a'), 1000, std::nullopt},
        {"checksum as a number", 12345, 1000, std::nullopt},
        {"no checksum", nullptr, 1000, std::nullopt},
    };
    for (const Case& c : cases) {
        json manifest = {{"build", 130}, {"version", "1.3"}};
        // A null in the table leaves the key out, so "no size" and "no checksum" test an absent
        // entry, not a JSON null.
        if (!c.sha.is_null()) manifest["windows_package_sha256"] = c.sha;
        if (!c.size.is_null()) manifest["windows_package_size"] = c.size;
        EXPECT_EQ(ReleaseManifest::package_details(manifest, "windows_package"), c.details) << c.name;
        // The other prefix names a different package.
        EXPECT_FALSE(ReleaseManifest::package_details(manifest, "android_package").has_value()) << c.name;
    }
    EXPECT_FALSE(ReleaseManifest::package_details(json::array({1, 2}), "windows_package").has_value());
}

TEST(ReleasePackage, PackageMatchesSizeThenChecksum) {
    qrv::test::TempDir dir;
    const std::string body = "game pack bytes";
    qrv::test::write_text(dir / "pack", body);
    const std::string sha = qrv::Sha256::hex_of(body);
    // The details are built by hand here and so skip the lower-casing done by package_details;
    // package_matches has to ignore case itself.
    std::string upper = sha;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        const char* name;
        const char* file;
        PackageDetails details;
        bool matches;
    };
    // Each mismatch changes one thing. The body has 15 bytes, so the short case claims 16 with the
    // right checksum, and the other-checksum case keeps the right size.
    const Case cases[] = {
        {"intact", "pack", {int64_t(body.size()), sha}, true},
        {"checksum given in upper case", "pack", {int64_t(body.size()), upper}, true},
        {"one byte short of the size", "pack", {int64_t(body.size()) + 1, sha}, false},
        {"other checksum", "pack", {int64_t(body.size()), SHA}, false},
        {"missing", "missing", {int64_t(body.size()), sha}, false},
        {"a folder", "folder", {0, sha}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReleaseManifest::package_matches(dir / c.file, c.details), c.matches) << c.name;
}

TEST(ReleasePackage, RequiresAndroidClientUnlessTheRevisionsAgree) {
    struct Case {
        int64_t release_revision;
        int64_t installed;
        bool needs_installer;
    };
    // Equal revisions are enough only when they are not 0: 7 and 7 need no installer, but 0 and 0
    // do, since 0 is also what a manifest without a usable revision yields.
    const Case cases[] = {
        {7, 7, false}, {7, 0, true}, {0, 7, true}, {7, 8, true}, {7, -1, true}, {0, 0, true},
    };
    for (const Case& c : cases) {
        ReleaseRecord release{130, "1.3", c.release_revision};
        EXPECT_EQ(ReleaseManifest::requires_android_client(release, c.installed), c.needs_installer)
            << c.release_revision << " / " << c.installed;
    }
}

TEST(ReleasePackage, ParseManifestCapsTheText) {
    std::string valid = R"({"build": 12, "version": "0.1.12"})";
    // Trailing spaces are legal JSON whitespace, so the padding changes the length and not the
    // content. This text is exactly at the limit, and one more space is refused.
    std::string padded = valid + std::string(ReleaseManifest::MAX_MANIFEST_SIZE - valid.size(), ' ');
    // ASSERT rather than EXPECT, because the next line dereferences the result and must not run on
    // an empty optional.
    ASSERT_TRUE(ReleaseManifest::parse_manifest(padded).has_value());
    EXPECT_EQ((*ReleaseManifest::parse_manifest(padded))["build"], 12);
    EXPECT_FALSE(ReleaseManifest::parse_manifest(padded + " ").has_value());
    EXPECT_FALSE(ReleaseManifest::parse_manifest("{\"build\": 12").has_value());
    EXPECT_FALSE(ReleaseManifest::parse_manifest("").has_value());
}

}  // namespace
