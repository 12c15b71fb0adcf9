#pragma once

#include <cstdint>
#include <span>

#include "game/rts/trench/ground.h"

namespace qrv::rts::trench {

// What the grid needs of the ground it is laid over. The RTS terrain implements it; tests use small
// hand-made grounds.
class Terrain {
  public:
    virtual ~Terrain() = default;

    // Terrain cell id under a ground point, or -1 off the terrain.
    virtual int id_at(Ground p) const = 0;
    // True only for the id of an open terrain cell; false for -1 and every id off the terrain.
    virtual bool walkable(int id) const = 0;
    // Crossing cost per terrain id. Ids at or past its end read as 0.
    virtual std::span<const std::uint8_t> weight() const = 0;
    // Ground height in the terrain's own units.
    virtual double height_at(Ground p) const = 0;
};

}  // namespace qrv::rts::trench
