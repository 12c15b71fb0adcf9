/*
 * Exercises the file helpers against a real temporary folder: finding the user data folder,
 * replacing files atomically, reading under a cap, and listing, renaming and removing. Results are
 * checked through std::filesystem and the plain fixture readers as well as through the returned
 * status, so a helper cannot vouch for itself. The failure cases check the error kind or message
 * and, for writes and removals, that existing data is still there.
 */
#include "engine/io/files.h"

#include <gtest/gtest.h>

#include "io_fixtures.h"

using namespace qrv;
using qrv::test::read_text;
using qrv::test::ScopedEnv;
using qrv::test::TempDir;
using qrv::test::write_text;
namespace fs = std::filesystem;

TEST(Files, UserDataDirFollowsTheEnvironment) {
    TempDir tmp;
    // These strings must outlive the table, which keeps only their c_str() pointers.
    const std::string over = (tmp / "override").string();
    const std::string xdg = (tmp / "xdg").string();
    const std::string home = (tmp / "home").string();
    // A null entry removes the variable, while "" sets it to an empty value; the two are separate
    // cases.
    struct Case {
        const char* name;
        const char* override_dir;
        const char* xdg_data_home;
        fs::path want;
    } cases[] = {
        {"override wins", over.c_str(), xdg.c_str(), over},
        {"XDG data home", nullptr, xdg.c_str(), tmp / "xdg" / "quorvel"},
        {"empty override ignored", "", xdg.c_str(), tmp / "xdg" / "quorvel"},
        {"relative XDG ignored", nullptr, "relative/data", tmp / "home" / ".local" / "share" / "quorvel"},
        {"home fallback", nullptr, nullptr, tmp / "home" / ".local" / "share" / "quorvel"},
    };
    for (const auto& c : cases) {
        // All three variables are set in each round, so the runner's own environment cannot decide
        // a result.
        ScopedEnv e1(USER_DATA_DIR_ENV, c.override_dir);
        ScopedEnv e2("XDG_DATA_HOME", c.xdg_data_home);
        ScopedEnv e3("HOME", home.c_str());
        EXPECT_EQ(user_data_dir(), c.want) << c.name;
        // Nothing here creates these folders beforehand, so the call just above must have done it.
        EXPECT_TRUE(fs::is_directory(c.want)) << c.name << ": made on demand";
    }
}

TEST(Files, WriteAtomicallyReplacesTheFileAndLeavesNoTemporary) {
    TempDir tmp;
    const fs::path file = tmp / "anchors.json";
    // The first text is the longer one, so writing over it in place without truncating would leave
    // its tail behind "second".
    ASSERT_TRUE(write_atomically(file, "first version, longer than the next").ok());
    FileStatus s = write_atomically(file, "second");
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_EQ(read_text(file), "second");
    EXPECT_FALSE(fs::exists(tmp / "anchors.json.next"));
    // The suffix is added after the full name, extension included: anchors.json becomes
    // anchors.json.next.
    EXPECT_EQ(temp_path_for(file), tmp / "anchors.json.next");

    // An explicit temporary name, and an empty file.
    ASSERT_TRUE(write_atomically(file, std::span<const uint8_t>(), tmp / "anchors.next.json").ok());
    // An empty span is valid content and gives an existing file of 0 bytes, not an error.
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_FALSE(fs::exists(tmp / "anchors.next.json"));
}

TEST(Files, WriteAtomicallyReportsFailureAndKeepsTheOldFile) {
    TempDir tmp;
    write_text(tmp / "kept.json", "old");
    // A file inside keeps busy from being replaced, since a rename cannot overwrite a non-empty
    // folder. That case fails late, after a temporary may exist, whereas the missing folder fails
    // at the start.
    write_text(tmp / "busy" / "inside", "x");
    // A folder already holds the default temporary name, so the temporary file cannot be opened.
    fs::create_directories(tmp / "blocked.json.next");
    write_text(tmp / "blocked.json", "old");
    struct Case {
        const char* name;
        fs::path target;
        fs::path leftover;  // must not exist afterwards
    } cases[] = {
        {"folder missing", tmp / "missing" / "file.json", tmp / "missing" / "file.json.next"},
        {"target is a non-empty folder", tmp / "busy", tmp / "busy.next"},
    };
    for (const auto& c : cases) {
        FileStatus s = write_atomically(c.target, "new");
        EXPECT_FALSE(s.ok()) << c.name;
        // The message has to name the file the caller asked for.
        EXPECT_NE(s.message.find(c.target.filename().string()), std::string::npos)
            << c.name << ": " << s.message;
        EXPECT_FALSE(fs::exists(c.leftover)) << c.name;
    }
    EXPECT_EQ(read_text(tmp / "busy" / "inside"), "x");

    // The temporary cannot be made: the real file stays as it was.
    EXPECT_FALSE(write_atomically(tmp / "blocked.json", "new").ok());
    EXPECT_EQ(read_text(tmp / "blocked.json"), "old");
    EXPECT_EQ(read_text(tmp / "kept.json"), "old");
}

