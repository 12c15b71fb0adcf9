#pragma once
// The battle's effect pictures: the explosion flash, the mortar's muzzle flash and round, the dirt
// clods of a burst and the crater marks a blast leaves on the ground.
#include <map>
#include <string>

#include "engine/render/image.h"

namespace qrv::forge {

class FxArt {
  public:
    FxArt() = delete;

    // Two 64 × 64 frames side by side: the fireball, then its break-up into smoke.
    static Image explosion();
    // Four 32 × 32 frames: the flash leaving the tube upward, growing, then smoke.
    static Image mortar_flash();
    static Image mortar_shell();
    // A 4 × 4 grid of 16 × 16 cells, one clod of earth in each.
    static Image clods();
    // The medium (54 × 44, centre (27, 28)) and heavy (180 × 114, centre (90, 58)) marks.
    static Image crater(bool heavy);

    // Content path -> picture.
    static std::map<std::string, Image> all();
};

}  // namespace qrv::forge
