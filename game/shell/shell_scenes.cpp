#include "game/shell/shell_scenes.h"

#include <memory>

#include "engine/scene/scene_registry.h"
#include "game/shell/boot.h"
#include "game/shell/main_menu.h"
#include "game/shell/sandbox_page.h"

namespace qrv::shell {

void register_shell_scenes(SceneRegistry& registry) {
    registry.set_scene(Boot::SCENE_ID, [](Game&) { return std::make_unique<Boot>(); });
    registry.set_scene(Boot::MENU_SCENE, [](Game&) { return std::make_unique<MainMenu>(); });
    // The developer page proper is built elsewhere; until then a title and the way back.
    if (!registry.has_scene(Boot::SANDBOX_SCENE))
        registry.set_scene(Boot::SANDBOX_SCENE, [](Game&) { return std::make_unique<SandboxPage>(); });
}

}  // namespace qrv::shell
