/*
 * Exercises the store that lets an Android client run a newer game pack in place of its packaged
 * content, using real files in a temporary folder. The tests put packs and JSON records there and
 * call start(), at which the store mounts a candidate and records it as being tried.
 * confirm_launch makes that trial the active pack. A start that still finds the trying record
 * gives that pack up and goes on to the next candidate, and in the end to the packaged content.
 */
#include "game/shell/android_game_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/io/content.h"
#include "engine/io/io_fixtures.h"
#include "engine/platform/game_pack.h"

namespace {

namespace fs = std::filesystem;
using qrv::OsKind;
using qrv::test::read_text;
using qrv::test::write_text;
using qrv::shell::AndroidGameFiles;
using qrv::shell::PackRecord;

constexpr int64_t REVISION = 7;

std::string release_json(int64_t build, int64_t revision) {
    std::string text =
        R"({"build": )" + std::to_string(build) + R"(, "version": "0.1.)" + std::to_string(build) + '"';
    // Revision 0 leaves the field out altogether, which makes the release of a client without a
    // revision.
    if (revision > 0) text += R"(, "android_client_revision": )" + std::to_string(revision);
    return text + "}";
}

// A per-user data folder with a packaged content folder beside it; every start() is a new process
// start: a fresh content mount table and a fresh store.
class PackStore : public ::testing::Test {
  protected:
    // The packaged build 110 is the floor: a pack must have a higher build to be mounted.
    void SetUp() override { package_client(110, REVISION); }

    void package_client(int64_t build, int64_t revision) {
        write_text(dir / "packaged/release.json", release_json(build, revision));
        write_text(dir / "packaged/assets/tile.txt", "packaged tile");
    }

    fs::path folder() const { return dir / "data" / AndroidGameFiles::FOLDER; }

    // Builds a real pack whose release.json names `release_build` (normally its own build).
    PackRecord make_pack(int64_t build, int64_t release_build = 0, int64_t revision = REVISION) {
        fs::path src = dir / ("src-" + std::to_string(build));
        write_text(src / "release.json", release_json(release_build ? release_build : build, revision));
        write_text(src / "assets/tile.txt", "tile of " + std::to_string(build));
        fs::create_directories(folder());
        qrv::GamePack::Built built = qrv::GamePack::build(src, folder() / AndroidGameFiles::pack_name(build));
        EXPECT_TRUE(built.ok()) << built.status.message;
        // The record names `build` and REVISION whatever release.json inside says, so a test can
        // make a pack whose content contradicts its record while size and checksum still match.
        return {build, REVISION, int64_t(built.size_bytes), built.sha256};
    }

    void put(const char* record, const PackRecord& r) {
        fs::create_directories(folder());
        // A failed ASSERT returns from this helper alone; the test is marked as failed but runs
        // on.
        ASSERT_TRUE(AndroidGameFiles::write_record(folder() / record, r));
    }
    std::optional<int64_t> recorded(const char* record) const {
        auto r = AndroidGameFiles::read_record(folder() / record);
        if (!r) return std::nullopt;
        return r->build;
    }

    AndroidGameFiles& start(OsKind os = OsKind::ANDROID) {
        // The old store holds a plain pointer to the old content, so it goes first. References
        // from an earlier start() dangle from here on.
        files.reset();
        content = std::make_unique<qrv::Content>();
        EXPECT_TRUE(content->mount_folder(dir / "packaged").ok());
        files = std::make_unique<AndroidGameFiles>(os, dir / "data", content.get());
        return *files;
    }

    // The build of the release the content now shows.
    int64_t running_build() const {
        auto text = content->read("release.json");
        // Parsing without exceptions gives a discarded value for bad text; that is not an object,
        // so the answer is 0.
        auto value = nlohmann::json::parse(text.text(), nullptr, false);
        return value.is_object() ? value.value("build", int64_t(0)) : 0;
    }

    std::set<std::string> folder_files() const {
        std::set<std::string> names;
        std::error_code ec;
        // With an error code a missing folder does not throw but yields no entries, so it counts
        // as empty.
        for (const auto& e : fs::directory_iterator(folder(), ec))
            names.insert(e.path().filename().string());
        return names;
    }

    // Members are destroyed in reverse order: the store, then the content it points to, then the
    // folder with the files.
    qrv::test::TempDir dir;
    std::unique_ptr<qrv::Content> content;
    std::unique_ptr<AndroidGameFiles> files;
};

