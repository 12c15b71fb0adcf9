/*
 * Tests the update service against a loopback release server: how a manifest becomes an offer, how
 * a relay's hint differs from the server's word, and what open_update() does on each desktop
 * system and in the browser. A test prepares the rig, starts the game, runs frames until the check
 * has ended, then opens the update and waits for its end. Settings and installed content have to
 * be in place before the start, while the server's answers may change at any moment. The results
 * are read from the offer, the status texts, the files beside the executable and the requests the
 * server saw.
 */
#include "game/shell/release_info.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/net/http_test_tls.h"
#include "game/shell/coop.h"
#include "game/shell/release_fixture.h"

namespace {

using namespace std::chrono_literals;
using qrv::OsKind;
using release_test::json;
using release_test::ok;
using release_test::pack_target;
using release_test::Release;
using release_test::Rig;
using qrv::shell::ReleaseInfo;
using qrv::shell::ReleaseRecord;

// Not a readable pack, only bytes: the launcher route compares size and hash and hands the file on
// without opening it.
const std::string PACK = "PK\3\4 the whole game, version 130";

// Windows with the launcher protocol, installed build 120, build 130 with a game pack on the server.
struct LauncherRig : Rig {
    // Windows and the protocol variable set to exactly "1" together select the launcher route;
    // both are in place before the start.
    LauncherRig() : Rig(OsKind::WINDOWS) {
        system->variables[qrv::SystemBridge::LAUNCHER_PROTOCOL_ENV] = "1";
        install(120);
        publish({130, PACK});
    }
};

TEST(ReleaseInfo, DownloadPercentIsTruncatedAndClamped) {
    struct Case {
        uint64_t received;
        int64_t size;
        int percent;
    };
    // 999 of 1000 is 99.9 and shows as 99, so 100 appears only when everything has arrived. More
    // bytes than announced stay at 100, and a size of 0 gives 0 instead of a division by zero. In
    // the row with 536870911, received times 100 no longer fits in 32 bits.
    const Case cases[] = {
        {0, 1000, 0},      {509, 1000, 50},   {999, 1000, 99},
        {1000, 1000, 100}, {5000, 1000, 100}, {536870911, 536870912, 99},
        {1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReleaseInfo::download_percent(c.received, c.size), c.percent)
            << c.received << "/" << c.size;
}

TEST(ReleaseInfo, StartCheckTable) {
    // Valid JSON with an acceptable build and version; only the padding takes it past the limit of
    // 4096 bytes.
    std::string long_manifest =
        json({{"build", 130}, {"version", "0.1.130"}, {"pad", std::string(5000, ' ')}}).dump();
    net_test::HttpReply slow = ok(json({{"build", 130}, {"version", "0.1.130"}}).dump());
    // The 33 bytes leave two at a time with 100 ms between, so the answer takes about 1.6 seconds
    // against that row's limit of 0.3.
    slow.piece = 2;
    slow.pause = 100ms;
    struct Case {
        const char* name;
        net_test::HttpReply reply;
        // The build the server named, even when it is not newer; 0 when the answer could not be
        // used.
        int64_t checked;
        std::optional<int64_t> offer;
        double timeout = release_test::SERVICE_TIMEOUT;
    };
    const Case cases[] = {
        {"newer release", ok(json({{"build", 130}, {"version", "0.1.130"}}).dump()), 130, 130},
        {"newer, build as an integral real", ok(R"({"build": 130.0, "version": "0.1.130"})"), 130, 130},
        {"the installed release", ok(json({{"build", 120}, {"version", "0.1.120"}}).dump()), 120,
         std::nullopt},
        {"an older release", ok(json({{"build", 100}, {"version", "0.1.100"}}).dump()), 100, std::nullopt},
        {"version of 25 characters", ok(json({{"build", 130}, {"version", std::string(25, 'v')}}).dump()), 0,
         std::nullopt},
        {"build 130.5", ok(R"({"build": 130.5, "version": "x"})"), 0, std::nullopt},
        {"not JSON", ok("<html>portal</html>"), 0, std::nullopt},
        {"longer than 4096 bytes", ok(long_manifest), 0, std::nullopt},
        {"redirect to a manifest", net_test::redirect_to("/elsewhere/version.json"), 0, std::nullopt},
        {"error status with a manifest body",
         [] {
             // A body that would make an offer by itself, so the status alone has to rule it out.
             net_test::HttpReply r = ok(json({{"build", 130}, {"version", "0.1.130"}}).dump());
             r.status = 500;
             return r;
         }(),
         0, std::nullopt},
        {"slower than the time-out", slow, 0, std::nullopt, 0.3},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.install(120);
        rig.settings.manifest_timeout = c.timeout;
        rig.routes.set(ReleaseInfo::MANIFEST_PATH, c.reply);
        // The redirect's target holds a valid newer release, so a service that followed it would
        // make an offer and fail the row.
        rig.routes.set("/elsewhere/version.json", ok(json({{"build", 130}, {"version", "0.1.130"}}).dump()));
        ReleaseInfo& info = rig.start();
        // No frame has run yet, and the check can only end in one.
        EXPECT_FALSE(info.version_check_finished()) << c.name;
        ASSERT_TRUE(rig.check_done()) << c.name;
        EXPECT_EQ(info.checked_server_build(), c.checked) << c.name;
        EXPECT_EQ(info.latest_release() ? std::optional<int64_t>(info.latest_release()->build) : std::nullopt,
                  c.offer)
            << c.name;
        EXPECT_EQ(info.offer_confirmed(), c.offer.has_value()) << c.name;
        // One signal either way: the offer, or the end of the check without one.
        EXPECT_EQ(rig.signals, 1) << c.name;
        // Exactly one request: no second try and no visit to the redirect's target.
        EXPECT_EQ(rig.server->targets(), std::vector<std::string>{ReleaseInfo::MANIFEST_PATH}) << c.name;
        EXPECT_FALSE(info.updating()) << c.name;
    }
}

TEST(ReleaseInfo, TheSessionLearnsTheBrowserAndTheSystemFromTheRelease) {
    struct Case {
        OsKind os;
        bool browser;
    } cases[] = {{OsKind::LINUX, false}, {OsKind::WEB, true}, {OsKind::ANDROID, false}, {OsKind::WINDOWS, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qrv::os_kind_name(c.os));
        Rig rig(c.os);
        rig.web->browser = c.browser;
        // No installed release at all: the session still has to learn the browser and the system,
        // as these do not depend on a version check.
        rig.install(0);
        rig.start();
        qrv::shell::CoopOptions options;
        ReleaseInfo::hook_session(*rig.game, options);
        EXPECT_EQ(options.browser, c.browser);
        EXPECT_EQ(options.os, c.os);
    }
}

// The three cases are no file, build 0 and an empty version. Each counts as no installed release,
// which switches off both the request to the server and hints from a relay.
TEST(ReleaseInfo, WithoutAnInstalledReleaseNothingIsCheckedOrOffered) {
    for (const char* installed :
         {"", R"({"build": 0, "version": "dev"})", R"({"build": 120, "version": ""})"}) {
        Rig rig;
        rig.install(0);
        if (*installed) qrv::test::write_text(rig.dir / "content/release.json", installed);
        // A newer release is waiting on the server, so the silence below is not for want of one.
        rig.publish({130, PACK});
        ReleaseInfo& info = rig.start();
        // A fixed number of frames, because the check never finishes here and check_done() would
        // run to its limit.
        rig.frames(30);
        EXPECT_EQ(info.current_build(), 0) << installed;
        EXPECT_FALSE(info.version_check_finished()) << installed;
        info.offer_update(json({{"build", 130}, {"version", "0.1.130"}}));
        EXPECT_FALSE(info.latest_release()) << installed;
        EXPECT_EQ(rig.signals, 0) << installed;
        EXPECT_TRUE(rig.server->targets().empty()) << installed;
    }
}

TEST(ReleaseInfo, OffersOnlyGrow) {
    Rig rig;
    rig.install(120);
    // The server has just the installed build, so the check ends without an offer and the steps
    // below start from none.
    rig.publish({120});
    ReleaseInfo& info = rig.start();
    ASSERT_TRUE(rig.check_done());
    ASSERT_FALSE(info.latest_release());
    auto offered = [&] { return info.latest_release() ? info.latest_release()->build : 0; };
    struct Step {
        json manifest;
        int64_t offer_after;  // 0: none
    };
    // The steps share one service and build on each other: 125 is newer than the installed 120 but
    // is refused because 130 is already on offer.
    const Step steps[] = {
        {{{"build", 120}, {"version", "0.1.120"}}, 0},  // the installed build
        {{{"build", 130}, {"version", "0.1.130"}}, 130},
        {{{"build", 125}, {"version", "0.1.125"}}, 130},  // below the offer
        {{{"build", 130}, {"version", "again"}}, 130},
        {{{"build", 140}, {"version", std::string(25, 'v')}}, 130},  // invalid
        {{{"build", 140}, {"version", "0.1.140"}}, 140},
    };
    int signals = rig.signals;
    for (const Step& s : steps) {
        int64_t before = offered();
        info.offer_update(s.manifest);
        EXPECT_EQ(offered(), s.offer_after) << s.manifest.dump();
        // Adds one only when the offer changed, so a repeated 130 with another version text must
        // stay silent.
        signals += offered() != before;
        EXPECT_EQ(rig.signals, signals) << s.manifest.dump();
        // Heard from a relay only: not confirmed by the server.
        EXPECT_FALSE(info.offer_confirmed());
    }
    // The overload for a record that is already parsed follows the same rule and lifts the offer
    // from 140 to 150.
    info.offer_update(ReleaseRecord{150, "0.1.150", 0});
    EXPECT_EQ(info.latest_release()->build, 150);
}

TEST(ReleaseInfo, LauncherPathHandsThePackToTheLauncher) {
    LauncherRig rig;
    // A hand-off the launcher never took is replaced, not a reason to fail.
    qrv::test::write_text(rig.exe(ReleaseInfo::GAME_NEXT), "stale pack of build 125");
    ReleaseInfo& info = rig.start();
    ASSERT_TRUE(rig.check_done());
    ASSERT_TRUE(info.latest_release());
    EXPECT_TRUE(info.uses_launcher());
    info.open_update();
    EXPECT_TRUE(info.updating());
    // Set inside open_update() itself, before any frame, so the player sees a text at once.
    EXPECT_EQ(info.update_status(), ReleaseInfo::TEXT_CHECKING_SERVER);
    info.open_update();  // already updating: nothing more
    ASSERT_TRUE(rig.update_done());

    // The exit code tells the launcher that a pack is waiting; the game does not restart itself on
    // this route.
    EXPECT_EQ(rig.process->exit_code, ReleaseInfo::UPDATE_EXIT);
    EXPECT_EQ(rig.process->quit_calls, 1);
    EXPECT_FALSE(rig.process->restart);
    EXPECT_EQ(qrv::test::read_text(rig.exe(ReleaseInfo::GAME_NEXT)), PACK);
    EXPECT_FALSE(rig.exists(rig.exe(ReleaseInfo::GAME_DOWNLOAD)));
    // The manifest is asked for twice: once by the start-up check and again when the update opens,
    // so the download follows what the server says now.
    EXPECT_EQ(
        rig.server->targets(),
        (std::vector<std::string>{ReleaseInfo::MANIFEST_PATH, ReleaseInfo::MANIFEST_PATH, pack_target(130)}));
    std::vector<std::string> expected_order = {ReleaseInfo::TEXT_CHECKING_SERVER, "Скачиваем обновление… 0%",
                                               ReleaseInfo::TEXT_CHECKING_PACKAGE};
    auto at = rig.statuses.begin();
    for (const std::string& text : expected_order) {
        // Each search goes on from the previous match, which enforces the order while allowing
        // other percentages in between.
        at = std::find(at, rig.statuses.end(), text);
        EXPECT_NE(at, rig.statuses.end()) << text;
    }
    // The signal fires once per new text, never twice for the same percent.
    EXPECT_EQ(std::adjacent_find(rig.statuses.begin(), rig.statuses.end()), rig.statuses.end());
}

// Every failure ends the same way: a text for the player, the game still running, neither the
// download nor the hand-off file left behind, and a new attempt possible.
TEST(ReleaseInfo, LauncherPathFailuresLeaveTheGameUntouched) {
    // Each case changes the server after the offer was made (the settings only before the start).
    struct Case {
        const char* name;
        std::function<void(Rig&)> change;
        const char* text;
        // Settings are handed over in start(), so such a change has to come before it. The others
        // come after the check, which needs a good answer to make the offer.
        bool change_settings = false;
        double download_timeout = release_test::SERVICE_TIMEOUT;
    };
    auto serve_pack = [](net_test::HttpReply reply) {
        return [reply](Rig& rig) { rig.routes.set(pack_target(130), reply); };
    };
    // The 32 bytes leave one at a time with 100 ms between, about 3 seconds against that row's
    // limit of 0.5.
    net_test::HttpReply slow = ok(PACK);
    slow.piece = 1;
    slow.pause = 100ms;
    // A pack that is too long counts as an interrupted download, while one that is too short or
    // has other bytes arrives in full and is then found corrupt.
    const Case cases[] = {
        {"manifest gone", [](Rig& rig) { rig.routes.remove(ReleaseInfo::MANIFEST_PATH); },
         ReleaseInfo::TEXT_NO_CURRENT_UPDATE},
        {"manifest answer is a redirect",
         [](Rig& rig) {
             rig.routes.set(ReleaseInfo::MANIFEST_PATH, net_test::redirect_to("/mirror/version.json"));
         },
         ReleaseInfo::TEXT_NO_CURRENT_UPDATE},
        {"server went back to an older build",
         [](Rig& rig) {
             // Build 125 is newer than the installed 120 but below the 130 the server had
             // confirmed, so it does not serve as this update.
             rig.publish({125, PACK});
         },
         ReleaseInfo::TEXT_NO_CURRENT_UPDATE},
        {"no game pack in the manifest", [](Rig& rig) { rig.publish({130}); },
         ReleaseInfo::TEXT_NO_WINDOWS_PACKAGE},
        {"game folder cannot be written", [](Rig& rig) { rig.settings.executable_dir = rig.dir / "missing"; },
         ReleaseInfo::TEXT_GAME_FOLDER_DENIED, true},
        {"pack answer is a redirect", serve_pack(net_test::redirect_to("/mirror/game.pck")),
         ReleaseInfo::TEXT_DOWNLOAD_INTERRUPTED},
        {"pack not found", [](Rig& rig) { rig.routes.remove(pack_target(130)); },
         ReleaseInfo::TEXT_DOWNLOAD_INTERRUPTED},
        {"pack one byte larger", serve_pack(ok(PACK + "!")), ReleaseInfo::TEXT_DOWNLOAD_INTERRUPTED},
        {"pack slower than the time-out", serve_pack(slow), ReleaseInfo::TEXT_DOWNLOAD_INTERRUPTED, false,
         0.5},
        {"pack one byte shorter", serve_pack(ok(PACK.substr(1))), ReleaseInfo::TEXT_PACKAGE_CORRUPT},
        {"pack with other bytes", serve_pack(ok(std::string(PACK.size(), 'x'))),
         ReleaseInfo::TEXT_PACKAGE_CORRUPT},
    };
    for (const Case& c : cases) {
        LauncherRig rig;
        rig.settings.download_timeout = c.download_timeout;
        // Both mirrors would answer correctly, so zero requests to them prove that redirects are
        // not followed, not that they failed.
        rig.routes.set("/mirror/game.pck", ok(PACK));
        rig.routes.set("/mirror/version.json", ok(release_test::manifest_of({130, PACK}).dump()));
        if (c.change_settings) c.change(rig);
        ReleaseInfo& info = rig.start();
        ASSERT_TRUE(rig.check_done()) << c.name;
        ASSERT_TRUE(info.latest_release()) << c.name;
        if (!c.change_settings) c.change(rig);
        info.open_update();
        ASSERT_TRUE(rig.update_done()) << c.name;
        EXPECT_EQ(info.update_status(), c.text) << c.name;
        EXPECT_FALSE(info.updating()) << c.name;
        EXPECT_EQ(rig.process->quit_calls, 0) << c.name;
        EXPECT_FALSE(rig.exists(rig.exe(ReleaseInfo::GAME_DOWNLOAD))) << c.name;
        EXPECT_FALSE(rig.exists(rig.exe(ReleaseInfo::GAME_NEXT))) << c.name;
        EXPECT_EQ(rig.server->hits("/mirror/game.pck"), 0u) << c.name;
        EXPECT_EQ(rig.server->hits("/mirror/version.json"), 0u) << c.name;
        // The player can try again.
        rig.publish({130, PACK});
        // Only the beginning of the second attempt is checked, since the row with the absent
        // folder could not finish it.
        info.open_update();
        EXPECT_TRUE(info.updating()) << c.name;
    }
}

// A hint can name any build, so the update goes by the server's answer and a false hint is dropped
// instead of standing above every real offer.
TEST(ReleaseInfo, RelayHintTheServerDoesNotBackNeverBlocksARealOffer) {
    LauncherRig rig;
    rig.publish({120});  // nothing newer yet
    ReleaseInfo& info = rig.start();
    ASSERT_TRUE(rig.check_done());
    // A relay demands a build the release server does not have.
    info.offer_update(json({{"build", 500}, {"version", "0.5.0"}}));
    ASSERT_EQ(info.latest_release()->build, 500);
    EXPECT_FALSE(info.offer_confirmed());
    info.open_update();
    ASSERT_TRUE(rig.update_done());
    EXPECT_EQ(info.update_status(), ReleaseInfo::TEXT_NO_CURRENT_UPDATE);
    EXPECT_FALSE(info.latest_release());  // withdrawn: the server does not back it

    // Again, now that the server has 130: the update goes by the server's release.
    info.offer_update(json({{"build", 500}, {"version", "0.5.0"}}));
    rig.publish({130, PACK});
    // The offer stands at 500 and the server answers 130. As 500 was never confirmed, the lower
    // build is taken, stored as the confirmed offer and downloaded.
    info.open_update();
    ASSERT_TRUE(rig.update_done());
    EXPECT_EQ(rig.process->exit_code, ReleaseInfo::UPDATE_EXIT);
    EXPECT_EQ(info.latest_release()->build, 130);
    EXPECT_TRUE(info.offer_confirmed());
    EXPECT_EQ(qrv::test::read_text(rig.exe(ReleaseInfo::GAME_NEXT)), PACK);
    // The hinted build never reaches a download address.
    EXPECT_EQ(rig.server->hits(pack_target(500)), 0u);
}

// Hints alone can only raise an offer, but the server's answer may lower it: 500 from the relay
// gives way to 130.
TEST(ReleaseInfo, ServerCheckReplacesAnEarlierRelayHint) {
    LauncherRig rig;
    net_test::HttpReply slow = ok(release_test::manifest_of({130, PACK}).dump());
    // Sent in small pieces, so the check is still under way when the hint comes in.
    slow.piece = 16;
    slow.pause = 20ms;
    rig.routes.set(ReleaseInfo::MANIFEST_PATH, slow);
    ReleaseInfo& info = rig.start();
    info.offer_update(json({{"build", 500}, {"version", "0.5.0"}}));  // before the check has ended
    ASSERT_TRUE(rig.check_done());
    ASSERT_TRUE(info.latest_release());
    EXPECT_EQ(info.latest_release()->build, 130);
    EXPECT_TRUE(info.offer_confirmed());
    // A hint while an update is under way is not taken.
    rig.publish({130, PACK});
    // From here on the offer is fixed until the update ends, so the build being downloaded and the
    // one shown stay the same.
    info.open_update();
    info.offer_update(json({{"build", 600}, {"version", "0.6.0"}}));
    EXPECT_EQ(info.latest_release()->build, 130);
}

TEST(ReleaseInfo, OtherDesktopsOpenTheLauncherDownload) {
    struct Case {
        const char* name;
        OsKind os;
        const char* protocol;
    };
    // The launcher route needs both Windows and the exact value "1"; each row misses at least one
    // of them and gets the browser download.
    const Case cases[] = {
        {"Windows without the launcher", OsKind::WINDOWS, nullptr},
        {"Windows, protocol not exactly 1", OsKind::WINDOWS, "true"},
        {"Linux with the protocol set", OsKind::LINUX, "1"},
        {"macOS", OsKind::MACOS, nullptr},
    };
    for (const Case& c : cases) {
        Rig rig(c.os);
        if (c.protocol) rig.system->variables[qrv::SystemBridge::LAUNCHER_PROTOCOL_ENV] = c.protocol;
        rig.install(120);
        rig.publish({130, PACK});
        ReleaseInfo& info = rig.start();
        // The check needs frames to end and none has run, so there is no offer to open.
        info.open_update();  // no offer yet: nothing
        EXPECT_TRUE(rig.system->opened.empty()) << c.name;
        ASSERT_TRUE(rig.check_done()) << c.name;
        EXPECT_FALSE(info.uses_launcher()) << c.name;
        info.open_update();
        // A single entry, so the early call above has added nothing.
        EXPECT_EQ(rig.system->opened,
                  std::vector<std::string>{rig.server->origin() + "/pellidor/Quorvel.exe"})
            << c.name;
        EXPECT_FALSE(info.updating()) << c.name;
        // Gives a download that was started by mistake some frames to reach the server before the
        // requests are counted.
        rig.frames(10);
        EXPECT_EQ(rig.server->hits(pack_target(130)), 0u) << c.name;
    }
}

// A page gets the new build by loading again, so the reload comes straight from open_update(),
// with no download and no updating state.
TEST(ReleaseInfo, BrowserBuildReloadsThePage) {
    Rig rig(OsKind::WEB);
    rig.web->browser = true;
    rig.install(120);
    rig.publish({130, PACK});
    ReleaseInfo& info = rig.start();
    ASSERT_TRUE(rig.check_done());
    info.open_update();
    EXPECT_EQ(rig.web->reloads, 1);
    EXPECT_FALSE(info.updating());
    EXPECT_TRUE(rig.system->opened.empty());
}

TEST(ReleaseInfo, ReleaseServerIsVerifiedOverTls) {
    qrv::test::TempDir pki_dir;
    net_test::TestPki pki = net_test::make_test_pki(pki_dir.path());
    ASSERT_TRUE(pki.ok);
    // Both rounds use the same server identity and differ only in whether the service is given the
    // CA file, so the certificate check alone decides the outcome.
    for (bool trusted : {true, false}) {
        Rig rig(OsKind::WINDOWS, pki.loopback);
        // rfind() with position 0 can match only at the start, so this tests the prefix and makes
        // sure the server really speaks TLS.
        ASSERT_EQ(rig.server->origin().rfind("https://", 0), 0u);
        // Set by hand, because LauncherRig has no way to take a TLS identity.
        rig.system->variables[qrv::SystemBridge::LAUNCHER_PROTOCOL_ENV] = "1";
        if (trusted) rig.settings.ca_file = pki.ca_file;
        rig.install(120);
        rig.publish({130, PACK});
        ReleaseInfo& info = rig.start();
        // A refused certificate still ends the check; it just ends without a build.
        ASSERT_TRUE(rig.check_done());
        if (!trusted) {
            // A server whose certificate the system does not trust is no release server.
            EXPECT_EQ(info.checked_server_build(), 0);
            EXPECT_FALSE(info.latest_release());
            continue;
        }
        ASSERT_EQ(info.checked_server_build(), 130);
        // The whole update runs over TLS, so the manifest and the pack are both fetched with the
        // given CA file.
        info.open_update();
        ASSERT_TRUE(rig.update_done());
        EXPECT_EQ(rig.process->exit_code, ReleaseInfo::UPDATE_EXIT);
        EXPECT_EQ(qrv::test::read_text(rig.exe(ReleaseInfo::GAME_NEXT)), PACK);
    }
}

}  // namespace
