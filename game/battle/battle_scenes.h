#pragma once
// The battle subsystem's scenes in the registry: the props, the barracks, crews and tank, and the
// campaign's port levels.
namespace qrv {
class SceneRegistry;
}

namespace qrv::battle {

void register_battle_scenes(SceneRegistry& registry);

}  // namespace qrv::battle
