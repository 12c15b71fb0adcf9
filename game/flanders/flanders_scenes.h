#pragma once
// The Flanders campaign maps as scenes: "scenes/flanders_battle" (the map "flanders") and
// "scenes/flanders_infantry" (the map "flanders_infantry", with model-rendered infantry). Each
// builds the level root with the fixed nodes its controller looks up: the squad's two scene
// members, the containers of enemies, drops, crews and barracks (filled by the map), the effects,
// the tank, the camera, the radio, the objective line and the result and respawn overlays. The
// ground, the rivers, the vegetation and every placement are the map's own, built in code.
#include <memory>
#include <string_view>

namespace qrv {
class Game;
class SceneRegistry;
}  // namespace qrv

namespace qrv::flanders {

class flanders_battle;

class FlandersScenes {
  public:
    static constexpr std::string_view BATTLE = "scenes/flanders_battle";
    static constexpr std::string_view INFANTRY = "scenes/flanders_infantry";
    // The level root of one of the maps.
    static std::unique_ptr<flanders_battle> make_battle(Game& game, bool infantry_3d);
    static void register_scenes(SceneRegistry& registry);
};

// The scenes of the Flanders subsystem the game registers at start.
void register_flanders_scenes(SceneRegistry& registry);

}  // namespace qrv::flanders
