#pragma once
// The port on the coast that the campaign's port levels and the PvP arena stand on: its ground tile
// set (quay setts, sand, sea, deck planks, wet sand and dune grass, eight pictures each), the
// campaign's ground, the scenery along the quay, and the sea drawn over the water tiles.
//
// The ground is laid in layout space, 40 layout units a tile: the sea lies past the upper edge of
// the play area (small layout y), the beach and the timber quay run along it, sheds stand on the
// paved apron behind the quay, paved roads cross the yard's trodden sand to the rails, and the yard
// beyond is free for the level's own camps, lines and tank.
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv {
class Game;
class Node2D;
class SceneRegistry;
class TileMapLayer;
class TileSet;
}  // namespace qrv

namespace qrv::battle {

class CoastalDepot {
  public:
    CoastalDepot() = delete;

    static constexpr const char* SCENE_ID = "maps/coastal_depot";
    static constexpr const char* TILES_PICTURE = "assets/qrv/maps/coastal_depot_tiles.png";
    // Custom data of every tile: what it is ("Quay", "Sand", "Water", "Planks") and whether feet
    // may stand on it.
    static constexpr const char* SURFACE = "surface";
    static constexpr const char* WALKABLE = "walkable_surface";

    static constexpr Vector2i TILE_SIZE{80, 40};
    static constexpr int TILE_COLUMNS = 8;  // picture variants of each surface
    // Atlas rows. The first three are the arena's quay, sand and sea, whose eight pictures each
    // mix freely; the worn setts and littered sand carry larger marks to sprinkle in.
    enum class Row : int32_t {
        QUAY = 0,
        SAND = 1,
        WATER = 2,
        PLANKS = 3,
        WET_SAND = 4,
        DUNE = 5,
        QUAY_WORN = 6,
        BEACH_LITTER = 7,
        PACKED_SAND = 8,  // the yard's trodden sand with cart ruts
    };
    static constexpr int TILE_ROWS = 9;
    static constexpr int DRIFT_COLUMN = 5;         // of QUAY_WORN: setts under blown sand
    static constexpr int PACKED_RUTS_COLUMN = 5;   // of PACKED_SAND: cart ruts along the depth axis
    static constexpr int PACKED_TUFTS_COLUMN = 7;  // of PACKED_SAND: grass tufts
    static constexpr int DECK_EDGE_COLUMN = 7;     // of PLANKS: the kerb along the deck's seaward side
    static constexpr float TILE_LAYOUT = 40.0f;  // a tile's side in layout units

    // The surface text and walkability of an atlas row.
    static std::string_view surface_of(Row row);
    static bool walkable(Row row);

    // Cell centres sit on the 40-unit layout grid through this point (the play area's centre), as
    // the arena lays its own ground.
    static constexpr Vector2 GRID_CENTER{1534.0f, 305.0f};

    // Places the scenery keeps free for the level (layout points): the squad's start, the camps the
    // waves leave from, the defence line's sectors and the tank's square.
    static constexpr Vector2 SQUAD_START{220.0f, 300.0f};
    static constexpr Vector2 TANK_SQUARE{2860.0f, 430.0f};
    static constexpr Vector2 CAMP_SPOTS[4] = {{2330.0f, -150.0f}, {2600.0f, 110.0f}, {2470.0f, 610.0f},
                                              {2690.0f, 830.0f}};
    static constexpr Vector2 DEFENSE_SPOTS[3] = {{1530.0f, -70.0f}, {1480.0f, 360.0f}, {1515.0f, 750.0f}};

    // The port's tile set: isometric 80 × 40 diamonds, one atlas source (id 0) of TILE_ROWS rows.
    static std::shared_ptr<TileSet> make_tile_set(Game& game);
    // The atlas row of the campaign ground at a layout point (the tile's centre), and the tile
    // (column, row) laid there.
    static Row ground_row(Vector2 layout);
    static Vector2i ground_tile(Vector2 layout);
    // The campaign ground: a "Ground" layer covering the camera's bounds and a tile beyond, every
    // cell's centre on the layout grid through GRID_CENTER.
    static std::unique_ptr<TileMapLayer> make_ground(Game& game);
    // The levels' "CoastalDepot": "Ground", "Scenery" (the props by name) and "CoastalWater".
    static std::unique_ptr<Node2D> make_coastal_depot(Game& game);

    static void register_scenes(SceneRegistry& registry);
};

}  // namespace qrv::battle
