/*
 * Tests a content tree in which folders and packs are mounted over each other and files are looked
 * up by relative path. The fixture writes a real folder and a real archive to a temporary place
 * for each test, and the tests then mount, read, list and unmount them through Content. Later
 * mounts hide earlier ones file by file, and unmounting uncovers what was hidden. Mounts sit on
 * one shared search path, so the lifetime of each Content matters as well as its calls.
 */
#include "engine/io/content.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "io_fixtures.h"

using namespace qrv;
using qrv::test::ScopedEnv;
using qrv::test::TempDir;
using qrv::test::write_stored_zip;
using qrv::test::write_text;
namespace fs = std::filesystem;

namespace {

// A packaged content folder and a game pack that replaces one of its files and adds another.
struct ContentFixture : ::testing::Test {
    // Must stay the first member: base and pack are built from it in declaration order.
    TempDir tmp;
    fs::path base = tmp / "content";
    fs::path pack = tmp / "game.pck";

    // outside.txt lies beside the content folder, so a path that climbs out would reach an
    // existing file; its refusal is then not just a missing file. The pack shares rifleman.txt
    // with the folder, adds medic.txt and leaves out officer.txt, which gives one file for each
    // way of layering.
    void SetUp() override {
        write_text(base / "assets/qrv/uk/rifleman.txt", "packaged rifleman");
        write_text(base / "assets/qrv/uk/officer.txt", "packaged officer");
        write_text(base / "levels/depot.json", "{}");
        write_text(tmp / "outside.txt", "not content");
        write_stored_zip(pack, {{"assets/qrv/uk/rifleman.txt", "pack rifleman"},
                                {"assets/qrv/uk/medic.txt", "pack medic"}});
    }

    // The copy into a string is made before the temporary returned by read() is destroyed, so the
    // caller never holds a view into freed bytes.
    static std::string text(const Content& c, std::string_view path) {
        return std::string(c.read(path).text());
    }
};

}  // namespace

TEST_F(ContentFixture, ReadsAMountedFolder) {
    Content c;
    ASSERT_TRUE(c.ready());
    FileStatus s = c.mount_folder(base);
    ASSERT_TRUE(s.ok()) << s.message;

    EXPECT_EQ(text(c, "assets/qrv/uk/rifleman.txt"), "packaged rifleman");
    EXPECT_TRUE(c.exists("levels/depot.json"));
    EXPECT_TRUE(c.is_folder("assets/qrv"));
    EXPECT_FALSE(c.is_folder("levels/depot.json"));
    // Names come back sorted and without their folder, although rifleman.txt was written first.
    EXPECT_EQ(c.list("assets/qrv/uk"), (std::vector<std::string>{"officer.txt", "rifleman.txt"}));
    EXPECT_EQ(c.list(""), (std::vector<std::string>{"assets", "levels"}));
    EXPECT_TRUE(c.list("nowhere").empty());
    // The source is reported as a resolved path, so the expected side is resolved too; otherwise a
    // symbolic link in the temporary path would break the match.
    EXPECT_EQ(c.source_of("levels/depot.json"), fs::weakly_canonical(base).string());

    // "packaged rifleman" is 17 bytes long, so a cap of 17 passes and a cap of 5 gives TOO_LARGE.
    // Climbing paths give FAILED, not NOT_FOUND, even when the ".." comes after a valid folder.
    struct Case {
        const char* name;
        const char* path;
        size_t cap;
        FileError want;
    } cases[] = {
        {"missing", "assets/qrv/uk/none.txt", 1000, FileError::NOT_FOUND},
        {"over the cap", "assets/qrv/uk/rifleman.txt", 5, FileError::TOO_LARGE},
        {"exactly the cap", "assets/qrv/uk/rifleman.txt", 17, FileError::OK},
        {"a folder", "assets/qrv", 1000, FileError::FAILED},
        {"climbing out", "../outside.txt", 1000, FileError::FAILED},
        {"climbing out midway", "assets/../../outside.txt", 1000, FileError::FAILED},
    };
    for (const auto& k : cases) {
        FileBytes r = c.read(k.path, k.cap);
        EXPECT_EQ(r.status.error, k.want) << k.name << ": " << r.status.message;
        if (k.want != FileError::OK) {
            EXPECT_TRUE(r.bytes.empty()) << k.name;
            EXPECT_FALSE(r.status.message.empty()) << k.name;
        }
    }
    EXPECT_FALSE(c.exists("../outside.txt"));
}