TEST_F(PackStore, RecordsAreWrittenWholeAndReadCautiously) {
    fs::create_directories(folder());
    PackRecord r{130, 7, 4242, std::string(64, 'c')};
    ASSERT_TRUE(AndroidGameFiles::write_record(folder() / "active.json", r));
    EXPECT_EQ(AndroidGameFiles::read_record(folder() / "active.json"), r);
    EXPECT_EQ(nlohmann::json::parse(read_text(folder() / "active.json")), r.to_json());
    EXPECT_EQ(folder_files(), std::set<std::string>{"active.json"});  // no ".next" left behind
    // write_record does not create missing folders; it answers false, which is why put creates the
    // folder first.
    EXPECT_FALSE(AndroidGameFiles::write_record(dir / "no/such/folder/active.json", r));

    struct Case {
        const char* name;
        std::string text;
        std::optional<PackRecord> record;
    };
    // A wrong field falls back to its default while the record still counts; a text that is no
    // object, or too long, gives no record. The long case is valid JSON padded with spaces to 4110
    // bytes, so its length alone rules it out.
    const Case cases[] = {
        {"reals taken as integers",
         R"({"build": 130.0, "android_client_revision": 7.0, "size_bytes": 99.0, "sha256": "ab"})",
         PackRecord{130, 7, 99, "ab"}},
        {"fractional and textual numbers read as 0", R"({"build": 130.5, "size_bytes": "99", "sha256": 5})",
         PackRecord{0, 0, 0, ""}},
        {"an empty object", "{}", PackRecord{}},
        {"an array", "[130, 7]", std::nullopt},
        {"not JSON", "build=130", std::nullopt},
        {"longer than 4096 bytes", R"({"build": 130})" + std::string(4096, ' '), std::nullopt},
    };
    for (const Case& c : cases) {
        write_text(folder() / "case.json", c.text);
        EXPECT_EQ(AndroidGameFiles::read_record(folder() / "case.json"), c.record) << c.name;
    }
    EXPECT_FALSE(AndroidGameFiles::read_record(folder() / "missing.json"));
}

TEST_F(PackStore, OnlyAnAndroidClientWithARevisionTouchesThePacks) {
    struct Case {
        const char* name;
        OsKind os;
        int64_t packaged_revision;
    };
    const Case cases[] = {
        {"desktop", OsKind::LINUX, REVISION},
        {"browser", OsKind::WEB, REVISION},
        {"Android client without a revision", OsKind::ANDROID, 0},
    };
    // Either record would make an Android start with a revision act: the pending pack would be
    // tried, the trying one given up. An unchanged folder therefore shows that the store kept out.
    put(AndroidGameFiles::PENDING, make_pack(130));
    put(AndroidGameFiles::TRYING, make_pack(120));
    const std::set<std::string> before = folder_files();
    for (const Case& c : cases) {
        package_client(110, c.packaged_revision);
        AndroidGameFiles& f = start(c.os);
        EXPECT_FALSE(f.trial()) << c.name;
        EXPECT_FALSE(f.reverted()) << c.name;
        EXPECT_EQ(running_build(), 110) << c.name;
        EXPECT_EQ(folder_files(), before) << c.name;
    }
}

TEST_F(PackStore, PendingPackIsTriedOnlyWhenNewerThanTheActiveOne) {
    struct Case {
        int64_t pending;
        int64_t expected_trial;
    };
    // 115 is above the packaged 110 but below the active 120, so the active pack is tried instead.
    // The pending record is used up in both cases.
    const Case cases[] = {{130, 130}, {115, 120}};
    for (const Case& c : cases) {
        put(AndroidGameFiles::ACTIVE, make_pack(120));
        put(AndroidGameFiles::PENDING, make_pack(c.pending));
        AndroidGameFiles& f = start();
        ASSERT_TRUE(f.trial()) << c.pending;
        EXPECT_EQ(f.trial()->build, c.expected_trial) << c.pending;
        EXPECT_EQ(running_build(), c.expected_trial) << c.pending;
        EXPECT_EQ(content->read("assets/tile.txt").text(), "tile of " + std::to_string(c.expected_trial));
        EXPECT_EQ(recorded(AndroidGameFiles::TRYING), c.expected_trial) << c.pending;
        EXPECT_FALSE(recorded(AndroidGameFiles::PENDING)) << c.pending;
        EXPECT_FALSE(f.reverted()) << c.pending;
        // Left in place, the record would make the next round's start look like one after an
        // interrupted trial.
        fs::remove(folder() / AndroidGameFiles::TRYING);
    }
}

