/*
 * Holds the grid's geometry, the custom data layers and the sources by id. map_to_local and
 * local_to_map undo each other and branch on the same shape and layout, so a change to one formula
 * must be matched in the other. Layer indices are positions in a vector that only grows, so an
 * index once given out stays valid.
 */
#include "engine/render/tile_set.h"

#include <algorithm>
#include <cmath>

namespace qrv {

void TileSet::set_tile_size(Vector2i size) {
    // The lower bound also keeps local_to_map from dividing by zero.
    tile_size_ = {std::max(size.x, 1), std::max(size.y, 1)};
}

int32_t TileSet::add_custom_data_layer(std::string_view name, VariantType type) {
    int32_t existing = get_custom_data_layer_by_name(name);
    // A repeated name keeps the type it was first added with; the type passed now is ignored.
    if (existing >= 0) return existing;
    custom_layers_.push_back({std::string(name), type});
    return int32_t(custom_layers_.size()) - 1;
}

const std::string& TileSet::get_custom_data_layer_name(int32_t index) const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::string none;
    if (index < 0 || index >= get_custom_data_layers_count()) return none;
    return custom_layers_[size_t(index)].name;
}

VariantType TileSet::get_custom_data_layer_type(int32_t index) const {
    if (index < 0 || index >= get_custom_data_layers_count()) return VariantType::NIL;
    return custom_layers_[size_t(index)].type;
}

int32_t TileSet::get_custom_data_layer_by_name(std::string_view name) const {
    for (size_t i = 0; i < custom_layers_.size(); ++i)
        if (custom_layers_[i].name == name) return int32_t(i);
    return -1;
}

int32_t TileSet::add_source(std::shared_ptr<TileSetAtlasSource> source, int32_t id) {
    if (!source) return -1;
    if (id < 0) id = next_id_;
    if (sources_.count(id)) return -1;
    sources_[id] = std::move(source);
    // Removing a source does not lower next_id_: after adding id 7 and removing it, the next
    // automatic id is still 8.
    next_id_ = std::max(next_id_, id + 1);
    return id;
}

bool TileSet::remove_source(int32_t id) {
    return sources_.erase(id) != 0;
}

TileSetAtlasSource* TileSet::get_source(int32_t id) const {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : it->second.get();
}

Vector2 TileSet::map_to_local(Vector2i c) const {
    const float w = float(tile_size_.x), h = float(tile_size_.y);
    const float x = float(c.x), y = float(c.y);
    if (shape_ == TileShape::SQUARE) return {(x + 0.5f) * w, (y + 0.5f) * h};
    if (layout_ == TileLayout::DIAMOND_DOWN)
        return {((x - y) * 0.5f + 0.5f) * w, ((x + y) * 0.5f + 0.5f) * h};
    return {((x + y) * 0.5f + 0.5f) * w, ((y - x) * 0.5f + 0.5f) * h};
}

Vector2i TileSet::local_to_map(Vector2 p) const {
    if (!p.is_finite()) return {};
    // Taking off 0.5 undoes the half-tile offset of map_to_local. With 32 x 16 DIAMOND_DOWN tiles,
    // cell (2, 1) has its centre at (32, 32); back here u = 0.5 and v = 1.5, so x = 2 and y = 1.
    const double u = double(p.x) / tile_size_.x - 0.5, v = double(p.y) / tile_size_.y - 0.5;
    double x, y;
    if (shape_ == TileShape::SQUARE) {
        x = u;
        y = v;
    } else if (layout_ == TileLayout::DIAMOND_DOWN) {
        // u = (x - y) / 2, v = (x + y) / 2: the cell's diamond is the unit square around (x, y).
        x = u + v;
        y = v - u;
    } else {
        // u = (x + y) / 2, v = (y - x) / 2.
        x = u - v;
        y = u + v;
    }
    auto cell = [](double t) {
        // Rounds to the nearest cell with halves going up, so a point on a shared edge belongs to
        // one cell only. The clamp comes before the cast because converting an out-of-range double
        // to int32_t is undefined.
        return int32_t(std::clamp(std::floor(t + 0.5), double(INT32_MIN), double(INT32_MAX)));
    };
    return {cell(x), cell(y)};
}

}  // namespace qrv
