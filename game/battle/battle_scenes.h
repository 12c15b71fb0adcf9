#pragma once
// The battle subsystem's scenes in the registry: the small breakable props and the barracks flag.
namespace qrv {
class SceneRegistry;
}

namespace qrv::battle {

void register_battle_scenes(SceneRegistry& registry);

}  // namespace qrv::battle
