#pragma once
// A game with the release service wired to a loopback release server and the platform fakes:
// content with the installed "release.json", a folder for the executable and a per-user data folder,
// all in one temporary folder. start() builds the Game as the program would; run_until() runs frames.
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/content.h"
#include "engine/io/io_fixtures.h"
#include "engine/io/sha256.h"
#include "engine/net/http_client.h"
#include "engine/net/http_test_server.h"
#include "engine/platform/fake_android_bridge.h"
#include "engine/platform/fake_process_control.h"
#include "engine/platform/fake_system_bridge.h"
#include "engine/platform/fake_web_page_bridge.h"
#include "engine/platform/game_pack.h"
#include "engine/scene/game.h"
#include "game/shell/android_game_files.h"
#include "game/shell/release_info.h"
#include "game/shell/project_theme.h"

namespace release_test {

using nlohmann::json;
using qrv::shell::AndroidGameFiles;
using qrv::shell::ReleaseInfo;

// What the release server offers.
struct Release {
    Release(int64_t build, std::string pack = {}, std::string apk = {}, int64_t revision = 0)
        : build(build), pack(std::move(pack)), apk(std::move(apk)), revision(revision) {}
    int64_t build;
    std::string pack;      // the game pack's bytes; empty: the manifest names none
    std::string apk;       // the installer package's bytes; empty: none
    int64_t revision = 0;  // android_client_revision; 0: none
};

inline json manifest_of(const Release& r) {
    json m = {{"build", r.build}, {"version", "0.1." + std::to_string(r.build)}};
    if (r.revision > 0) m["android_client_revision"] = r.revision;
    if (!r.pack.empty()) {
        m["windows_package_sha256"] = qrv::Sha256::hex_of(r.pack);
        m["windows_package_size"] = r.pack.size();
    }
    if (!r.apk.empty()) {
        m["android_package_sha256"] = qrv::Sha256::hex_of(r.apk);
        m["android_package_size"] = r.apk.size();
    }
    return m;
}

inline net_test::HttpReply ok(std::string body) {
    net_test::HttpReply r;
    r.body = std::move(body);
    return r;
}

inline std::string pack_target(int64_t build) {
    return std::string(ReleaseInfo::GAME_PACK_PATH) + "?build=" + std::to_string(build);
}
inline std::string apk_target(int64_t build) {
    return std::string(ReleaseInfo::APK_PATH) + "?build=" + std::to_string(build);
}

// Generous bounds for waits and the service's time-outs in tests that are not about time-outs.
inline constexpr std::chrono::seconds WAIT_LIMIT{120};
inline constexpr double SERVICE_TIMEOUT = 60.0;

class Rig {
  public:
    explicit Rig(qrv::OsKind os = qrv::OsKind::LINUX, std::optional<net_test::TlsIdentity> tls = std::nullopt)
        : server(std::make_unique<net_test::HttpTestServer>(routes.handler(), tls)),
          system(std::make_shared<qrv::FakeSystemBridge>(os)) {
        web->browser = false;
        settings.server = server->origin();
        // The service's own time-outs are real clocks too: a slow machine must not trip them. The
        // cases about a slow server set short ones themselves.
        settings.manifest_timeout = SERVICE_TIMEOUT;
        settings.download_timeout = SERVICE_TIMEOUT;
        settings.executable_dir = dir / "exe";
        settings.user_data_dir = dir / "data";
        std::filesystem::create_directories(settings.executable_dir);
        std::filesystem::create_directories(settings.user_data_dir);
    }

    // The installed release; build 0 writes no "release.json" at all.
    void install(int64_t build, int64_t revision = 0) {
        std::filesystem::create_directories(dir / "content");
        std::filesystem::remove(dir / "content/release.json");
        if (build > 0) {
            json m = {{"build", build}, {"version", "0.1." + std::to_string(build)}};
            if (revision > 0) m["android_client_revision"] = revision;
            qrv::test::write_text(dir / "content/release.json", m.dump());
        }
        qrv::test::write_text(dir / "content/assets/tile.txt", "packaged");
    }

