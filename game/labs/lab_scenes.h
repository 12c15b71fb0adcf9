#pragma once
// The developer labs in the registry: the section page and its classic page, the weapon lab, the
// animation lab, the march demo, and a stand-in for each lab not built yet (its card leads back to
// the page that opened it).
namespace qrv {
class SceneRegistry;
}

namespace qrv::labs {

void register_lab_scenes(SceneRegistry& registry);

}  // namespace qrv::labs
