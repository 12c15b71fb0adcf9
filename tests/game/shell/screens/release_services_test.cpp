// The release services as the program builds them: ReleaseInfo::install with nothing but the
// places replaced, the session hooked to it, and the real main menu reading its state.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/shell/coop_fixture.h"
#include "engine/io/content.h"
#include "engine/io/io_fixtures.h"
#include "engine/net/http_test_server.h"
#include "engine/platform/desktop_process_control.h"
#include "engine/platform/game_pack.h"
#include "engine/platform/system_bridge.h"
#include "engine/render/viewport.h"
#include "engine/ui/label.h"
#include "game/shell/android_game_files.h"
#include "game/shell/screens/main_menu.h"
#include "game/shell/release_info.h"
#include "game/shell/project_theme.h"

namespace {

using nlohmann::json;
using qrv::shell::Coop;
using qrv::shell::MainMenu;
using qrv::shell::ReleaseInfo;

net_test::HttpReply answer(int status, std::string body) {
    net_test::HttpReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

class ReleaseServicesTest : public coop_test::CoopFixture {
  public:
    ReleaseServicesTest() {
        json installed = {{"build", 120}, {"version", "0.1.120"}};
        qrv::test::write_text(dir / "content/release.json", installed.dump());
        std::filesystem::create_directories(dir / "exe");
        // PhysicsFS has one search path per process, where a folder mounted earlier by other code
        // (the build's own content) would shadow this one: the installed release comes as a pack,
        // which goes in front.
        EXPECT_TRUE(qrv::GamePack::build(dir / "content", dir / "installed.pck").ok());
    }

    // Builds the game as the program does, with the menu as its first scene. With `installed` the
    // game's content has the installed release in front of everything else.
    void build_game(bool installed = true) {
        coop = nullptr;
        menu = nullptr;
        game.reset();
        qrv::GameOptions game_options;
        game_options.clock = [this] { return now; };
        game_options.make_root = [] { return std::make_unique<qrv::Viewport>("root"); };
        game = std::make_unique<qrv::Game>(std::move(game_options));
        qrv::shell::ProjectTheme::install(*game);
        if (installed) {
            auto* content = game->set_service(std::make_unique<qrv::Content>());
            ASSERT_TRUE(content->mount_pack(dir / "installed.pck").ok());
        }
        qrv::shell::ReleaseServicesOptions release_options;
        release_options.content_dir = dir / "content";
        release_options.settings.server = server.origin();
        release_options.settings.executable_dir = dir / "exe";
        release_options.settings.user_data_dir = dir / "data";
        // Far above what a loopback answer takes on a busy machine; these tests are not about time-outs.
        release_options.settings.manifest_timeout = 60.0;
        info = ReleaseInfo::install(*game, release_options);

        qrv::shell::PlaceholderScene::register_all(game->registry());
        game->registry().set_scene(Coop::MENU, [](qrv::Game&) { return std::make_unique<MainMenu>(); });
        qrv::shell::CoopOptions coop_options = options();
        ReleaseInfo::hook_session(*game, coop_options);
        coop = Coop::install(*game, std::move(coop_options));
        tree().get_root()->as_viewport()->set_size({1600, 900});
        ASSERT_TRUE(game->start(Coop::MENU));
        menu = dynamic_cast<MainMenu*>(tree().get_current_scene());
        ASSERT_NE(menu, nullptr);
    }

    // The status part of the footer's version line.
    std::string footer() {
        std::string line = menu->version_label()->get_text();
        size_t at = line.find(" · ");
        return at == std::string::npos ? line : line.substr(at + std::string(" · ").size());
    }

    // Runs frames until the start-up check has ended; the limit only stops a hang.
    bool check_done() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!info->version_check_finished()) {
            if (std::chrono::steady_clock::now() > deadline) return info->version_check_finished();
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        frame();
        return true;
    }

    qrv::test::TempDir dir;
    net_test::HttpRoutes routes;
    net_test::HttpTestServer server{routes.handler()};
    ReleaseInfo* info = nullptr;
    MainMenu* menu = nullptr;
};

TEST_F(ReleaseServicesTest, GameHasTheServicesInTheOrderTheyNeed) {
    build_game(false);
    qrv::Content* content = game->service<qrv::Content>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->mounts(), std::vector<std::string>{(dir / "content").string()});
    EXPECT_NE(game->service<qrv::shell::AndroidGameFiles>(), nullptr);
    ASSERT_EQ(game->service<ReleaseInfo>(), info);
    ASSERT_NE(info->platform().http, nullptr);
    ASSERT_NE(info->platform().system, nullptr);
    EXPECT_EQ(info->platform().system->os_kind(), qrv::build_os_kind());

    // The process control ends the game's main loop with the code it is given.
    auto* process = dynamic_cast<qrv::DesktopProcessControl*>(info->platform().process.get());
    ASSERT_NE(process, nullptr);
    process->quit(ReleaseInfo::UPDATE_EXIT);
    EXPECT_TRUE(tree().is_quit_requested());
    EXPECT_EQ(tree().get_exit_code(), ReleaseInfo::UPDATE_EXIT);
}

TEST_F(ReleaseServicesTest, FooterShowsTheServersAnswer) {
    struct Case {
        const char* name;
        net_test::HttpReply reply;
        const char* status;
    } cases[] = {
        {"newer release", answer(200, json({{"build", 130}, {"version", "0.2.0"}}).dump()),
         "Доступна версия 0.2.0"},
        {"same release", answer(200, json({{"build", 120}, {"version", "0.1.120"}}).dump()),
         "Актуальная версия"},
        {"older release", answer(200, json({{"build", 110}, {"version", "0.1.110"}}).dump()),
         "Новее версии на сервере"},
        {"no manifest", answer(404, "gone"), "Не удалось проверить обновления"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routes.set(ReleaseInfo::MANIFEST_PATH, c.reply);
        build_game();
        EXPECT_EQ(info->current_build(), 120) << "the release is read from the game's content";
        EXPECT_EQ(footer(), "Проверяем обновления…");
        ASSERT_TRUE(check_done());
        EXPECT_EQ(footer(), c.status);
    }
}

TEST_F(ReleaseServicesTest, SessionReportsTheBuildAndTheRelaysOfferReachesTheMenu) {
    routes.set(ReleaseInfo::MANIFEST_PATH,
               answer(200, json({{"build", 120}, {"version", "0.1.120"}}).dump()));
    build_game();
    ASSERT_TRUE(check_done());
    env["PELLIDOR_COOP_URL"] = "ws://relay.test:9040/pellidor-coop/";
    coop->begin("join", 1);
    open();
    std::vector<json> sent = wire().take_controls();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].value("release_build", 0), 120);

    say(coop_test::relay_message("update_required", {{"release", {{"build", 140}, {"version", "0.3.0"}}}}));
    ASSERT_TRUE(info->latest_release());
    EXPECT_EQ(info->latest_release()->build, 140);
    EXPECT_FALSE(info->offer_confirmed()) << "a relay's offer stays a hint";
    frame();
    EXPECT_EQ(footer(), "Доступна версия 0.3.0");
}

}  // namespace
