#include "game/shell/screens/shell_scenes.h"

#include <memory>

#include "engine/scene/scene_registry.h"
#include "game/shell/screens/boot.h"
#include "game/shell/screens/main_menu.h"
#include "game/shell/placeholder_scene.h"

namespace qrv::shell {

void register_shell_scenes(SceneRegistry& registry) {
    registry.set_scene(Boot::SCENE_ID, [](Game&) { return std::make_unique<Boot>(); });
    registry.set_scene(Boot::MENU_SCENE, [](Game&) { return std::make_unique<MainMenu>(); });
    // Every gameplay scene, frame and screen the menus and the session open that has no scene of
    // its own yet gets a stand-in, so that no start leads nowhere; a scene registered before keeps
    // its id, and one set later replaces the stand-in.
    PlaceholderScene::register_all(registry);
}

}  // namespace qrv::shell
