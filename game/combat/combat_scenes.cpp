/*
 * Fills the registry with factories that build a prop or soldier under its class's own SCENE_ID,
 * then passes the registry on so the pixel-battle frames are added too.
 */
#include "game/combat/combat_scenes.h"

#include "engine/scene/scene_registry.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/medkit.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/rifleman.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"

namespace qrv::combat {

void register_combat_scenes(SceneRegistry& registry) {
    // The stated return type makes each lambda yield a base Node pointer, whatever type the make
    // function itself returns.
    registry.set_scene(SandbagCover::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return SandbagCover::make_2x1(); });
    registry.set_scene(Medkit::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return Medkit::make(); });
    registry.set_scene(Runner::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return Runner::make(); });
    registry.set_scene(Rifleman::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return Rifleman::make(); });
    registry.set_scene(AllyRifleman::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return AllyRifleman::make(); });
    pixel_battle::register_frames(registry);
}

}  // namespace qrv::combat
