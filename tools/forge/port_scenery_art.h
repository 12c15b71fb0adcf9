#pragma once
// Pictures of the port's scenery: a brick warehouse shed and a timber one, a pedestal loading crane with its lattice
// jib over the water, a palm, a rail piece, the raised fuel platform with its tank and drums, a
// covered goods wagon, a mooring bollard, cargo on the deck and a rowing boat on the beach, each with its soft contact shadow. Every picture stands
// its ground outline where the level's footprint of that name lies.
#include <map>
#include <string>

#include "engine/render/image.h"

namespace qrv::forge {

class PortSceneryArt {
  public:
    PortSceneryArt() = delete;

    static Image shed();
    static Image timber_shed();
    static Image loading_crane();
    static Image palm();
    static Image rails();
    static Image fuel_platform();
    static Image freight_wagon();
    static Image bollard();
    static Image cargo();
    static Image boat();

    static std::map<std::string, Image> all();
};

}  // namespace qrv::forge
