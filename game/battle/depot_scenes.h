#pragma once
// The port's campaign levels as scenes: "scenes/depot_entry" (the map "port") and
// "scenes/port_infantry" (the map "port_infantry", with model-rendered infantry). Each builds the
// level root with every fixed node its controller looks up: the squad's two scene members, the
// containers of enemies, drops and crews, the effects, the blockers, the result and respawn
// overlays, the camera, the barracks, the defence line's sandbag posts, the tank, the props and
// the coastal ground. Where everything stands is the level's layout table (layout space).
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/vector2.h"

namespace qrv {
class Game;
class Node;
class Node2D;
class SceneRegistry;
}  // namespace qrv

namespace qrv::battle {

class depot;

class DepotScenes {
  public:
    struct Post {
        const char* name;
        Vector2 at;  // layout
        bool occupied;
    };
    struct Sector {
        const char* name;
        std::vector<Post> posts;
    };
    struct Placed {
        const char* scene;
        Vector2 at;  // layout
    };
    struct Layout {
        Vector2 runner;
        Vector2 ally;
        Vector2 tank;
        std::vector<Placed> barracks;
        std::vector<Placed> crews;  // scene id "mg08" or "mortar"
        std::vector<Sector> sectors;
        std::vector<Placed> props;
    };

    // The port level's layout.
    static const Layout& port_layout();

    static void register_scenes(SceneRegistry& registry);
    // The level root of a port map, with its settings.
    static std::unique_ptr<depot> make_port(Game& game, bool infantry_3d);
    // The result overlay "DeathScreen" and the respawn overlay "RespawnStatus" in the game's look.
    static void add_overlays(Node& root);
    // The port's "CoastalDepot": its "Ground" tile layer, "Scenery" and the sea.
    static Node2D* add_coastal_ground(Game& game, Node& root);
};

}  // namespace qrv::battle
