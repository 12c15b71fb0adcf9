#pragma once
// The session's game with a window-sized root view and the real main menu for the menu's id.
#include <functional>
#include <memory>
#include <optional>

#include "game/shell/coop_fixture.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_registry.h"
#include "game/shell/screens/main_menu.h"
#include "game/shell/project_theme.h"

namespace menu_test {

class MenuFixture : public coop_test::CoopFixture {
  public:
    // A new game whose menu runs on `platform` (none: the game's device decides); `before` runs
    // once the session is installed, before anything is built (platform services).
    void make_game(std::optional<qrv::shell::MenuView::Platform> platform = std::nullopt,
                   const std::function<void(qrv::Game&)>& before = {}) {
        coop = nullptr;
        menu = nullptr;
        game.reset();
        qrv::GameOptions game_options;
        game_options.clock = [this] { return now; };
        game_options.make_root = [] { return std::make_unique<qrv::Viewport>("root"); };
        game = std::make_unique<qrv::Game>(std::move(game_options));
        qrv::shell::ProjectTheme::install(*game);
        qrv::shell::PlaceholderScene::register_all(game->registry());
        game->registry().set_scene(qrv::shell::Coop::MENU, [platform](qrv::Game&) {
            auto m = std::make_unique<qrv::shell::MainMenu>();
            if (platform) m->set_platform(*platform);
            return m;
        });
        coop = qrv::shell::Coop::install(*game, options());
        if (before) before(*game);
    }

    // make_game, then the menu in a window of `window` device pixels after a few frames.
    void open(qrv::Vector2i window, std::optional<qrv::shell::MenuView::Platform> platform = std::nullopt,
              const std::function<void(qrv::Game&)>& before = {}) {
        make_game(platform, before);
        tree().get_root()->as_viewport()->set_size(window);
        ASSERT_TRUE(game->start(qrv::shell::Coop::MENU));
        frames(4);
        menu = dynamic_cast<qrv::shell::MainMenu*>(tree().get_current_scene());
        ASSERT_NE(menu, nullptr);
    }

    qrv::shell::MainMenu* menu = nullptr;
};

}  // namespace menu_test
