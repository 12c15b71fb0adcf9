#include "game/shell/screens/boot.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/content_scale.h"
#include "game/shell/screens/platform_buttons.h"

namespace qrv::shell {

Boot::Boot() {
    set_name("Boot");
}

std::string_view Boot::next_scene(const std::vector<std::string>& user_args) {
    bool sandbox = std::find(user_args.begin(), user_args.end(), "--sandbox") != user_args.end();
    return sandbox ? SANDBOX_SCENE : MENU_SCENE;
}

void Boot::_ready() {
    SceneTree* tree = get_tree();
    Game* game = tree->game();
    // On a phone the logical view widens to the screen's own shape instead of showing bars.
    const auto* device = game ? game->service<PlatformButtons::Device>() : nullptr;
    if (device && device->os == OsKind::ANDROID)
        if (Viewport* root = tree->get_root()->as_viewport())
            ContentScale::apply(*root, root->get_size(), ContentScale::Platform::ANDROID);
    std::string_view next = next_scene(game ? game->get_args() : std::vector<std::string>{});
    // The switch itself waits for the end of the frame.
    if (!tree->change_scene_to(next))
        log_error("Cannot open the scene \"%.*s\"", int(next.size()), next.data());
}

}  // namespace qrv::shell
