#pragma once
// The grid a tile layer lays its cells on, its sources of tile pictures and the names of the
// custom data its tiles carry.
//
// Cell centres (tile size w x h), the cell (0, 0) having its bounding box at the origin:
//   SQUARE:                     ((x + 0.5) w, (y + 0.5) h)
//   ISOMETRIC, DIAMOND_DOWN:    (((x - y) / 2 + 0.5) w, ((x + y) / 2 + 0.5) h)   +x runs down-right, +y
//   down-left ISOMETRIC, DIAMOND_RIGHT:   (((x + y) / 2 + 0.5) w, ((y - x) / 2 + 0.5) h)   +x runs up-right,
//   +y down-right
// A point belongs to the cell whose square (or diamond) holds it; local_to_map(map_to_local(c)) == c.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "engine/render/tile_set_atlas_source.h"

namespace qrv {

class TileSet {
  public:
    enum class TileShape : uint8_t { SQUARE, ISOMETRIC };
    enum class TileLayout : uint8_t { DIAMOND_DOWN, DIAMOND_RIGHT };

    static std::shared_ptr<TileSet> create() { return std::make_shared<TileSet>(); }

    void set_tile_shape(TileShape shape) { shape_ = shape; }
    TileShape get_tile_shape() const { return shape_; }
    void set_tile_layout(TileLayout layout) { layout_ = layout; }
    TileLayout get_tile_layout() const { return layout_; }
    // Sizes below 1 are raised to 1.
    void set_tile_size(Vector2i size);
    Vector2i get_tile_size() const { return tile_size_; }

    // Custom data layers by name; the index of the new layer (or of the existing one of that name).
    int32_t add_custom_data_layer(std::string_view name, VariantType type = VariantType::NIL);
    int32_t get_custom_data_layers_count() const { return int32_t(custom_layers_.size()); }
    const std::string& get_custom_data_layer_name(int32_t index) const;
    VariantType get_custom_data_layer_type(int32_t index) const;
    int32_t get_custom_data_layer_by_name(std::string_view name) const;  // -1 when missing

    // The id given (or the next free one when -1); -1 when the id is taken or the source is null.
    int32_t add_source(std::shared_ptr<TileSetAtlasSource> source, int32_t id = -1);
    bool remove_source(int32_t id);
    bool has_source(int32_t id) const { return sources_.count(id) != 0; }
    TileSetAtlasSource* get_source(int32_t id) const;
    int32_t get_source_count() const { return int32_t(sources_.size()); }
    int32_t get_next_source_id() const { return next_id_; }

    Vector2 map_to_local(Vector2i cell) const;
    // Non-finite points give (0, 0).
    Vector2i local_to_map(Vector2 local) const;

  private:
    struct Layer {
        std::string name;
        VariantType type;
    };
    TileShape shape_ = TileShape::SQUARE;
    TileLayout layout_ = TileLayout::DIAMOND_DOWN;
    Vector2i tile_size_{16, 16};
    std::vector<Layer> custom_layers_;
    std::map<int32_t, std::shared_ptr<TileSetAtlasSource>> sources_;
    int32_t next_id_ = 0;
};

}  // namespace qrv
