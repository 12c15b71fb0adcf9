/*
 * Keeps the tiles in a map sorted by row, then column, each with its span in cells and its list of
 * TileData. Pixel regions are not stored but computed on request from the current margins,
 * separation and region size, so changing those moves the regions of existing tiles too. The
 * source owns the TileData, and pointers handed out end with remove_tile.
 */
#include "engine/render/tile_set_atlas_source.h"

#include <algorithm>
#include <iterator>

namespace qrv {

void TileSetAtlasSource::set_texture_region_size(Vector2i size) {
    region_size_ = {std::max(size.x, 1), std::max(size.y, 1)};
}

bool TileSetAtlasSource::create_tile(Vector2i c, Vector2i size) {
    if (c.x < 0 || c.y < 0 || size.x < 1 || size.y < 1 || has_tile(c)) return false;
    Tile t;
    t.size = size;
    // Every tile starts with alternative 0, so get_tile_data with the default argument finds data
    // for any existing tile.
    t.alternatives.push_back(std::make_unique<TileData>());
    tiles_.emplace(c, std::move(t));
    return true;
}

bool TileSetAtlasSource::remove_tile(Vector2i c) {
    return tiles_.erase(c) != 0;
}

int32_t TileSetAtlasSource::create_alternative_tile(Vector2i c) {
    auto it = tiles_.find(c);
    if (it == tiles_.end()) return -1;
    // Each TileData has its own allocation, so pointers from get_tile_data survive the vector
    // growing. The id is the position in that vector.
    it->second.alternatives.push_back(std::make_unique<TileData>());
    return int32_t(it->second.alternatives.size()) - 1;
}

bool TileSetAtlasSource::has_alternative_tile(Vector2i c, int32_t alternative) const {
    return get_tile_data(c, alternative) != nullptr;
}

TileData* TileSetAtlasSource::get_tile_data(Vector2i c, int32_t alternative) {
    return const_cast<TileData*>(static_cast<const TileSetAtlasSource*>(this)->get_tile_data(c, alternative));
}

const TileData* TileSetAtlasSource::get_tile_data(Vector2i c, int32_t alternative) const {
    auto it = tiles_.find(c);
    if (it == tiles_.end() || alternative < 0 || size_t(alternative) >= it->second.alternatives.size())
        return nullptr;
    return it->second.alternatives[size_t(alternative)].get();
}

Rect2i TileSetAtlasSource::get_tile_texture_region(Vector2i c) const {
    auto it = tiles_.find(c);
    if (it == tiles_.end()) return {};
    const Vector2i step = region_size_ + separation_;
    // With a margin of 1, regions of 16 and a separation of 2, column 3 starts at 1 + 3 * 18 = 55.
    const Vector2i pos{margins_.x + c.x * step.x, margins_.y + c.y * step.y};
    // A spanning tile includes the gaps between its cells but not the one after the last: two 16
    // pixel cells with a separation of 2 are 34 wide.
    const Vector2i size{region_size_.x * it->second.size.x + separation_.x * (it->second.size.x - 1),
                        region_size_.y * it->second.size.y + separation_.y * (it->second.size.y - 1)};
    return {pos, size};
}

Vector2i TileSetAtlasSource::get_tile_id(int32_t index) const {
    if (index < 0 || index >= get_tiles_count()) return {-1, -1};
    // Map iterators step one by one, so the cost grows with the index.
    return std::next(tiles_.begin(), index)->first;
}

}  // namespace qrv
