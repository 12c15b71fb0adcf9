#pragma once
// Plain pictures for the port's ground and scenery, used by the PvP arena only while the content
// has no scene of that id: a ground layer whose three tile rows are quay, sand and sea (with the
// tiles' "surface" data), and flat painted cranes, palms, rails, fuel platforms and wagons.
#include <memory>
#include <string_view>

namespace qrv {
class Node2D;
class TileMapLayer;
}  // namespace qrv

namespace qrv::battle {

class PortStandIns {
  public:
    PortStandIns() = delete;

    static constexpr const char* SURFACE = "surface";
    static constexpr int COLUMNS = 8;
    static constexpr int ROWS = 3;

    // The "Ground" layer: 80 × 40 diamond tiles, atlas rows 0 quay, 1 sand, 2 water.
    static std::unique_ptr<TileMapLayer> ground();
    // A picture for one of the port's prop scenes; null for a scene it does not know.
    static std::unique_ptr<Node2D> prop(std::string_view scene);
};

}  // namespace qrv::battle
