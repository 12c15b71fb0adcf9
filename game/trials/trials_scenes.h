#pragma once
// The scenes of the trials subsystem the game registers at start.
namespace qrv {
class SceneRegistry;
}

namespace qrv::trials {

void register_trials_scenes(SceneRegistry& registry);

}  // namespace qrv::trials
