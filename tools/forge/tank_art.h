#pragma once
// The German tank of the campaign's end: a riveted box hull on long tracks, facing left, with its
// two cannons and the hull machine gun at the points the tank's code fires from, and its shadow.
#include <map>
#include <string>

#include "engine/render/image.h"

namespace qrv::forge {

class TankArt {
  public:
    TankArt() = delete;

    // 192 × 128; the tank's ground point on tank_boss::PICTURE_ORIGIN.
    static Image tank();
    static Image shadow();

    static std::map<std::string, Image> all();
};

}  // namespace qrv::forge
