#pragma once
// Tiles cut from one texture on a grid of texture_region_size cells (after margins, with
// separation between cells). A tile may span several cells; alternatives (1, 2, ...) are extra
// TileData for the same picture.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/render/texture2d.h"
#include "engine/render/tile_data.h"

namespace qrv {

class TileSetAtlasSource {
  public:
    static std::shared_ptr<TileSetAtlasSource> create() { return std::make_shared<TileSetAtlasSource>(); }

    void set_texture(TextureRef texture) { texture_ = std::move(texture); }
    const TextureRef& get_texture() const { return texture_; }
    // Sizes below 1 are raised to 1.
    void set_texture_region_size(Vector2i size);
    Vector2i get_texture_region_size() const { return region_size_; }
    void set_margins(Vector2i m) { margins_ = m; }
    Vector2i get_margins() const { return margins_; }
    void set_separation(Vector2i s) { separation_ = s; }
    Vector2i get_separation() const { return separation_; }

    // False for negative coordinates, a size below 1 or a tile already there.
    bool create_tile(Vector2i atlas_coords, Vector2i size = {1, 1});
    bool remove_tile(Vector2i atlas_coords);
    bool has_tile(Vector2i atlas_coords) const { return tiles_.count(atlas_coords) != 0; }
    // The new alternative's id, or -1 without such a tile.
    int32_t create_alternative_tile(Vector2i atlas_coords);
    bool has_alternative_tile(Vector2i atlas_coords, int32_t alternative) const;
    // Null without that tile or alternative.
    TileData* get_tile_data(Vector2i atlas_coords, int32_t alternative = 0);
    const TileData* get_tile_data(Vector2i atlas_coords, int32_t alternative = 0) const;
    // The tile's picture in texture pixels (empty without the tile).
    Rect2i get_tile_texture_region(Vector2i atlas_coords) const;
    int32_t get_tiles_count() const { return int32_t(tiles_.size()); }
    // Tiles in (y, x) order of their atlas coordinates.
    Vector2i get_tile_id(int32_t index) const;

  private:
    struct Tile {
        Vector2i size;
        std::vector<std::unique_ptr<TileData>> alternatives;  // [0] is the tile itself
    };
    struct Less {
        bool operator()(Vector2i a, Vector2i b) const { return a.y != b.y ? a.y < b.y : a.x < b.x; }
    };
    TextureRef texture_;
    Vector2i region_size_{16, 16};
    Vector2i margins_;
    Vector2i separation_;
    std::map<Vector2i, Tile, Less> tiles_;
};

}  // namespace qrv