TEST(Files, ReadFileHonoursTheCap) {
    TempDir tmp;
    write_text(tmp / "ten", "0123456789");
    // The file holds 10 bytes, so cap 10 passes and cap 9 is TOO_LARGE, with no shortened content
    // returned. A path that runs through a regular file counts as NOT_FOUND, but a folder that
    // exists is FAILED.
    struct Case {
        const char* name;
        fs::path path;
        size_t cap;
        FileError want;
    } cases[] = {
        {"exactly the cap", tmp / "ten", 10, FileError::OK},
        {"one past the cap", tmp / "ten", 9, FileError::TOO_LARGE},
        {"missing", tmp / "none", 10, FileError::NOT_FOUND},
        {"under a file", tmp / "ten" / "x", 10, FileError::NOT_FOUND},
        {"a folder", tmp.path(), 10, FileError::FAILED},
        // Reports size 0 but holds more: the cap must hold while reading, not only by the size.
        {"size hint lies", "/proc/self/status", 16, FileError::TOO_LARGE},
    };
    for (const auto& c : cases) {
        FileBytes r = read_file(c.path, c.cap);
        EXPECT_EQ(r.status.error, c.want) << c.name << ": " << r.status.message;
        // A message is present exactly when there is an error.
        EXPECT_EQ(r.status.message.empty(), c.want == FileError::OK) << c.name;
        if (c.want != FileError::OK) {
            EXPECT_TRUE(r.bytes.empty()) << c.name;
        }
    }
    EXPECT_EQ(read_file(tmp / "ten", 10).text(), "0123456789");
}

TEST(Files, ListRemoveAndRename) {
    TempDir tmp;
    write_text(tmp / "b.txt", "bb");
    write_text(tmp / "a.txt", "a");
    fs::create_directories(tmp / "c");

    // b.txt is written before a.txt, so the order checked below comes from sorting by name, not
    // from creation.
    FolderListing l = list_folder(tmp.path());
    ASSERT_TRUE(l.ok()) << l.status.message;
    ASSERT_EQ(l.entries.size(), 3u);
    EXPECT_EQ(l.entries[0].name, "a.txt");
    EXPECT_EQ(l.entries[1].name, "b.txt");
    EXPECT_EQ(l.entries[1].size, 2u);
    EXPECT_TRUE(l.entries[2].is_folder);
    EXPECT_EQ(list_folder(tmp / "none").status.error, FileError::NOT_FOUND);

    // Rename replaces an existing file.
    ASSERT_TRUE(rename_file(tmp / "a.txt", tmp / "b.txt").ok());
    // The content of a.txt now sits under the name b.txt, and the old "bb" is gone.
    EXPECT_EQ(read_text(tmp / "b.txt"), "a");
    EXPECT_FALSE(file_exists(tmp / "a.txt"));
    EXPECT_EQ(rename_file(tmp / "a.txt", tmp / "d.txt").error, FileError::NOT_FOUND);

    EXPECT_TRUE(remove_file(tmp / "b.txt").ok());
    EXPECT_EQ(remove_file(tmp / "b.txt").error, FileError::NOT_FOUND);
    write_text(tmp / "c" / "inner", "x");
    // Removal is not recursive: a folder with something in it is refused and its content stays.
    EXPECT_EQ(remove_file(tmp / "c").error, FileError::FAILED);
    EXPECT_TRUE(file_exists(tmp / "c" / "inner"));

    ASSERT_TRUE(make_folders(tmp / "x" / "y" / "z").ok());
    EXPECT_TRUE(fs::is_directory(tmp / "x" / "y" / "z"));
    // inner is a regular file, so no folder can be made beneath it.
    EXPECT_FALSE(make_folders(tmp / "c" / "inner" / "below").ok());
}
