#pragma once
// The Flanders ground tiles: an atlas of 80 × 40 isometric diamonds whose rows 3 and 4 the landscape
// lays (eight variants each). Row 4 is the meadow grass most cells get; row 3, about one cell in
// eight, is rougher: a churned, muddy patch with clods and sometimes a puddle in the middle of the same
// grass. Every pattern is a function of the pixel's place on the tile lattice and the variants differ
// only inside the diamond, so any two tiles of either row meet without a seam.
#include <map>
#include <string>

#include "engine/render/image.h"

namespace qrv::forge {

class FlandersTileArt {
  public:
    FlandersTileArt() = delete;

    static Image atlas();

    static std::map<std::string, Image> all();
};

}  // namespace qrv::forge
