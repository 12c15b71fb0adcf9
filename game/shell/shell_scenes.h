#pragma once
namespace qrv {
class SceneRegistry;
}

namespace qrv::shell {

// Registers the shell's own screens: the boot screen, the main menu and the developer page.
void register_shell_scenes(SceneRegistry& registry);

}  // namespace qrv::shell
