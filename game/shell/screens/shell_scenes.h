#pragma once
namespace qrv {
class SceneRegistry;
}

namespace qrv::shell {

// Registers the shell's own screens (the boot screen and the main menu), then
// a stand-in for every other scene the menus and the session open that has none yet.
void register_shell_scenes(SceneRegistry& registry);

}  // namespace qrv::shell
