#pragma once
// The one barracks of the RTS: the field barracks building set on the terrain, raised by its
// height, with its footprint made unwalkable before the trench grid reads the ground. It gives the
// screen the doorway recruits come out of, the point above the roof where the recruit panel hangs,
// and where each recruit gathers.
#include <string_view>

#include "engine/core/vector2.h"
#include "engine/render/node2d.h"

namespace qrv::battle {
class destructible_barracks;
}

namespace qrv::rts {

class Terrain;

class Barracks : public Node2D {
  public:
    static constexpr Vector2 SITE{-14.0f, 4.0f};
    static constexpr Vector2 ROOF{-35.0f, -202.0f};

    const Terrain* terrain = nullptr;
    battle::destructible_barracks* house = nullptr;

    Barracks();
    std::string_view get_class() const override { return "Barracks"; }

    // Once, after the terrain is generated and before the navigation is configured. The barracks
    // must be on the world layer already. Marks the footprint's cells blocked and repaints the map.
    void configure(Terrain& ground);
    // Ground point of the doorway.
    Vector2 doorway() const;
    // World pixels above the lifted roof.
    Vector2 roof_pixel() const;
    // Where the index-th recruit gathers: columns of ten beside the doorway.
    Vector2 assembly(int index) const;
};

}  // namespace qrv::rts
