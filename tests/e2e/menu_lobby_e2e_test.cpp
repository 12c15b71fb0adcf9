// Two games driven through their main menus, matched by a real relay on loopback; and a relay that
// demands a newer release ending the lobby with the update on offer in the footer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/content.h"
#include "engine/platform/fake_system_bridge.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/screens/main_menu.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/release_info.h"
#include "game/shell/project_theme.h"

namespace menu_e2e {
namespace {

using qrv::shell::Coop;
using qrv::shell::MainMenu;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("menu_e2e_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// One game as the program builds it: a window-sized view, the session, the release service on the
// platform fakes (installed release `build`, no release server) and the real main menu.
class MenuGame {
  public:
    MenuGame(const std::string& name, const std::string& relay_url, int64_t build)
        : dir_(scratch(name)), relay_url_(relay_url) {
        write(dir_ / "content/release.json", "{\"build\": " + std::to_string(build) +
                                                 ", \"version\": \"0.1.0." + std::to_string(build) + "\"}");
        content_ = std::make_unique<qrv::Content>();
        EXPECT_TRUE(content_->mount_folder(dir_ / "content").ok());

        qrv::GameOptions game_options;
        game_options.make_root = [] { return std::make_unique<qrv::Viewport>("root"); };
        game = std::make_unique<qrv::Game>(std::move(game_options));
        qrv::shell::ProjectTheme::install(*game);
        game->tree().get_root()->as_viewport()->set_size({1600, 900});
        qrv::shell::PlaceholderScene::register_all(game->registry());
        game->registry().set_scene(Coop::MENU, [](qrv::Game&) { return std::make_unique<MainMenu>(); });

        qrv::shell::ReleasePlatform platform;
        platform.system = std::make_shared<qrv::FakeSystemBridge>(qrv::OsKind::LINUX);
        qrv::shell::ReleaseSettings settings;
        settings.server = "http://127.0.0.1:9";
        settings.executable_dir = dir_ / "exe";
        settings.user_data_dir = dir_ / "data";
        release = game->set_service(
            std::make_unique<qrv::shell::ReleaseInfo>(std::move(platform), settings, content_.get(), nullptr));

        qrv::shell::CoopOptions options;
        options.settings_file = dir_ / "data/game_settings.cfg";
        options.getenv = [this](const char* variable) -> const char* {
            return std::string_view(variable) == "PELLIDOR_COOP_URL" ? relay_url_.c_str() : nullptr;
        };
        options.current_build = [r = release] { return r->current_build(); };
        options.offer_update = [r = release](const nlohmann::json& m) { r->offer_update(m); };
        coop = Coop::install(*game, std::move(options));
        release->start(game->tree());
        EXPECT_TRUE(game->start(Coop::MENU));
        game->iterate(1.0 / 60.0);
    }
    ~MenuGame() {
        game.reset();
        content_.reset();
        fs::remove_all(dir_);
    }

    MainMenu* menu() const { return dynamic_cast<MainMenu*>(game->tree().get_current_scene()); }
    std::string scene() const { return game->tree().get_current_scene_id(); }
    qrv::shell::PlaceholderScene* level() const {
        qrv::Node* current = game->tree().get_current_scene();
        if (!current || current->get_child_count() == 0) return nullptr;
        return dynamic_cast<qrv::shell::PlaceholderScene*>(current->get_child(0));
    }

    std::unique_ptr<qrv::Game> game;
    Coop* coop = nullptr;
    qrv::shell::ReleaseInfo* release = nullptr;

  private:
    fs::path dir_;
    std::string relay_url_;
    std::unique_ptr<qrv::Content> content_;
};

// Frames of every game and the relay's step until `done` holds (bounded).
bool run_until(std::vector<MenuGame*> games, qrv::shell::Relay& relay, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 15s) {
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start > limit) return false;
        const double delta = std::chrono::duration<double>(now - last).count();
        last = now;
        relay.step();
        for (MenuGame* g : games)
            g->game->iterate(delta);
        usleep(1000);
    }
    return true;
}

std::string relay_url(const qrv::shell::Relay& relay) {
    return "ws://127.0.0.1:" + std::to_string(relay.get_listening_port()) + "/pellidor-coop/";
}

TEST(MenuLobbyThroughRelay, CreateAndFindOpenTheChosenMapForBoth) {
    boost::asio::io_context io;
    qrv::shell::Relay relay(io);
    ASSERT_EQ(relay.listen(0, "127.0.0.1"), qrv::NetError::OK);
    MenuGame host("host", relay_url(relay), 0), guest("guest", relay_url(relay), 0);
    ASSERT_NE(host.menu(), nullptr);
    ASSERT_NE(guest.menu(), nullptr);

    // The host picks the Flanders fields and a sniper, then creates the lobby.
    host.menu()->choose_card(1);
    host.menu()->choose_map(1);
    host.menu()->create_button()->press();
    EXPECT_TRUE(host.coop->busy);
    ASSERT_TRUE(run_until({&host, &guest}, relay, [&] { return host.coop->waiting_count == 1; }))
        << host.coop->status;
    EXPECT_TRUE(host.menu()->lobby_panel()->is_visible());
    EXPECT_EQ(host.menu()->status_label()->get_text(), host.coop->status);
    EXPECT_TRUE(host.menu()->start_button()->is_visible());
    EXPECT_TRUE(host.menu()->start_button()->is_disabled());
    EXPECT_TRUE(host.menu()->create_button()->is_disabled());

    // A second game finds it; the host's duo start becomes usable and starts the room.
    guest.menu()->find_button()->press();
    ASSERT_TRUE(
        run_until({&host, &guest}, relay, [&] { return !host.menu()->start_button()->is_disabled(); }))
        << host.coop->status << " / " << guest.coop->status;
    EXPECT_TRUE(guest.menu()->cancel_button()->is_visible());
    EXPECT_FALSE(guest.menu()->start_button()->is_visible());
    host.menu()->start_button()->press();
    ASSERT_TRUE(run_until({&host, &guest}, relay, [&] { return host.level() && guest.level(); }))
        << host.coop->status << " / " << guest.coop->status;
    for (MenuGame* g : {&host, &guest}) {
        EXPECT_EQ(g->scene(), "dev/pixel_camera/flanders_battle");
        EXPECT_EQ(g->coop->campaign_map, "flanders");
        EXPECT_FALSE(g->coop->busy);
    }
    EXPECT_EQ(host.coop->squad_weapons[0], host.coop->role);
}

TEST(MenuLobbyThroughRelay, UpdateDemandEndsTheLobbyAndTheFooterOffersTheRelease) {
    const fs::path dir = scratch("relay_release");
    write(dir / "version.json", "{\"build\": 120, \"version\": \"0.1.0.120\"}");
    boost::asio::io_context io;
    qrv::shell::Relay relay(io);
    relay.set_release_file((dir / "version.json").string());
    ASSERT_EQ(relay.listen(0, "127.0.0.1"), qrv::NetError::OK);
    MenuGame player("outdated", relay_url(relay), 100);
    MainMenu* menu = player.menu();
    ASSERT_NE(menu, nullptr);
    // No release server answers: the installed version is named, the check has failed.
    EXPECT_EQ(menu->version_label()->get_text(), "Техдемо 0.1.0.100 UTC · Не удалось проверить обновления");
    EXPECT_FALSE(menu->update_button()->is_visible());

    menu->create_button()->press();
    ASSERT_TRUE(player.coop->busy);
    ASSERT_TRUE(run_until({&player}, relay, [&] { return !player.coop->busy; })) << player.coop->status;
    EXPECT_EQ(player.coop->status, "");
    EXPECT_FALSE(menu->lobby_panel()->is_visible());
    EXPECT_FALSE(menu->status_label()->is_visible());
    EXPECT_FALSE(menu->create_button()->is_disabled());
    ASSERT_TRUE(player.release->latest_release());
    EXPECT_EQ(player.release->latest_release()->build, 120);
    EXPECT_TRUE(menu->update_button()->is_visible());
    EXPECT_EQ(menu->update_button()->get_text(), "Скачать обновление");
    EXPECT_EQ(menu->version_label()->get_text(), "Техдемо 0.1.0.100 UTC · Доступна версия 0.1.0.120");
    EXPECT_EQ(player.scene(), Coop::MENU);
    fs::remove_all(dir);
}

// The desktop half of the web page's lobby test, which starts this with the relay's address in
// QRV_WEB_LOBBY_RELAY while the browser's game hosts a lobby there: this game finds it, and both open
// the level once the host starts the room.
TEST(MenuLobbyThroughRelay, DesktopGuestJoinsTheBrowsersLobby) {
    const char* url = std::getenv("QRV_WEB_LOBBY_RELAY");
    if (!url || !*url) GTEST_SKIP() << "run by the web page's lobby test";
    MenuGame guest("web_guest", url, 0);
    ASSERT_NE(guest.menu(), nullptr);
    guest.menu()->find_button()->press();
    ASSERT_TRUE(guest.coop->busy);
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (!guest.level()) {
        const auto now = std::chrono::steady_clock::now();
        ASSERT_LT(now - start, 60s) << guest.coop->status;
        guest.game->iterate(std::chrono::duration<double>(now - last).count());
        last = now;
        usleep(2000);
    }
    std::printf("GUEST MATCHED %s\n", guest.scene().c_str());
    std::fflush(stdout);
    EXPECT_FALSE(guest.coop->busy);
    // Stays in the match a while, as a player would, so the host opens the level before this one
    // leaves (a guest that leaves at once ends the host's match).
    const auto matched = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - matched < 8s) {
        const auto now = std::chrono::steady_clock::now();
        guest.game->iterate(std::chrono::duration<double>(now - last).count());
        last = now;
        usleep(2000);
    }
}

}  // namespace
}  // namespace menu_e2e
