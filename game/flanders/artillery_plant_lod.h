#pragma once
// The vegetation's level of detail on the artillery range: while the view is zoomed far out, plant
// chunks in view but away from the player show one baked half-resolution picture each instead of
// their live sprites. A few chunks are baked per frame (the rest keep their live plants until their
// turn), and a chunk whose plants a blast removed is baked again. Near the player and when zoomed in
// the live plants, with their wind and bending, are shown.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/image.h"
#include "engine/render/node2d.h"
#include "game/flanders/foliage.h"

namespace qrv {
class ImageTexture;
class Sprite2D;
}  // namespace qrv

namespace qrv::flanders {

class ArtilleryPlantLOD : public Node2D {
  public:
    static constexpr float ZOOM_ENTER = 0.49f;
    static constexpr float ZOOM_EXIT = 0.55f;
    static constexpr int ACTIVE_RADIUS = 2;
    static constexpr int BAKE_BUDGET = 9;
    static constexpr int DOWNSAMPLE = 2;
    static constexpr Vector2i PADDING{22, 42};

    ArtilleryPlantLOD();
    std::string_view get_class() const override { return "ArtilleryPlantLOD"; }

    int chunk_size = 120;
    Vector2 actor;
    bool distant = false;
    std::map<std::pair<int32_t, int32_t>, Sprite2D*> tiles;
    std::set<std::pair<int32_t, int32_t>> dirty;
    std::map<std::string, std::shared_ptr<const Image>> brushes;
    std::optional<ChunkRect> last_cells;
    Vector2i last_actor_cell;
    bool pending = false;

    void update_view(const std::vector<std::pair<Vector2i, Node2D*>>& chunks, const ChunkRect& cells,
                     float zoom);
    void invalidate(Vector2i key);
    void bake(Vector2i key, Node2D& chunk);
    std::shared_ptr<const Image> get_brush(const Sprite2D& plant);

    // Bakes done since the object was made (for the tests and the benchmark).
    int get_bake_count() const { return bakes_; }

  private:
    int bakes_ = 0;
};

}  // namespace qrv::flanders
