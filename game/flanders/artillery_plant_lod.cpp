/*
 * Chooses per plant chunk between its live sprites and one baked picture, and paints those
 * pictures. update_view compares the view, the player's chunk and the zoom with the last call,
 * spends a limited number of bakes and switches visibility. bake stamps a chunk's plants into an
 * image with brushes that get_brush scales once and caches. tiles holds the baked sprites and
 * dirty the outdated ones, while pending carries unfinished work to the next call.
 */
#include "game/flanders/artillery_plant_lod.h"

#include <algorithm>
#include <cmath>

#include "engine/render/image_texture.h"
#include "engine/render/region_texture.h"
#include "engine/render/sprite2d.h"

namespace qrv::flanders {

namespace {

std::pair<int32_t, int32_t> pair_of(Vector2i k) {
    return {k.x, k.y};
}

// The chunk plus padding on both sides, at reduced scale: a chunk of 120 gives (120 + 44) / 2 by
// (120 + 84) / 2, or 82 by 102 pixels.
Vector2i tile_size(int chunk_size) {
    return {(chunk_size + 2 * ArtilleryPlantLOD::PADDING.x) / ArtilleryPlantLOD::DOWNSAMPLE,
            (chunk_size + 2 * ArtilleryPlantLOD::PADDING.y) / ArtilleryPlantLOD::DOWNSAMPLE};
}

// The cast relies on kind() naming the concrete class. Null and other kinds give an empty image,
// which get_brush replaces with a single pixel.
Image image_of(const Texture2D* texture) {
    if (!texture) return {};
    if (texture->kind() == Texture2D::Kind::REGION)
        return static_cast<const RegionTexture*>(texture)->get_image();
    if (texture->kind() == Texture2D::Kind::IMAGE)
        return static_cast<const ImageTexture*>(texture)->get_image();
    return {};
}

}  // namespace

ArtilleryPlantLOD::ArtilleryPlantLOD() {
    set_name("ArtilleryPlantLOD");
}

void ArtilleryPlantLOD::update_view(const std::vector<std::pair<Vector2i, Node2D*>>& chunks,
                                    const ChunkRect& cells, float zoom) {
    const float size = float(std::max(1, chunk_size));
    // floor, not truncation, keeps negative positions in the right chunk: x = -30 with size 120 is
    // chunk -1, not 0.
    const Vector2i a(int32_t(std::floor(actor.x / size)), int32_t(std::floor(actor.y / size)));
    // Two thresholds stop flicker at the border: at zoom 0.52 the current mode is kept, whichever
    // it is.
    const bool want_distant = distant ? zoom < ZOOM_EXIT : zoom < ZOOM_ENTER;
    // While the view is close, the player's chunk does not matter, because no chunk wants a tile
    // then.
    if (!pending && last_cells && *last_cells == cells && want_distant == distant &&
        (!distant || a == last_actor_cell))
        return;
    last_cells = cells;
    last_actor_cell = a;
    distant = want_distant;
    pending = false;
    int budget = BAKE_BUDGET;
    for (const auto& [key, chunk] : chunks) {
        const bool visible = cells.has(key);
        // The larger of the two axis distances counts, so radius 2 keeps a block of 5 by 5 chunks
        // live around the player.
        const bool near = std::max(std::abs(key.x - a.x), std::abs(key.y - a.y)) <= ACTIVE_RADIUS;
        const bool wants = visible && distant && !near;
        auto tile = tiles.find(pair_of(key));
        bool has = tile != tiles.end();
        bool stale = dirty.count(pair_of(key)) != 0;
        if (wants && (!has || stale)) {
            if (budget > 0) {
                --budget;
                bake(key, *chunk);
                // bake may have added the tile and has cleared the dirty mark, so both are looked
                // up again.
                tile = tiles.find(pair_of(key));
                has = tile != tiles.end();
                stale = dirty.count(pair_of(key)) != 0;
            } else {
                pending = true;
            }
        }
        // A chunk over the budget or with an outdated tile falls back to live plants, so a chunk
        // in view shows one form and not both.
        const bool uses = wants && has && !stale;
        if (has) tile->second->set_visible(uses);
        chunk->set_visible(visible && !uses);
    }
}

// A chunk without a tile needs no mark, since its first bake reads the plants as they then are.
// Setting pending gets the next update_view past its early return.
void ArtilleryPlantLOD::invalidate(Vector2i key) {
    if (tiles.find(pair_of(key)) == tiles.end()) return;
    dirty.insert(pair_of(key));
    pending = true;
}

std::shared_ptr<const Image> ArtilleryPlantLOD::get_brush(const Sprite2D& plant) {
    const TextureRef& texture = plant.get_texture();
    const Vector2 frame = texture ? texture->get_sizev() : Vector2();
    const Vector2 scale = plant.get_scale();
    const int w = std::max(1, int(std::lround(frame.x * std::fabs(scale.x) / float(DOWNSAMPLE))));
    const int h = std::max(1, int(std::lround(frame.y * std::fabs(scale.y) / float(DOWNSAMPLE))));
    // Brightness is rounded to twelfths of the green channel so that similar tints share a brush:
    // 0.8 becomes 10 / 12.
    const int brightness = int(std::lround(12.0f * plant.get_modulate().g));
    const bool mirrored = plant.is_flipped_h();
    std::string key = std::to_string(texture ? texture->rid() : 0);
    key += ':' + std::to_string(w) + ':' + std::to_string(h) + ':' + (mirrored ? "1" : "0") + ':' +
           std::to_string(brightness);
    if (auto it = brushes.find(key); it != brushes.end()) return it->second;
    Image image = image_of(texture.get());
    if (image.is_empty()) {
        image = Image(1, 1, Image::Format::RGBA8);
    } else {
        image.convert(Image::Format::RGBA8);
        (void)image.resize(w, h, Image::Interpolation::NEAREST);
        if (mirrored) image.flip_x();
        image.scale_brightness(float(brightness) / 12.0f);
    }
    auto brush = std::make_shared<const Image>(std::move(image));
    brushes.emplace(std::move(key), brush);
    return brush;
}

void ArtilleryPlantLOD::bake(Vector2i key, Node2D& chunk) {
    // The tile's corner lies outside the chunk by the padding: chunk (1, 0) of size 120 starts at
    // (98, -42). Plant positions are measured in the same space, not from the chunk's corner.
    const Vector2 origin = Vector2(float(key.x), float(key.y)) * float(chunk_size) - Vector2(PADDING);
    const Vector2i size = tile_size(chunk_size);
    Image image(size.x, size.y, Image::Format::RGBA8);
    std::vector<const Sprite2D*> plants;
    for (Node* child : chunk.get_children())
        if (auto* s = dynamic_cast<const Sprite2D*>(child); s && !s->is_queued_for_deletion())
            plants.push_back(s);
    // Plants lower on the screen are stamped later and cover those behind; equal heights keep
    // child order.
    std::stable_sort(plants.begin(), plants.end(), [](const Sprite2D* a, const Sprite2D* b) {
        return a->get_position().y < b->get_position().y;
    });
    for (const Sprite2D* plant : plants) {
        const std::shared_ptr<const Image> brush = get_brush(*plant);
        const Vector2 top_left = plant->get_position() + plant->get_offset() * plant->get_scale() - origin;
        const Vector2i at(int(std::lround(top_left.x / float(DOWNSAMPLE))),
                          int(std::lround(top_left.y / float(DOWNSAMPLE))));
        image.blend_rect(*brush, Rect2i({0, 0}, brush->get_size()), at);
    }
    // The first bake creates the sprite, enlarged by DOWNSAMPLE to cover the original area; later
    // bakes only replace the pixels of its texture.
    auto found = tiles.find(pair_of(key));
    if (found == tiles.end()) {
        auto tile = std::make_unique<Sprite2D>("Tile");
        tile->set_texture(ImageTexture::create_from_image(std::move(image)));
        tile->set_centered(false);
        tile->set_position(origin);
        tile->set_scale({float(DOWNSAMPLE), float(DOWNSAMPLE)});
        tile->set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
        tile->set_z_index(-2);
        tiles[pair_of(key)] = add_child(std::move(tile));
    } else if (auto* texture = dynamic_cast<ImageTexture*>(found->second->get_texture().get())) {
        (void)texture->update(image);
    }
    dirty.erase(pair_of(key));
    ++bakes_;
}

}  // namespace qrv::flanders