TEST_F(ContentFixture, APackMountedLaterReplacesPackagedFiles) {
    const fs::path deflated = tmp / "deflated.pck";
    bool have_zip_tool = false;
    // The shell returns 0 only if a zip program is found; without one the test still runs on the
    // stored pack.
    if (std::system("command -v zip >/dev/null 2>&1") == 0) {
        write_text(tmp / "src/assets/qrv/uk/rifleman.txt", "pack rifleman");
        write_text(tmp / "src/assets/qrv/uk/medic.txt", "pack medic");
        // Changing into src first makes the entry names start at assets/, matching the paths that
        // are looked up. The quotes keep paths with spaces whole.
        std::string cmd =
            "cd '" + (tmp / "src").string() + "' && zip -q -9 -r '" + deflated.string() + "' assets";
        have_zip_tool = std::system(cmd.c_str()) == 0;
    }
    std::vector<fs::path> packs = {pack};
    if (have_zip_tool) packs.push_back(deflated);  // the usual form: compressed entries

    for (const fs::path& p : packs) {
        // A new Content for each pack, so that no mount from the previous round can supply the
        // files.
        Content c;
        ASSERT_TRUE(c.mount_folder(base).ok());
        FileStatus s = c.mount_pack(p);
        ASSERT_TRUE(s.ok()) << p << ": " << s.message;
        EXPECT_EQ(text(c, "assets/qrv/uk/rifleman.txt"), "pack rifleman") << p;
        EXPECT_EQ(text(c, "assets/qrv/uk/officer.txt"), "packaged officer") << p;
        EXPECT_EQ(text(c, "assets/qrv/uk/medic.txt"), "pack medic") << p;
        EXPECT_EQ(c.list("assets/qrv/uk"),
                  (std::vector<std::string>{"medic.txt", "officer.txt", "rifleman.txt"}));
        EXPECT_EQ(c.source_of("assets/qrv/uk/rifleman.txt"), fs::weakly_canonical(p).string());

        // Unmounting takes the same path that was mounted. The packaged rifleman must show again,
        // and medic.txt, which only the pack had, must vanish.
        ASSERT_TRUE(c.unmount(p).ok());
        EXPECT_EQ(text(c, "assets/qrv/uk/rifleman.txt"), "packaged rifleman") << p;
        EXPECT_FALSE(c.exists("assets/qrv/uk/medic.txt")) << p;
    }
}

TEST_F(ContentFixture, BadMountsAreRefused) {
    write_text(tmp / "not_a_zip.pck", "just some text, not an archive");
    Content c;
    // The calls run while the table is built, in order and on the same Content. The last row
    // therefore also depends on base not having been mounted by the failed mount_pack(base) before
    // it.
    struct Case {
        const char* name;
        FileStatus status;
        FileError want;
    } cases[] = {
        {"missing folder", c.mount_folder(tmp / "nowhere"), FileError::NOT_FOUND},
        {"missing pack", c.mount_pack(tmp / "nowhere.pck"), FileError::NOT_FOUND},
        {"file as folder", c.mount_folder(pack), FileError::FAILED},
        {"folder as pack", c.mount_pack(base), FileError::FAILED},
        {"not an archive", c.mount_pack(tmp / "not_a_zip.pck"), FileError::FAILED},
        {"unmount unknown", c.unmount(base), FileError::NOT_FOUND},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.status.error, k.want) << k.name << ": " << k.status.message;
        EXPECT_FALSE(k.status.message.empty()) << k.name;
    }
    // A refused mount must leave no entry behind.
    EXPECT_TRUE(c.mounts().empty());
    ASSERT_TRUE(c.mount_folder(base).ok());
    // The added "." spells the path differently, so comparing the raw text would not notice the
    // duplicate.
    EXPECT_FALSE(c.mount_folder(base / ".").ok()) << "the same folder twice";
    EXPECT_EQ(c.mounts().size(), 1u);
}

TEST_F(ContentFixture, ContentsShareTheLibraryAndItsMounts) {
    auto first = std::make_unique<Content>();
    auto second = std::make_unique<Content>();
    ASSERT_TRUE(first->mount_folder(base).ok());
    ASSERT_TRUE(second->mount_folder(base).ok());
    // The one search path is shared: the second letting go must not take the folder from the first.
    second.reset();
    EXPECT_EQ(text(*first, "levels/depot.json"), "{}");
    first.reset();

    // The library stops with the last Content and starts again with the next.
    Content again;
    ASSERT_TRUE(again.ready());
    // The folder mounted through the earlier objects must not survive the restart.
    EXPECT_FALSE(again.exists("levels/depot.json"));
    ASSERT_TRUE(again.mount_pack(pack).ok());
    EXPECT_EQ(text(again, "assets/qrv/uk/medic.txt"), "pack medic");
}

TEST(Content, DefaultFolderFollowsTheEnvironment) {
    {
        // The inner scope ends before the next ScopedEnv is made, so that one saves the runner's
        // own value and not this path.
        ScopedEnv e(Content::CONTENT_DIR_ENV, "/somewhere/content");
        EXPECT_EQ(Content::default_content_dir(), fs::path("/somewhere/content"));
    }
    ScopedEnv e(Content::CONTENT_DIR_ENV, nullptr);
    fs::path dir = Content::default_content_dir();
    EXPECT_EQ(dir.filename(), "content");
    // The test program sits in build/<cfg>/tests, so the build's folder is build/<cfg>/content.
    EXPECT_EQ(dir.parent_path(), fs::path(QRV_BINARY_DIR).lexically_normal()) << dir;
}