    // Publishes a release: its manifest and its packages.
    void publish(const Release& r) {
        routes.set(ReleaseInfo::MANIFEST_PATH, ok(manifest_of(r).dump()));
        if (!r.pack.empty()) routes.set(pack_target(r.build), ok(r.pack));
        if (!r.apk.empty()) routes.set(apk_target(r.build), ok(r.apk));
    }

    // A real game pack of `build` for this client, as the pack tool makes it.
    std::string game_pack(int64_t build, int64_t revision) {
        std::filesystem::path src = dir / ("pack-src-" + std::to_string(build));
        json m = {{"build", build},
                  {"version", "0.1." + std::to_string(build)},
                  {"android_client_revision", revision}};
        qrv::test::write_text(src / "release.json", m.dump());
        qrv::test::write_text(src / "assets/tile.txt", "tile of " + std::to_string(build));
        qrv::GamePack::Built built = qrv::GamePack::build(src, dir / "built.pck");
        return built.ok() ? qrv::test::read_text(dir / "built.pck") : std::string();
    }

    // Without it an Android game has no game-pack store.
    bool with_game_files = true;

    ReleaseInfo& start() {
        game.reset();
        content = std::make_unique<qrv::Content>();
        std::filesystem::create_directories(dir / "content");
        EXPECT_TRUE(content->mount_folder(dir / "content").ok());
        game = std::make_unique<qrv::Game>();
        qrv::shell::ProjectTheme::install(*game);
        files = nullptr;
        if (system->kind == qrv::OsKind::ANDROID && with_game_files) {
            files = game->set_service(
                std::make_unique<AndroidGameFiles>(system->kind, settings.user_data_dir, content.get()));
        }
        qrv::shell::ReleasePlatform platform{system, android, web, process, http};
        info = game->set_service(std::make_unique<ReleaseInfo>(platform, settings, content.get(), files));
        signals = 0;
        statuses.clear();
        info->update_available.connect([this] {
            ++signals;
            statuses.push_back(info->update_status());
        });
        info->start(game->tree());
        return *info;
    }

    // Runs frames until `done` holds. The limit only stops a test that would otherwise hang: it is
    // far above what any wait here takes, even on a machine busy with other builds, and the wait
    // ends as soon as the condition holds. The condition is asked once more at the limit, as a
    // thread that was not scheduled for a long while may find everything done when it wakes.
    bool run_until(const std::function<bool()>& done, std::chrono::seconds limit = WAIT_LIMIT) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return done();
            game->iterate(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool check_done() {
        return run_until([this] { return info->version_check_finished(); });
    }
    // The update ended with a text, or the game asked to end.
    bool update_done() {
        return run_until([this] { return !info->updating() || process->quit_calls > 0; });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            game->iterate(1.0 / 60.0);
    }

    bool exists(const std::filesystem::path& p) const { return std::filesystem::exists(p); }
    std::filesystem::path exe(const char* name) const { return settings.executable_dir / name; }
    std::filesystem::path updates(const std::string& name) const {
        return settings.user_data_dir / ReleaseInfo::UPDATES_FOLDER / name;
    }

    qrv::test::TempDir dir;
    net_test::HttpRoutes routes;
    std::unique_ptr<net_test::HttpTestServer> server;
    std::shared_ptr<qrv::FakeSystemBridge> system;
    std::shared_ptr<qrv::FakeAndroidBridge> android = std::make_shared<qrv::FakeAndroidBridge>();
    std::shared_ptr<qrv::FakeWebPageBridge> web = std::make_shared<qrv::FakeWebPageBridge>();
    std::shared_ptr<qrv::FakeProcessControl> process = std::make_shared<qrv::FakeProcessControl>();
    std::shared_ptr<qrv::HttpClient> http = std::make_shared<qrv::HttpClient>();
    qrv::shell::ReleaseSettings settings;
    std::unique_ptr<qrv::Content> content;
    std::unique_ptr<qrv::Game> game;
    ReleaseInfo* info = nullptr;
    AndroidGameFiles* files = nullptr;
    int signals = 0;
    std::vector<std::string> statuses;  // update_status at every update_available
};

}  // namespace release_test
