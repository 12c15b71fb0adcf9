#pragma once
// Pictures of the barracks buildings: a timber field hut, a brick barracks and a corrugated-iron
// shed on one isometric ground outline, and the soft ground shadow they share.
#include <map>
#include <string>

#include "engine/render/image.h"

namespace qrv::forge {

class BarracksArt {
  public:
    BarracksArt() = delete;

    enum class Style { FIELD, BRICK, IRON };

    // 232 × 232; the building's ground point on destructible_barracks::PICTURE_ORIGIN.
    static Image building(Style style);
    static Image shadow();

    static std::map<std::string, Image> all();
};

}  // namespace qrv::forge
