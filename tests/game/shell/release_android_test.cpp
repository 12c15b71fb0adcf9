/*
 * Drives the Android side of the update service through a whole game, with a loopback server and a
 * fake Android bridge. An update takes one of two routes: the installer package, when the
 * installed client revision does not fit the release, or a game pack staged for the next start.
 * The usual order is to prepare the rig, start the game and wait for the version check, call
 * open_update(), then run frames until the update ends. The results are read from the status text,
 * the files left in the data folder, the server's request counts and what the fakes recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/shell/release_fixture.h"
#include "game/shell/release_info.h"

namespace {

using namespace std::chrono_literals;
using qrv::OsKind;
using release_test::apk_target;
using release_test::json;
using release_test::ok;
using release_test::pack_target;
using release_test::Release;
using release_test::Rig;
using qrv::shell::AndroidGameFiles;
using qrv::shell::ReleaseInfo;
using qrv::shell::ReleaseRecord;

// Plain text is enough for a package: the manifest's size and hash are computed from these bytes,
// while the package name and version come from the fake bridge's archive table.
const std::string APK = "installer package of build 130";
const char* PACKAGE = "net.quorvel.game";

// An Android phone with build 120 installed; the server has 130, which needs installer revision 7.
struct AndroidRig : Rig {
    // The default revision 6 is below the release's 7 and leads to the installer; tests of the
    // game pack pass 7. The base Rig has already made the folders, so install() can write into
    // them here.
    explicit AndroidRig(int64_t installed_revision = 6) : Rig(OsKind::ANDROID) {
        install(120, installed_revision);
        android->package = PACKAGE;
        android->sdk = 33;
        // What the bridge will report for the file at this path. The entry is made before any file
        // exists there and is looked up by the path's exact string.
        android->archives[apk_path().string()] = {PACKAGE, 130};
        // These pack bytes are not a readable pack. Tests that take the pack route publish their
        // own in their place.
        publish({130, "PK\3\4 game pack", APK, 7});
    }
    std::filesystem::path apk_path() const { return updates(ReleaseInfo::android_apk_name(130)); }
    // Looks through every text signalled since start(), so it also finds one that a later status
    // has replaced.
    bool contains_status(const char* text) const {
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }
    // Starts the game and waits until build 130 is on offer, which open_update() needs. Whatever
    // must be seen at start-up has to be set before this call. The checks are non-fatal because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    ReleaseInfo& offered() {
        ReleaseInfo& info = start();
        EXPECT_TRUE(check_done());
        EXPECT_TRUE(info.latest_release());
        return info;
    }
};

TEST(ReleaseAndroid, InstallerPathGoesThroughThePermissionStepAndBack) {
    AndroidRig rig;
    rig.android->may_install = false;
    // The two leftovers lie on either side of installed build 120: 110 goes at start-up, 125
    // survives until the package of 130 has replaced it.
    qrv::test::write_text(rig.updates("Quorvel-Android-110.apk"), "installed long ago");
    qrv::test::write_text(rig.updates("Quorvel-Android-125.apk"), "an older offer");
    ReleaseInfo& info = rig.offered();
    EXPECT_FALSE(rig.exists(rig.updates("Quorvel-Android-110.apk")));  // pruned at start: not newer
    EXPECT_TRUE(rig.exists(rig.updates("Quorvel-Android-125.apk")));
    ASSERT_TRUE(info.android_requires_apk(*info.latest_release()));

    info.open_update();
    // Waiting for the player's permission counts as ended: updating() is false although the
    // installer has not opened yet.
    ASSERT_TRUE(rig.update_done());
    EXPECT_EQ(info.update_status(), ReleaseInfo::TEXT_ALLOW_INSTALLS);
    EXPECT_TRUE(info.waiting_for_permission());
    EXPECT_EQ(info.android_ready_build(), 130);
    EXPECT_EQ(rig.android->settings_opened,
              (std::vector<std::pair<std::string, std::string>>{
                  {"android.settings.MANAGE_UNKNOWN_APP_SOURCES", "package:net.quorvel.game"}}));
    EXPECT_TRUE(rig.android->files_opened.empty());
    EXPECT_EQ(qrv::test::read_text(rig.apk_path()), APK);
    EXPECT_FALSE(rig.exists(rig.updates(ReleaseInfo::APK_PARTIAL)));
    EXPECT_FALSE(rig.exists(rig.updates("Quorvel-Android-125.apk")));  // only this build is kept
    EXPECT_EQ(rig.server->hits(apk_target(130)), 1u);
    // The manifest names a game pack too, yet it is not fetched when the installer is needed.
    EXPECT_EQ(rig.server->hits(pack_target(130)), 0u);

    // The player allows installs and comes back: the installer opens after the frame.
    rig.android->may_install = true;
    rig.android->resume();
    // The return to the game is only noted in the callback; the work waits for the next frame, so
    // nothing has opened yet.
    EXPECT_TRUE(rig.android->files_opened.empty());
    rig.frames(1);
    EXPECT_EQ(rig.android->files_opened, std::vector<std::string>{rig.apk_path().string()});
    EXPECT_EQ(info.update_status(), ReleaseInfo::TEXT_CONFIRM_INSTALL);
    EXPECT_FALSE(info.waiting_for_permission());
    // Still the one visit from before: coming back with permission does not open the settings
    // again.
    EXPECT_EQ(rig.android->settings_opened.size(), 1u);
}

TEST(ReleaseAndroid, ResumeWithoutTheReadyPackageAsksForANewDownload) {
    AndroidRig rig;
    rig.android->may_install = false;
    ReleaseInfo& info = rig.offered();
    // Taken after offered(), since the version check has already signalled once.
    int signals = rig.signals;
    rig.android->resume();  // not waiting: nothing happens
    rig.frames(2);
    EXPECT_EQ(rig.signals, signals);

    info.open_update();
    ASSERT_TRUE(rig.update_done());
    ASSERT_TRUE(info.waiting_for_permission());
    // The package disappears while the player is in the settings, so the ready build no longer has
    // a file behind it.
    std::filesystem::remove(rig.apk_path());
    rig.android->resume();
    rig.frames(1);
    EXPECT_FALSE(info.waiting_for_permission());
    // The ready build falls back to 0 and the waiting ends, so a later return cannot open an
    // installer for a file that is gone.
    EXPECT_EQ(info.android_ready_build(), 0);
    EXPECT_EQ(info.update_status(), ReleaseInfo::TEXT_DOWNLOAD_APK_AGAIN);
    EXPECT_TRUE(rig.android->files_opened.empty());
}

TEST(ReleaseAndroid, InstallerPackageAlreadyDownloadedIsUsedOnlyWhenIntact) {
    struct Case {
        const char* name;
        std::string on_disk;
        // Requests expected for the package: 0 when the file on disk is used, 1 when it is fetched
        // again.
        size_t downloads;
    };
    // The second row has the right length, so only the hash can tell it apart; the third drops the
    // first byte and is already wrong by size.
    const Case cases[] = {
        {"intact", APK, 0},
        {"same size, other bytes", std::string(APK.size(), 'x'), 1},
        {"one byte short", APK.substr(1), 1},
    };
    for (const Case& c : cases) {
        AndroidRig rig;
        // Written before the start, so it also has to pass the start-up pruning: 130 is newer than
        // 120 and stays.
        qrv::test::write_text(rig.apk_path(), c.on_disk);
        ReleaseInfo& info = rig.offered();
        ASSERT_TRUE(rig.exists(rig.apk_path())) << c.name;  // newer than the installed build: kept at start
        info.open_update();
        ASSERT_TRUE(rig.update_done()) << c.name;
        EXPECT_TRUE(rig.contains_status(ReleaseInfo::TEXT_CHECKING_DOWNLOADED)) << c.name;
        EXPECT_EQ(rig.server->hits(apk_target(130)), c.downloads) << c.name;
        EXPECT_EQ(info.update_status(), ReleaseInfo::TEXT_CONFIRM_INSTALL) << c.name;
        EXPECT_EQ(rig.android->files_opened, std::vector<std::string>{rig.apk_path().string()}) << c.name;
        EXPECT_EQ(qrv::test::read_text(rig.apk_path()), APK) << c.name;
    }
}

// Each row changes one condition after the offer was made, so the version check always succeeds
// and only the update itself meets the change. A package that does not match is deleted; when the
// device cannot install it, the browser gets the download instead and the file stays.
TEST(ReleaseAndroid, InstallerChecksTable) {
    struct Case {
        const char* name;
        std::function<void(AndroidRig&)> setup;
        const char* text;
        bool browser;        // the browser download was opened
        bool package_stays;  // the downloaded package is still there afterwards
    };
    // Makes a setup step that changes what the bridge reports for the package. The values are
    // captured by copy, because the step runs long after this call has returned, and the path is
    // taken from the rig of that round.
    auto archive = [](std::string package, int64_t version) {
        return [package, version](AndroidRig& r) {
            r.android->archives[r.apk_path().string()] = {package, version};
        };
    };
    const Case cases[] = {
        {"package is unreadable", [](AndroidRig& r) { r.android->archives.clear(); },
         ReleaseInfo::TEXT_APK_MISMATCH, false, false},
        {"another app's package", archive("com.example.other", 130), ReleaseInfo::TEXT_APK_MISMATCH, false,
         false},
        {"another version code", archive(PACKAGE, 129), ReleaseInfo::TEXT_APK_MISMATCH, false, false},
        {"no Android runtime", [](AndroidRig& r) { r.android->runtime = false; },
         ReleaseInfo::TEXT_BROWSER_DOWNLOAD, true, true},
        {"no Android version", [](AndroidRig& r) { r.android->sdk = 0; }, ReleaseInfo::TEXT_BROWSER_DOWNLOAD,
         true, true},
        {"no runtime and no browser",
         [](AndroidRig& r) {
             r.android->runtime = false;
             // The fake records the address even when opening fails, so this row still expects one
             // browser entry together with the failure text.
             r.system->open_succeeds = false;
         },
         ReleaseInfo::TEXT_BROWSER_DOWNLOAD_FAILED, true, true},
        {"settings screen cannot open",
         [](AndroidRig& r) {
             // Both are needed: without the permission the service turns to the settings screen,
             // and only then does its refusal matter.
             r.android->may_install = false;
             r.android->settings_open = false;
         },
         ReleaseInfo::TEXT_BROWSER_DOWNLOAD, true, true},
        {"installer cannot open", [](AndroidRig& r) { r.android->file_open = false; },
         ReleaseInfo::TEXT_BROWSER_DOWNLOAD, true, true},
        {"SDK 25 needs no permission",
         [](AndroidRig& r) {
             // Android asks for install permission per app from SDK 26 on, so at 25 the refusal
             // set below is ignored and the installer opens.
             r.android->sdk = 25;
             r.android->may_install = false;
         },
         ReleaseInfo::TEXT_CONFIRM_INSTALL, false, true},
        {"no installer package on the server",
         [](AndroidRig& r) {
             // With an empty package the manifest carries no installer hash or size. Nothing is
             // downloaded, so no file is left, but the browser is still sent to the package
             // address.
             r.publish({130, "PK\3\4 game pack", "", 7});
         },
         ReleaseInfo::TEXT_BROWSER_DOWNLOAD, true, false},
    };
    for (const Case& c : cases) {
        AndroidRig rig;
        ReleaseInfo& info = rig.offered();
        c.setup(rig);
        info.open_update();
        ASSERT_TRUE(rig.update_done()) << c.name;
        EXPECT_EQ(info.update_status(), c.text) << c.name;
        EXPECT_FALSE(info.updating()) << c.name;
        std::vector<std::string> browser;
        // The browser gets the same address as the download, with the build in its query.
        if (c.browser) browser.push_back(rig.server->origin() + apk_target(130));
        EXPECT_EQ(rig.system->opened, browser) << c.name;
        EXPECT_EQ(rig.exists(rig.apk_path()), c.package_stays) << c.name;
        // Compared as strings, since comparing the two pointers would not compare the text.
        if (std::string(c.text) == ReleaseInfo::TEXT_APK_MISMATCH) {
            EXPECT_EQ(info.android_ready_build(), 0) << c.name;
        }
        EXPECT_FALSE(rig.exists(rig.updates(ReleaseInfo::APK_PARTIAL))) << c.name;
    }
}

// Follows a pack through two starts in one folder: the first downloads and stages it, the second
// runs it on trial and confirms it.
TEST(ReleaseAndroid, GamePackPathStagesThePackAndRestarts) {
    AndroidRig rig(7);
    const std::string pack = rig.game_pack(130, 7);
    // game_pack() returns an empty string when the build fails, and publishing that would mean a
    // release without a pack.
    ASSERT_FALSE(pack.empty());
    // Published again so that the manifest's size and hash belong to this real pack.
    rig.publish({130, pack, APK, 7});
    ReleaseInfo& info = rig.offered();
    ASSERT_FALSE(info.android_requires_apk(*info.latest_release()));
    info.open_update();
    ASSERT_TRUE(rig.update_done());
    EXPECT_EQ(info.update_status(), ReleaseInfo::TEXT_PACK_READY);
    // The process control is a fake: the restart is only recorded, and the test does the restart
    // itself below.
    EXPECT_TRUE(rig.process->restart);
    EXPECT_EQ(rig.process->exit_code, 0);
    EXPECT_EQ(rig.server->hits(apk_target(130)), 0u);
    std::filesystem::path store = rig.settings.user_data_dir / AndroidGameFiles::FOLDER;
    EXPECT_FALSE(rig.exists(store / ReleaseInfo::GAME_PARTIAL));
    EXPECT_EQ(qrv::test::read_text(store / "game-130.pck"), pack);
    // The pending record ties the staged file to its build, client revision, size and hash.
    EXPECT_EQ(AndroidGameFiles::read_record(store / AndroidGameFiles::PENDING),
              (qrv::shell::PackRecord{130, 7, int64_t(pack.size()), qrv::Sha256::hex_of(pack)}));

    // The restarted game runs the new content and confirms it from the menu.
    ReleaseInfo& restarted = rig.start();
    ASSERT_TRUE(rig.files->trial());
    EXPECT_EQ(restarted.current_build(), 130);
    // The installed content has "packaged" in this file, so the text proves that the pack is read
    // in its place.
    EXPECT_EQ(rig.content->read("assets/tile.txt").text(), "tile of 130");
    // Until this call the pack is only on trial; afterwards the active record names it.
    rig.files->confirm_launch();
    EXPECT_EQ(AndroidGameFiles::read_record(store / AndroidGameFiles::ACTIVE)->build, 130);
}

// The manifest is computed from the same bytes that are served, so the portal page passes size and
// hash and is refused only for not being a pack.
TEST(ReleaseAndroid, GamePackPathRefusals) {
    struct Case {
        const char* name;
        std::string pack;  // served and described by the manifest
        const char* text;
    };
    const Case cases[] = {
        {"a download that is no pack", "<html>captive portal</html>", ReleaseInfo::TEXT_PACK_REFUSED},
        {"no game pack on the server", "", ReleaseInfo::TEXT_PACK_NOT_PREPARED},
    };
    for (const Case& c : cases) {
        AndroidRig rig(7);
        rig.publish({130, c.pack, APK, 7});
        ReleaseInfo& info = rig.offered();
        info.open_update();
        ASSERT_TRUE(rig.update_done()) << c.name;
        EXPECT_EQ(info.update_status(), c.text) << c.name;
        EXPECT_FALSE(rig.process->restart) << c.name;
        EXPECT_EQ(rig.process->quit_calls, 0) << c.name;
        std::filesystem::path store = rig.settings.user_data_dir / AndroidGameFiles::FOLDER;
        EXPECT_FALSE(rig.exists(store / ReleaseInfo::GAME_PARTIAL)) << c.name;
        // Neither a record nor a pack may remain, or the next start could take up a refused
        // update.
        EXPECT_FALSE(rig.exists(store / AndroidGameFiles::PENDING)) << c.name;
        EXPECT_FALSE(rig.exists(store / "game-130.pck")) << c.name;
    }
}

// Only equal revisions together with a pack store avoid the installer. A revision of 0 on either
// side means none is stated and does not count as a match.
TEST(ReleaseAndroid, InstallerNeededUnlessTheClientRevisionFits) {
    struct Case {
        int64_t release_revision;
        int64_t installed_revision;
        bool store;
        bool needs_installer;
    };
    const Case cases[] = {{7, 7, true, false}, {7, 0, true, true}, {0, 7, true, true}, {7, 7, false, true}};
    for (const Case& c : cases) {
        AndroidRig rig(c.installed_revision);
        // Has to be set before start(), which decides there whether the game gets a store.
        rig.with_game_files = c.store;
        ReleaseInfo& info = rig.start();
        EXPECT_EQ(info.android_requires_apk(ReleaseRecord{130, "0.1.130", c.release_revision}),
                  c.needs_installer)
            << c.release_revision << " / " << c.installed_revision << (c.store ? "" : " without a store");
    }
}

TEST(ReleaseAndroid, StartPrunesInstallerDownloadsAndReportsAGivenUpPack) {
    AndroidRig rig(7);
    // One file for each rule: a partial download, an older build, the installed build itself, a
    // newer one, and a file that is no download.
    for (const char* name : {"update.part", "Quorvel-Android-100.apk", "Quorvel-Android-120.apk",
                             "Quorvel-Android-130.apk", "notes.txt"})
        qrv::test::write_text(rig.updates(name), name);
    // The last start with a pack never reached the menu.
    std::filesystem::path store = rig.settings.user_data_dir / AndroidGameFiles::FOLDER;
    // No game has started yet, so the store's folder has to be made before the record is written.
    std::filesystem::create_directories(store);
    ASSERT_TRUE(
        AndroidGameFiles::write_record(store / AndroidGameFiles::TRYING, {125, 7, 10, std::string(64, 'a')}));
    ReleaseInfo& info = rig.start();
    EXPECT_TRUE(rig.files->reverted());
    EXPECT_EQ(info.update_status(), ReleaseInfo::TEXT_REVERTED);
    // The rig listens before the service starts, so a signal would have been counted: the text is
    // simply there for whoever asks.
    EXPECT_EQ(rig.signals, 0);
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(rig.updates("")))
        left.insert(e.path().filename().string());
    // Build 120 goes too, because a package has to be newer than the installed build to be kept.
    EXPECT_EQ(left, (std::set<std::string>{"Quorvel-Android-130.apk", "notes.txt"}));
}

// Two held replies fix the order of events: the update to 130 is already downloading when the
// start-up check learns of 140. The finished download must then be dropped, not installed.
TEST(ReleaseAndroid, OfferThatMovesDuringTheDownloadEndsIt) {
    AndroidRig rig;
    auto check_hold = net_test::make_hold();
    auto apk_hold = net_test::make_hold();
    net_test::HttpReply check = ok(release_test::manifest_of({140, "", "package of 140", 7}).dump());
    check.hold = check_hold;
    // Replies go out in order of request: the start-up check gets the held 140, the update's own
    // check gets 130 at once.
    rig.routes.set_sequence(ReleaseInfo::MANIFEST_PATH,
                            {check, ok(release_test::manifest_of({130, "", APK, 7}).dump())});
    net_test::HttpReply apk = ok(APK);
    apk.hold = apk_hold;
    rig.routes.set(apk_target(130), apk);

    ReleaseInfo& info = rig.start();
    // The start-up check has its (held) answer before the update asks the server again.
    ASSERT_TRUE(rig.run_until([&] { return rig.server->hits(ReleaseInfo::MANIFEST_PATH) == 1; }));
    info.offer_update(json({{"build", 130}, {"version", "0.1.130"}}));  // from a relay, while the check waits
    // The relay's word is enough to begin, so the update can overtake a check that has not ended.
    info.open_update();
    ASSERT_TRUE(rig.run_until([&] { return rig.server->hits(apk_target(130)) == 1; }));
    *check_hold = false;  // the start-up check now finds 140
    ASSERT_TRUE(rig.run_until([&] { return info.version_check_finished(); }));
    EXPECT_EQ(info.latest_release()->build, 140);
    *apk_hold = false;
    ASSERT_TRUE(rig.update_done());
    EXPECT_EQ(info.update_status(), ReleaseInfo::TEXT_NEWER_AVAILABLE);
    EXPECT_FALSE(rig.exists(rig.updates(ReleaseInfo::APK_PARTIAL)));
    EXPECT_FALSE(rig.exists(rig.apk_path()));
    EXPECT_TRUE(rig.android->files_opened.empty());
}

}  // namespace
