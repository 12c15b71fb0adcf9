#pragma once
// The artillery range's four shell craters, painted in code once per range load: oval pits lit from
// the upper left with a ragged rim and gritty floor, the third holding a pool of standing water. The
// noise is the blast marks' own `sample`, so the pictures are the same on every run. The four sit
// side by side in one picture and are handed out as regions of it, so the marks batch.
#include <array>

#include "engine/core/vector2.h"
#include "engine/render/image.h"
#include "engine/render/texture2d.h"

namespace qrv::flanders {

class CraterArt {
  public:
    CraterArt() = delete;

    static constexpr Vector2i SIZE{106, 64};
    static constexpr int VARIANTS = 4;
    // Clear columns between the variants in the shared picture, so a scaled mark never samples its
    // neighbour.
    static constexpr int GAP = 2;
    static constexpr const char* DRY_BOTTOM = "#2b241d";
    static constexpr const char* DARK_WALL = "#443427";
    static constexpr const char* LIT_WALL = "#866545";
    static constexpr const char* RIM_DARK = "#473625";
    static constexpr const char* RIM_LIT = "#ab8457";
    static constexpr const char* WATER_DEEP = "#34494c";
    static constexpr const char* WATER_SHALLOW = "#586967";
    static constexpr const char* WATER_REFLECTION = "#879e9b";
    static constexpr const char* WET_BANK = "#342e25";
    // The variant that holds water.
    static constexpr int FLOODED = 2;

    // One variant (0 to 3), RGBA8 of SIZE.
    static Image paint(int variant);
    // The four in one picture, left to right, GAP apart.
    static Image atlas();
    // Where variant k lies in the atlas.
    static Rect2 region(int variant);
    // The four variants as regions of one atlas texture.
    static std::array<TextureRef, VARIANTS> make_variants();
};

}  // namespace qrv::flanders
