/*
 * Builds packs from small folders and checks them from three sides: the reported counts and
 * checksum against the file on disk, the contents read back through Content, and the refusal of
 * folders that cannot be packed. The main test mounts a pack over a plain folder, so it covers
 * both the round trip and which source wins. Each test works in its own temporary folder.
 */
#include "engine/platform/game_pack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "engine/io/content.h"
#include "engine/io/io_fixtures.h"
#include "engine/io/sha256.h"

namespace {

using qrv::Content;
using qrv::GamePack;
using qrv::test::read_text;
using qrv::test::TempDir;
using qrv::test::write_text;

// The fixed seed gives the same bytes on each run, and bytes this random leave compression nothing
// to shrink.
std::string noise(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(gen() & 0xff);
    return s;
}

TEST(GamePack, PackMountsOverThePackagedContentWithEveryFileIntact) {
    TempDir dir;
    const std::string repetitive(200000, 'r');        // deflated
    const std::string random_bytes = noise(5000, 7);  // does not shrink: stored
    write_text(dir / "packaged/release.json", R"({"build": 110, "version": "0.1.110"})");
    write_text(dir / "packaged/only_packaged.txt", "packaged");
    write_text(dir / "packaged/assets/qrv/uk/a.txt", "old");
    write_text(dir / "next/release.json", R"({"build": 130, "version": "0.1.130"})");
    write_text(dir / "next/assets/qrv/uk/a.txt", repetitive);
    write_text(dir / "next/assets/qrv/sfx/b.bin", random_bytes);
    write_text(dir / "next/empty.txt", "");
    write_text(dir / "next/.forge_stamp", "build stamp");
    write_text(dir / "next/.cache/x.txt", "editor cache");

    GamePack::Built built = GamePack::build(dir / "next", dir / "game-130.pck");
    ASSERT_TRUE(built.ok()) << built.status.message;
    // These are release.json, a.txt, b.bin and empty.txt; the two paths with a name starting with
    // a dot are left out.
    EXPECT_EQ(built.files, 4u);
    EXPECT_EQ(built.size_bytes, std::filesystem::file_size(dir / "game-130.pck"));
    // The repeated text alone is 200000 bytes, so a smaller pack proves it was compressed, even
    // with 5000 random bytes beside it.
    EXPECT_LT(built.size_bytes, repetitive.size());
    EXPECT_EQ(built.sha256, qrv::Sha256::hex_of_file(dir / "game-130.pck"));
    EXPECT_TRUE(GamePack::has_signature(dir / "game-130.pck"));
    EXPECT_FALSE(std::filesystem::exists(qrv::temp_path_for(dir / "game-130.pck")));

    Content content;
    // Mount order matters: the pack comes second and wins for release.json and a.txt, while a file
    // it lacks is still read from the folder.
    ASSERT_TRUE(content.mount_folder(dir / "packaged").ok());
    ASSERT_TRUE(content.mount_pack(dir / "game-130.pck").ok());
    EXPECT_EQ(content.read("release.json").text(), R"({"build": 130, "version": "0.1.130"})");
    EXPECT_EQ(content.read("assets/qrv/uk/a.txt").text(), repetitive);
    EXPECT_EQ(content.read("assets/qrv/sfx/b.bin").text(), random_bytes);
    EXPECT_EQ(content.read("only_packaged.txt").text(), "packaged");
    // An empty file reads as a success with no bytes, which keeps it distinct from a missing one.
    EXPECT_TRUE(content.read("empty.txt").ok());
    EXPECT_TRUE(content.read("empty.txt").bytes.empty());
    EXPECT_FALSE(content.exists(".forge_stamp"));
    EXPECT_FALSE(content.exists(".cache/x.txt"));
}

TEST(GamePack, SameFolderGivesTheSameBytes) {
    TempDir dir;
    write_text(dir / "c/b.txt", "bee");
    write_text(dir / "c/a/z.txt", "zed");
    GamePack::Built first = GamePack::build(dir / "c", dir / "one.pck");
    // Time stamps do not enter the pack.
    std::filesystem::last_write_time(dir / "c/b.txt",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(100));
    GamePack::Built again = GamePack::build(dir / "c", dir / "two.pck");
    ASSERT_TRUE(first.ok() && again.ok());
    EXPECT_EQ(first.sha256, again.sha256);
    EXPECT_EQ(read_text(dir / "one.pck"), read_text(dir / "two.pck"));
    // Same length as the old text, so the checksum has to follow the content and not just the
    // size.
    write_text(dir / "c/b.txt", "bea");
    GamePack::Built changed = GamePack::build(dir / "c", dir / "one.pck");
    ASSERT_TRUE(changed.ok());
    EXPECT_NE(changed.sha256, first.sha256);
}

TEST(GamePack, RefusesWhatCannotBeAFaithfulPack) {
    TempDir dir;
    // Holds a subfolder but no file, so there is nothing to pack.
    std::filesystem::create_directories(dir / "empty/sub");
    write_text(dir / "outside.txt", "secret");
    write_text(dir / "linked/a.txt", "a");
    std::filesystem::create_symlink(dir / "outside.txt", dir / "linked/b.txt");
    // One symbolic link is enough to fail the whole folder, though a.txt beside it is an ordinary
    // file. A failed build must leave neither the pack nor a partly written neighbour.
    for (const char* folder : {"empty", "linked", "missing"}) {
        GamePack::Built built = GamePack::build(dir / folder, dir / "out.pck");
        EXPECT_FALSE(built.ok()) << folder;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.pck")) << folder;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.pck.next")) << folder;
    }
}

TEST(GamePack, SignatureIsTheZipLocalHeader) {
    TempDir dir;
    qrv::test::write_stored_zip(dir / "zip.pck", {{"a.txt", "a"}});
    qrv::test::write_stored_zip(dir / "empty_zip.pck", {});  // starts with the end record instead
    // Only three of the signature's four bytes: a file too short to hold it must give false, as
    // must a missing one.
    write_text(dir / "short.pck", "PK\3");
    write_text(dir / "text.pck", "not a pack at all");
    const std::pair<const char*, bool> cases[] = {
        {"zip.pck", true},   {"empty_zip.pck", false}, {"short.pck", false},
        {"text.pck", false}, {"missing", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(GamePack::has_signature(dir / name), expected) << name;
}

}  // namespace
