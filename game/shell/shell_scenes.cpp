#include "game/shell/shell_scenes.h"

#include <memory>

#include "engine/scene/scene_registry.h"
#include "game/shell/boot.h"

namespace qrv::shell {

void register_shell_scenes(SceneRegistry& registry) {
    registry.set_scene(Boot::SCENE_ID, [](Game&) { return std::make_unique<Boot>(); });
    // The menu and the developer page are built in code by their own screens; until those exist the
    // ids open empty roots so the boot path runs end to end.
    if (!registry.has_scene(Boot::MENU_SCENE))
        registry.set_scene(Boot::MENU_SCENE, [](Game&) { return std::make_unique<Node>("MainMenu"); });
    if (!registry.has_scene(Boot::SANDBOX_SCENE))
        registry.set_scene(Boot::SANDBOX_SCENE, [](Game&) { return std::make_unique<Node>("Sandbox"); });
}

}  // namespace qrv::shell
