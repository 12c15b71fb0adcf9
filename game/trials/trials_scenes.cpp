#include "game/trials/trials_scenes.h"

#include "game/flanders/fields.h"
#include "game/trials/field_battle.h"
#include "engine/scene/scene_registry.h"
#include "game/trials/trial_menu.h"
#include "game/trials/verge.h"

namespace qrv::trials {

void register_trials_scenes(SceneRegistry& registry) {
    FieldBattle::register_scenes(registry);
    // Rear life is a trial of its own scene, opened from the same menu.
    flanders::Fields::register_scenes(registry);
    TrialMenu::register_scenes(registry);
    // The roadside on its own, for tools that show a still road.
    registry.set_scene(Verge::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return std::make_unique<Verge>(); });
}

}  // namespace qrv::trials
