#pragma once
// The ground of the wave defense: Flanders farmland with a winding road along the field, two wheat
// fields, poppy and flower meadows, six trees, and a river on each flank whose inner banks, joined at
// both ends, close the battlefield. Everything is a function of a defense cell and fixed seeds, so
// every peer builds the same world.
//
// A defense cell (u, v) is a ground layout point over TILE: u runs along the depth of the field
// (the attackers come from large u), v across it. The Flanders ground shader reads its rectangles,
// road and verge in these cells when its `defense_map` look is on: they are the Flanders cells of
// `Landscape::build_ground` turned a quarter (defense u = −Flanders v, defense v = Flanders u).
#include <array>
#include <cstdint>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"

namespace qrv {
class Node2D;
}

namespace qrv::flanders {
class Foliage;
}

namespace qrv::trials {

class DefenseLandscape {
  public:
    DefenseLandscape() = delete;

    static constexpr float TILE = 40.0f;
    static constexpr double DEPTH = 18.4;
    static constexpr double ROAD_HALF = 1.38;
    static constexpr std::array<Rect2, 2> WHEAT = {{{-16.5f, 4.1f, 20.0f, 7.0f}, {6.0f, -10.9f, 11.4f, 7.3f}}};
    static constexpr Rect2 POPPIES{-9.5f, -11.8f, 12.4f, 6.9f};
    static constexpr Rect2 FLOWERS{-16.8f, -11.6f, 33.4f, 8.6f};
    static constexpr std::array<Vector3, 6> TREES = {{{-15.8f, -12.3f, 0.76f},
                                                      {-10.0f, -12.8f, 0.64f},
                                                      {-7.8f, 12.3f, 0.78f},
                                                      {1.8f, 12.7f, 0.62f},
                                                      {7.3f, 11.8f, 0.8f},
                                                      {13.4f, 10.3f, 0.7f}}};
    // Where the vegetation is sown, in cells.
    static constexpr Rect2 PLANT_AREA{-25.0f, -11.8f, 50.0f, 23.6f};
    // The far edge of the Flanders tile field (Flanders u, which is defense v).
    static constexpr double FAR_TILE_EDGE = 33.0;
    static constexpr int BANK_STEPS = 64;
    static constexpr const char* BANKS = "RiverBanks";
    static constexpr uint32_t BANK_LAYER = 1;
    // The rivers' current (world pixels a second) and tint, left (side −1) then right (side +1).
    static constexpr std::array<Vector2, 2> CURRENTS = {{{13.0f, -6.5f}, {-8.0f, -4.0f}}};
    static constexpr std::array<const char*, 2> WATER_TINTS = {"#c5d3a2", "#a0c5e3"};

    // Cell -> world point: the trials ground projection of cell × TILE.
    static Vector2 project(Vector2 cell);
    // Across value (in cells) of the road's centre at depth d.
    static double road_center(double d);
    // Across value of a river's centre line and its half width at depth d; side −1 or +1.
    static double river_center(double d, int side);
    static double river_width(double d, int side);
    // The inner bank: the side of a river that faces the battlefield.
    static Vector2 bank(double d, int side);

    // The ground into `terrain` (tiles, ground shader, rivers, banks) and the vegetation under
    // `battlefield`; the caller keeps the returned layer for blast clearing and the player's wake.
    static flanders::Foliage* build(Node2D& terrain, Node2D& battlefield);
    // The static body of the river banks, closed at both ends of the field.
    static void add_boundaries(Node2D& terrain);
};

}  // namespace qrv::trials