TEST_F(PackStore, InterruptedActivePackFallsBackToThePreviousOne) {
    put(AndroidGameFiles::ACTIVE, make_pack(130));
    put(AndroidGameFiles::PREVIOUS, make_pack(120));
    // The trying record names the active build itself: the last start with 130 was never
    // confirmed, so 130 is given up although it is active.
    put(AndroidGameFiles::TRYING, make_pack(130));
    AndroidGameFiles& f = start();
    ASSERT_TRUE(f.trial());
    EXPECT_EQ(f.trial()->build, 120);
    EXPECT_TRUE(f.reverted());
    EXPECT_EQ(running_build(), 120);

    f.confirm_launch();
    EXPECT_FALSE(f.trial());
    EXPECT_EQ(recorded(AndroidGameFiles::ACTIVE), 120);
    EXPECT_FALSE(recorded(AndroidGameFiles::PREVIOUS));
    // Confirming 120 moves it from previous to active, and deletes the trying record and the pack
    // of 130.
    EXPECT_EQ(folder_files(), (std::set<std::string>{"active.json", "game-120.pck"}));

    // The next start mounts the confirmed pack with nothing to revert.
    AndroidGameFiles& again = start();
    ASSERT_TRUE(again.trial());
    EXPECT_EQ(again.trial()->build, 120);
    EXPECT_FALSE(again.reverted());
}

TEST_F(PackStore, ConfirmingANewerPackKeepsTheReplacedOneAsBackup) {
    put(AndroidGameFiles::ACTIVE, make_pack(120));
    put(AndroidGameFiles::PENDING, make_pack(130));
    make_pack(100);  // an old pack no record names
    write_text(folder() / "notes.txt", "not a pack");
    AndroidGameFiles& f = start();
    ASSERT_TRUE(f.trial());
    ASSERT_EQ(f.trial()->build, 130);
    f.confirm_launch();
    EXPECT_FALSE(f.trial());
    EXPECT_EQ(recorded(AndroidGameFiles::ACTIVE), 130);
    EXPECT_EQ(recorded(AndroidGameFiles::PREVIOUS), 120);
    // Confirming deletes packs that no record names, here game-100.pck, but leaves files that are
    // not packs.
    EXPECT_EQ(folder_files(), (std::set<std::string>{"active.json", "previous.json", "game-120.pck",
                                                     "game-130.pck", "notes.txt"}));
    f.confirm_launch();  // without a trial: nothing
    EXPECT_EQ(recorded(AndroidGameFiles::ACTIVE), 130);
}

TEST_F(PackStore, ContentThatIsNotTheTrialsReleaseStaysUnconfirmed) {
    struct Case {
        const char* name;
        int64_t release_build;
        int64_t release_revision;
    };
    // The records say build 130 and revision 7, and the files match their size and checksum, so
    // both packs mount. The contradiction shows when confirm_launch compares the release now in
    // the content with the trial.
    const Case cases[] = {{"other build inside", 131, REVISION}, {"other client revision inside", 130, 8}};
    for (const Case& c : cases) {
        put(AndroidGameFiles::ACTIVE, make_pack(120));
        PackRecord pending = make_pack(130, c.release_build, c.release_revision);
        put(AndroidGameFiles::PENDING, pending);
        AndroidGameFiles& f = start();
        ASSERT_TRUE(f.trial()) << c.name;
        f.confirm_launch();
        EXPECT_TRUE(f.trial()) << c.name;
        EXPECT_EQ(recorded(AndroidGameFiles::TRYING), 130) << c.name;
        EXPECT_EQ(recorded(AndroidGameFiles::ACTIVE), 120) << c.name;
        // So the next start treats it as interrupted and goes back to the confirmed pack.
        AndroidGameFiles& next = start();
        ASSERT_TRUE(next.trial()) << c.name;
        EXPECT_EQ(next.trial()->build, 120) << c.name;
        EXPECT_TRUE(next.reverted()) << c.name;
        // The second start has recorded 120 as being tried; without this the next round would
        // begin with a revert.
        fs::remove(folder() / AndroidGameFiles::TRYING);
    }
}

TEST_F(PackStore, TwoBadPacksEndInThePackagedContent) {
    // Both packs mount, and neither ever reaches the menu.
    put(AndroidGameFiles::ACTIVE, make_pack(130));
    put(AndroidGameFiles::PREVIOUS, make_pack(120));
    struct Start {
        std::optional<int64_t> trial;
        bool reverted;
    };
    // Start 1 tries the active 130. Start 2 finds it unconfirmed and tries 120, and start 3 finds
    // that unconfirmed too and falls back to the packaged 110, still reporting a revert. From
    // start 4 on nothing is left to try or revert.
    const Start starts[] = {
        {130, false}, {120, true}, {std::nullopt, true}, {std::nullopt, false}, {std::nullopt, false}};
    for (size_t i = 0; i < std::size(starts); ++i) {
        AndroidGameFiles& f = start();
        EXPECT_EQ(f.trial() ? std::optional<int64_t>(f.trial()->build) : std::nullopt, starts[i].trial)
            << "start " << i + 1;
        EXPECT_EQ(f.reverted(), starts[i].reverted) << "start " << i + 1;
        EXPECT_EQ(running_build(), starts[i].trial.value_or(110)) << "start " << i + 1;
    }
    EXPECT_TRUE(folder_files().empty());
}

