#pragma once
// The port's ground tiles: one atlas of 80 × 40 isometric diamonds, a row per surface (quay setts,
// sand, sea, deck planks, wet sand, dune grass) and eight variants per row. Every pattern is drawn
// from the pixel's layout position inside its tile and repeats every tile, so any two tiles of a row
// meet without a seam.
#include <map>
#include <string>

#include "engine/render/image.h"

namespace qrv::forge {

class PortTileArt {
  public:
    PortTileArt() = delete;

    static Image atlas();

    static std::map<std::string, Image> all();
};

}  // namespace qrv::forge
