#pragma once
// Pictures of rear life's siding: a small tank engine with its bunker, a red-cross van, a timber
// water tower, a canvas stretcher and a wheelbarrow. The cars run along the track's slant, as the
// port's goods wagon does; each picture is centred on its piece's ground point raised by the lift
// the train job gives it, so it stands where its footprint lies.
#include <map>
#include <string>

#include "engine/render/image.h"

namespace qrv::forge {

class RearTrainArt {
  public:
    RearTrainArt() = delete;

    static Image engine();
    static Image ambulance();
    static Image tower();
    static Image stretcher();
    static Image barrow();

    static std::map<std::string, Image> all();
};

}  // namespace qrv::forge
