#pragma once
// The scenes of the Flanders subsystem the game registers at start.
namespace qrv {
class SceneRegistry;
}

namespace qrv::flanders {

void register_flanders_scenes(SceneRegistry& registry);

}  // namespace qrv::flanders
