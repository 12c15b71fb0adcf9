/*
 * Puts the battle's scenes into the scene registry, so that each can be built later by its id. The
 * small props are registered here, each with a function that makes a new node and hands its
 * ownership to the caller. The larger pieces add their own scenes to the same registry through
 * `register_scenes`.
 */
#include "game/battle/battle_scenes.h"

#include "engine/scene/scene_registry.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/barracks_spawn_marker.h"
#include "game/battle/coastal_depot.h"
#include "game/battle/defense.h"
#include "game/battle/depot_scenes.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/explosive_barrel.h"
#include "game/battle/pvp_arena.h"
#include "game/battle/tank_boss.h"

namespace qrv::battle {

void register_battle_scenes(SceneRegistry& registry) {
    registry.set_scene(destructible_crates::SCENE_ID,
                       [](Game&) -> std::unique_ptr<Node> { return destructible_crates::make(); });
    registry.set_scene(explosive_barrel::SCENE_ID,
                       [](Game&) -> std::unique_ptr<Node> { return explosive_barrel::make(); });
    // Both wire scenes come from one `make`; its argument alone tells them apart, so id and number
    // must stay paired.
    registry.set_scene(barbed_wire::SCENE_1X5, [](Game&) -> std::unique_ptr<Node> { return barbed_wire::make(1); });
    registry.set_scene(barbed_wire::SCENE_3X5, [](Game&) -> std::unique_ptr<Node> { return barbed_wire::make(3); });
    registry.set_scene(barracks_spawn_marker::SCENE_ID,
                       [](Game&) -> std::unique_ptr<Node> { return barracks_spawn_marker::make(); });
    destructible_barracks::register_scenes(registry);
    tank_boss::register_scenes(registry);
    Defense::register_scenes(registry);
    CoastalDepot::register_scenes(registry);
    DepotScenes::register_scenes(registry);
    pvp_arena::register_scenes(registry);
}

}  // namespace qrv::battle
