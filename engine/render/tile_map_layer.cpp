/*
 * Keeps a sparse grid of tiles and draws it in one of two ways. cells_ holds the tiles by
 * coordinates, and ordered() caches those coordinates in drawing order, rebuilt when order_dirty_
 * is set. _draw normally emits one rectangle per tile, grouped in chunks; with baking on,
 * draw_baked first tries to compose the tiles into large square pictures and draws those. Edits
 * must therefore keep three things in step: the order when a cell appears or vanishes, the baked
 * pictures near the cell, and the queued redraw.
 */
#include "engine/render/tile_map_layer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/image_texture.h"

namespace qrv {

TileMapLayer::TileMapLayer() = default;
TileMapLayer::TileMapLayer(std::string name) : Node2D(std::move(name)) {}

void TileMapLayer::set_tile_set(std::shared_ptr<TileSet> tile_set) {
    tile_set_ = std::move(tile_set);
    // The order is sorted by cell centres, which come from the tile set, so a new set can change
    // it. The baked pictures show the old set's tiles and are dropped.
    order_dirty_ = true;
    baked_pictures_.clear();
    queue_redraw();
}

void TileMapLayer::set_cell(Vector2i coords, int32_t source_id, Vector2i atlas_coords, int32_t alternative) {
    // A negative value in any part means no tile, so this call doubles as an erase.
    if (source_id < 0 || atlas_coords.x < 0 || atlas_coords.y < 0 || alternative < 0) {
        erase_cell(coords);
        return;
    }
    auto [it, fresh] = cells_.insert_or_assign(coords, Cell{source_id, atlas_coords, alternative});
    (void)it;
    // The order depends on coordinates alone, so replacing the tile in an occupied cell does not
    // disturb it. The baked pictures need marking in both cases.
    if (fresh) order_dirty_ = true;
    mark_baked_dirty(coords);
    queue_redraw();
}

void TileMapLayer::erase_cell(Vector2i coords) {
    if (cells_.erase(coords) == 0) return;
    order_dirty_ = true;
    mark_baked_dirty(coords);
    queue_redraw();
}

void TileMapLayer::clear() {
    cells_.clear();
    order_.clear();
    // An empty order is already right for an empty layer, so no rebuild is needed.
    order_dirty_ = false;
    baked_pictures_.clear();
    queue_redraw();
}

int32_t TileMapLayer::get_cell_source_id(Vector2i coords) const {
    auto it = cells_.find(coords);
    return it == cells_.end() ? -1 : it->second.source;
}

Vector2i TileMapLayer::get_cell_atlas_coords(Vector2i coords) const {
    auto it = cells_.find(coords);
    return it == cells_.end() ? Vector2i{-1, -1} : it->second.atlas;
}

int32_t TileMapLayer::get_cell_alternative_tile(Vector2i coords) const {
    auto it = cells_.find(coords);
    return it == cells_.end() ? -1 : it->second.alternative;
}

// Null for an empty cell, without a tile set, or when the source is missing. The data is looked up
// by tile, not by cell, so it is not private to these coordinates.
TileData* TileMapLayer::get_cell_tile_data(Vector2i coords) const {
    auto it = cells_.find(coords);
    if (it == cells_.end() || !tile_set_) return nullptr;
    TileSetAtlasSource* src = tile_set_->get_source(it->second.source);
    return src ? src->get_tile_data(it->second.atlas, it->second.alternative) : nullptr;
}

// Fills the cache on demand although it is const. The reference is to the cache itself, so its
// contents change when the order is next rebuilt or cleared.
const std::vector<Vector2i>& TileMapLayer::ordered() const {
    if (order_dirty_) {
        order_dirty_ = false;
        order_.clear();
        order_.reserve(cells_.size());
        for (const auto& [c, cell] : cells_)
            order_.push_back(c);
        std::sort(order_.begin(), order_.end(), [this](Vector2i a, Vector2i b) {
            const Vector2 pa = map_to_local(a), pb = map_to_local(b);
            // Higher rows come first, so tiles further down cover them, then left to right. The
            // coordinates settle equal centres, so the result does not depend on how the map is
            // iterated.
            if (pa.y != pb.y) return pa.y < pb.y;
            if (pa.x != pb.x) return pa.x < pb.x;
            return a < b;
        });
    }
    return order_;
}

std::vector<Vector2i> TileMapLayer::get_used_cells() const {
    return ordered();
}

// A negative source_id matches all sources, and a negative atlas_coords.x matches all tiles. The
// result is in drawing order.
std::vector<Vector2i> TileMapLayer::get_used_cells_by_id(int32_t source_id, Vector2i atlas_coords) const {
    std::vector<Vector2i> out;
    for (Vector2i c : ordered()) {
        const Cell& cell = cells_.at(c);
        if (source_id >= 0 && cell.source != source_id) continue;
        if (atlas_coords.x >= 0 && cell.atlas != atlas_coords) continue;
        out.push_back(c);
    }
    return out;
}

Rect2i TileMapLayer::get_used_rect() const {
    if (cells_.empty()) return {};
    // Starts from a real cell, since starting from (0, 0) would pull the origin into the
    // rectangle.
    Vector2i lo = cells_.begin()->first, hi = lo;
    for (const auto& [c, cell] : cells_) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    // Both corners are used cells, hence the + 1: cells (2, 3) and (5, 3) give position (2, 3) and
    // size (4, 1).
    return {lo, {hi.x - lo.x + 1, hi.y - lo.y + 1}};
}

Vector2 TileMapLayer::map_to_local(Vector2i cell) const {
    if (tile_set_) return tile_set_->map_to_local(cell);
    // Without a tile set, cells are 16 pixel squares and the result is the centre: (2, 0) gives
    // (40, 8).
    return {(float(cell.x) + 0.5f) * 16.0f, (float(cell.y) + 0.5f) * 16.0f};
}

Vector2i TileMapLayer::local_to_map(Vector2 local) const {
    if (tile_set_) return tile_set_->local_to_map(local);
    TileSet square;
    return square.local_to_map(local);
}

void TileMapLayer::set_baked(bool baked) {
    if (baked == baked_) return;
    baked_ = baked;
    // Dropped in both directions, so turning baking on starts from nothing and composes all
    // pictures at the next draw.
    baked_pictures_.clear();
    queue_redraw();
}

void TileMapLayer::mark_baked_dirty(Vector2i cell) {
    // With no pictures yet there is nothing to mark; draw_baked composes missing ones anyway.
    if (!baked_ || baked_pictures_.empty() || !tile_set_) return;
    // Whatever the cell's old or new tile, it lies within a few tile sizes of its centre.
    const Vector2 reach = Vector2(tile_set_->get_tile_size()) * 4.0f;
    const Vector2 centre = map_to_local(cell);
    // Floor, not truncation, so positions left of or above the origin get negative indices instead
    // of sharing index 0. With 16 pixel tiles the search reaches 64 pixels each way.
    const int x0 = int(std::floor((centre.x - reach.x) / BAKED_SIDE)), x1 = int(std::floor((centre.x + reach.x) / BAKED_SIDE));
    const int y0 = int(std::floor((centre.y - reach.y) / BAKED_SIDE)), y1 = int(std::floor((centre.y + reach.y) / BAKED_SIDE));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (auto it = baked_pictures_.find({x, y}); it != baked_pictures_.end()) it->second.dirty = true;
}

// Returns false if some tile cannot be baked. That is decided while collecting pieces, before a
// picture is changed or a draw command is issued, so _draw can go on tile by tile. Needs a tile
// set, which _draw checks first.
bool TileMapLayer::draw_baked() {
    struct Piece {
        const Image* image;
        Rect2i from;
        Vector2i at;  // in the layer's pixels
    };
    std::vector<Piece> pieces;
    pieces.reserve(cells_.size());
    for (Vector2i c : ordered()) {
        const Cell& cell = cells_.at(c);
        TileSetAtlasSource* src = tile_set_->get_source(cell.source);
        if (!src || !src->get_texture()) continue;
        const TileData* data = src->get_tile_data(cell.atlas, cell.alternative);
        if (!data) continue;
        // Pieces are blended as they are, so one mirrored, transposed or tinted tile sends the
        // whole layer to the other path.
        if (data->get_flip_h() || data->get_flip_v() || data->get_transpose() || data->get_modulate() != Color(1, 1, 1, 1))
            return false;
        const auto* picture = dynamic_cast<const ImageTexture*>(src->get_texture().get());
        // Composing works on the image's own pixels, so the texture must be an ImageTexture in the
        // same format as the canvases.
        if (!picture || picture->get_image().get_format() != Image::Format::RGBA8) return false;
        const Rect2i region = src->get_tile_texture_region(cell.atlas);
        const Vector2 corner = map_to_local(c) - Vector2(region.size) * 0.5f - Vector2(data->get_texture_origin());
        // Pieces can only land on whole pixels. A 16 pixel wide region centred on x = 40 starts at
        // 32, but a 15 pixel one would start at 32.5 and is refused.
        if (corner.x != std::floor(corner.x) || corner.y != std::floor(corner.y)) return false;
        pieces.push_back({&picture->get_image(), region, {int(corner.x), int(corner.y)}});
    }
    // Every picture a tile touches; the ones new or marked are composed again, tiles in drawing order.
    auto index_of = [](int v) { return int(std::floor(float(v) / float(BAKED_SIDE))); };
    std::unordered_map<Vector2i, Image, Vector2iHash> canvases;
    for (const Piece& p : pieces) {
        // The - 1 makes the end the last pixel covered, so a tile that stops exactly on a border
        // does not touch the next picture.
        for (int y = index_of(p.at.y); y <= index_of(p.at.y + p.from.size.y - 1); ++y)
            for (int x = index_of(p.at.x); x <= index_of(p.at.x + p.from.size.x - 1); ++x) {
                // Adds an entry if this picture is new; having no texture, it is composed below.
                Baked& b = baked_pictures_[{x, y}];
                if (!b.dirty && b.texture) continue;
                // A picture is composed again from all the pieces that touch it, not just the
                // changed one. Pieces come in drawing order, so overlaps come out as in _draw.
                auto [it, fresh] = canvases.try_emplace({x, y});
                if (fresh) it->second = Image(BAKED_SIDE, BAKED_SIDE, Image::Format::RGBA8);
                // The position is relative to the picture's corner and is negative for a piece
                // that began in the picture to the left or above.
                it->second.blend_rect(*p.image, p.from, p.at - Vector2i{x, y} * BAKED_SIDE);
            }
    }
    for (auto& [index, image] : canvases) {
        Baked& b = baked_pictures_[index];
        // An existing texture gets new pixels and stays the same object; only a new picture
        // creates one.
        if (b.texture)
            (void)b.texture->set_image(image);
        else
            b.texture = ImageTexture::create_from_image(std::move(image));
        b.dirty = false;
        ++bakes_;
    }
    // Pictures nothing lies on any longer are dropped.
    for (auto it = baked_pictures_.begin(); it != baked_pictures_.end();) {
        // Composing cleared the mark on the pictures that tiles touch, so one still marked was
        // reached by none.
        if (it->second.dirty || !it->second.texture) it = baked_pictures_.erase(it);
        else ++it;
    }
    std::vector<Vector2i> order;
    for (const auto& [index, b] : baked_pictures_) order.push_back(index);
    // The map has no useful order of its own, so the pictures are drawn row by row.
    std::sort(order.begin(), order.end(), [](Vector2i a, Vector2i b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    for (Vector2i index : order) {
        begin_draw_chunk();
        const Vector2 at{float(index.x * BAKED_SIDE), float(index.y * BAKED_SIDE)};
        const Vector2 side{float(BAKED_SIDE), float(BAKED_SIDE)};
        draw_texture_rect_region(baked_pictures_[index].texture, Rect2{at, side}, Rect2{{0, 0}, side});
    }
    return true;
}

void TileMapLayer::_draw() {
    if (!tile_set_) return;
    if (baked_ && draw_baked()) return;
    // Chunks are runs of the drawing order (so the order stays exact): one row of cell centres,
    // cut every CHUNK_CELLS tile widths.
    const float chunk_width = float(std::max(tile_set_->get_tile_size().x, 1)) * float(CHUNK_CELLS);
    float row_y = 0.0f;
    int64_t column = 0;
    // Needed because row 0 and column 0 can be real values; without it the first cell could be
    // drawn with no chunk begun.
    bool first = true;
    for (Vector2i c : ordered()) {
        const Cell& cell = cells_.at(c);
        const Vector2 centre = map_to_local(c);
        const int64_t col = int64_t(std::floor(centre.x / chunk_width));
        // The exact comparison of y matches the one in ordered(), so cells of equal y are
        // neighbours here and form one row.
        if (first || centre.y != row_y || col != column) {
            begin_draw_chunk();
            first = false;
            row_y = centre.y;
            column = col;
        }
        TileSetAtlasSource* src = tile_set_->get_source(cell.source);
        // Cells whose source, texture or tile data is missing stay in the layer and are just not
        // drawn.
        if (!src || !src->get_texture()) continue;
        const TileData* data = src->get_tile_data(cell.atlas, cell.alternative);
        if (!data) continue;
        const Rect2i region = src->get_tile_texture_region(cell.atlas);
        const Vector2 size(region.size);
        // A 16 x 32 region at centre (40, 8) with texture origin (0, 8) starts at (32, -16).
        // draw_baked uses the same formula, so both ways put a tile in the same place.
        Rect2 dst{centre - size * 0.5f - Vector2(data->get_texture_origin()), size};
        if (data->get_flip_h()) dst.size.x = -dst.size.x;
        if (data->get_flip_v()) dst.size.y = -dst.size.y;
        draw_texture_rect_region(src->get_texture(), dst, Rect2(Vector2(region.position), size),
                                 data->get_modulate(), data->get_transpose());
    }
}

}  // namespace qrv
