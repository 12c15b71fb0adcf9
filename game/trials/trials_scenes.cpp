#include "game/trials/trials_scenes.h"

#include "game/trials/field_battle.h"

namespace qrv::trials {

void register_trials_scenes(SceneRegistry& registry) {
    FieldBattle::register_scenes(registry);
}

}  // namespace qrv::trials