TEST_F(PackStore, NewerInstallerClearsEveryRecordAndPack) {
    put(AndroidGameFiles::ACTIVE, make_pack(130));
    put(AndroidGameFiles::PREVIOUS, make_pack(120));
    // 140 is above both packs, so they are outdated rather than failed: they are deleted and no
    // revert is reported.
    package_client(140, REVISION);
    AndroidGameFiles& f = start();
    EXPECT_FALSE(f.trial());
    EXPECT_FALSE(f.reverted());
    EXPECT_EQ(running_build(), 140);
    EXPECT_TRUE(folder_files().empty());
}

TEST_F(PackStore, MountChecksClientSizeAndChecksum) {
    const PackRecord good = make_pack(130);
    // Copies the intact record and changes one field, so a refusal can be traced to that field.
    auto with = [&](auto change) {
        PackRecord r = good;
        change(r);
        return r;
    };
    struct Case {
        const char* name;
        PackRecord record;
        bool mounts;
    };
    // The limits are probed one step beyond: 2147483648 is 2^31, one more than a signed 32-bit
    // integer holds, and 536870913 is 512 * 1048576 + 1. Raising the recorded size by 1 makes the
    // real file one byte short.
    const Case cases[] = {
        {"intact", good, true},
        {"not above the client build", with([](PackRecord& r) { r.build = 110; }), false},
        {"beyond the build range", with([](PackRecord& r) { r.build = 2147483648LL; }), false},
        {"other client revision", with([](PackRecord& r) { r.android_client_revision = 8; }), false},
        {"file one byte short", with([](PackRecord& r) { r.size_bytes += 1; }), false},
        {"no size", with([](PackRecord& r) { r.size_bytes = 0; }), false},
        {"over 512 MiB", with([](PackRecord& r) { r.size_bytes = 536870913; }), false},
        {"other checksum", with([](PackRecord& r) { r.sha256 = std::string(64, '0'); }), false},
        {"no pack file", with([](PackRecord& r) { r.build = 131; }), false},
    };
    for (const Case& c : cases) {
        AndroidGameFiles& f = start();    // a start without records clears the folder…
        // This also needs the pack builder to give the same bytes for the same content, or the
        // checksum in the records would no longer fit.
        ASSERT_EQ(make_pack(130), good);  // …so the same pack is made again
        EXPECT_EQ(f.mount(c.record), c.mounts) << c.name;
        EXPECT_EQ(running_build(), c.mounts ? 130 : 110) << c.name;
    }

    // At a start, a pack that fails its checks is skipped for the next candidate.
    PackRecord broken = good;
    broken.sha256 = std::string(64, '0');
    put(AndroidGameFiles::PENDING, broken);
    put(AndroidGameFiles::ACTIVE, make_pack(120));
    AndroidGameFiles& f = start();
    ASSERT_TRUE(f.trial());
    EXPECT_EQ(f.trial()->build, 120);
    // A failed check counts as a revert too, though no earlier start was interrupted.
    EXPECT_TRUE(f.reverted());
}

TEST_F(PackStore, QueuePackStagesOnlyRealPacks) {
    AndroidGameFiles& f = start();
    // The folder is made after the start, because a start without records clears it.
    fs::create_directories(folder());
    write_text(folder() / "game.part", "<html>a captive portal page</html>");
    // A file that is no pack is refused: it stays where it was and no pending record is written.
    EXPECT_FALSE(f.queue_pack(folder() / "game.part", 130, 35, std::string(64, 'a')));
    EXPECT_TRUE(fs::exists(folder() / "game.part"));
    EXPECT_FALSE(recorded(AndroidGameFiles::PENDING));

    PackRecord built = make_pack(130);
    fs::rename(f.pack_path(130), folder() / "game.part");
    // Puts another file in the way at the final name, which queue_pack has to replace with the new
    // pack.
    write_text(f.pack_path(130), "a stale pack of the same build");
    std::string upper = built.sha256;
    for (char& ch : upper)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    // The checksum is accepted in capitals, and the record must still equal the one from the
    // builder, so it is stored in the builder's form.
    ASSERT_TRUE(f.queue_pack(folder() / "game.part", 130, built.size_bytes, upper));
    EXPECT_FALSE(fs::exists(folder() / "game.part"));
    EXPECT_EQ(AndroidGameFiles::read_record(folder() / AndroidGameFiles::PENDING), built);
    EXPECT_TRUE(qrv::GamePack::has_signature(f.pack_path(130)));

    // The next start tries it.
    AndroidGameFiles& next = start();
    // Queueing mounts nothing itself; the pack is first used when a new process reads the pending
    // record.
    ASSERT_TRUE(next.trial());
    EXPECT_EQ(next.trial()->build, 130);
}

}  // namespace
