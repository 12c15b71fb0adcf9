#include "game/trials/trials_scenes.h"

#include "game/flanders/fields.h"
#include "game/trials/field_battle.h"
#include "game/trials/trial_menu.h"

namespace qrv::trials {

void register_trials_scenes(SceneRegistry& registry) {
    FieldBattle::register_scenes(registry);
    // Rear life is a trial of its own scene, opened from the same menu.
    flanders::Fields::register_scenes(registry);
    TrialMenu::register_scenes(registry);
}

}  // namespace qrv::trials
