#include "game/flanders/flanders_scenes.h"

#include "game/flanders/artillery.h"

namespace qrv::flanders {

void register_flanders_scenes(SceneRegistry& registry) {
    Artillery::register_scenes(registry);
}

}  // namespace qrv::flanders
