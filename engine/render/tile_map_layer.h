#pragma once
// A layer of tiles on a TileSet's grid. Cells are drawn back to front (by their centre's y, then x),
// each tile's picture centred on its cell and moved by its texture origin. Setting cells only marks
// the layer; it records all its tiles once before the next picture, in chunks that the renderer
// culls one by one, so a large ground costs only what is in view.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/render/node2d.h"
#include "engine/render/tile_set.h"

namespace qrv {

class TileMapLayer : public Node2D {
  public:
    // Tile widths per chunk along a row.
    static constexpr int32_t CHUNK_CELLS = 16;
    // The side of a baked layer's pictures, in the layer's pixels.
    static constexpr int32_t BAKED_SIDE = 512;

    TileMapLayer();
    explicit TileMapLayer(std::string name);
    std::string_view get_class() const override { return "TileMapLayer"; }

    void set_tile_set(std::shared_ptr<TileSet> tile_set);
    const std::shared_ptr<TileSet>& get_tile_set() const { return tile_set_; }

    // A source id below 0 (or atlas coordinates below 0) erases the cell.
    void set_cell(Vector2i coords, int32_t source_id = -1, Vector2i atlas_coords = {-1, -1},
                  int32_t alternative = 0);
    void erase_cell(Vector2i coords);
    void clear();
    int32_t get_cell_source_id(Vector2i coords) const;         // -1 when empty
    Vector2i get_cell_atlas_coords(Vector2i coords) const;     // (-1, -1) when empty
    int32_t get_cell_alternative_tile(Vector2i coords) const;  // -1 when empty
    // The tile's data, or null for an empty cell or one whose tile does not exist in the set.
    TileData* get_cell_tile_data(Vector2i coords) const;
    // In drawing order (back to front).
    std::vector<Vector2i> get_used_cells() const;
    std::vector<Vector2i> get_used_cells_by_id(int32_t source_id = -1,
                                               Vector2i atlas_coords = {-1, -1}) const;
    Rect2i get_used_rect() const;
    int32_t get_cell_count() const { return int32_t(cells_.size()); }

    // A baked layer composes its tiles once on the CPU into square pictures (again where cells
    // change) and draws a quad a picture instead of one a tile: a ground of overlapping tiles is then
    // filled once a pixel instead of twice, each pixel blended as before. It needs every tile whole
    // pixels from a picture on the CPU, untinted, unflipped and not transposed; otherwise it draws
    // tile by tile as an unbaked layer does.
    void set_baked(bool baked);
    bool is_baked() const { return baked_; }
    // Pictures composed so far.
    uint64_t get_bake_count() const { return bakes_; }

    // Cell centre in the layer's space, and back (through the tile set; a square 16 grid without one).
    Vector2 map_to_local(Vector2i cell) const;
    Vector2i local_to_map(Vector2 local) const;

  protected:
    void _draw() override;

  private:
    struct Cell {
        int32_t source;
        Vector2i atlas;
        int32_t alternative;
    };
    const std::vector<Vector2i>& ordered() const;
    // Draws the baked pictures; false (nothing drawn) when a tile cannot be baked.
    bool draw_baked();
    void mark_baked_dirty(Vector2i cell);
    struct Baked {
        std::shared_ptr<class ImageTexture> texture;
        bool dirty = true;
    };

    std::shared_ptr<TileSet> tile_set_;
    std::unordered_map<Vector2i, Cell, Vector2iHash> cells_;
    mutable std::vector<Vector2i> order_;
    mutable bool order_dirty_ = true;
    bool baked_ = false;
    uint64_t bakes_ = 0;
    std::unordered_map<Vector2i, Baked, Vector2iHash> baked_pictures_;
};

}  // namespace qrv
