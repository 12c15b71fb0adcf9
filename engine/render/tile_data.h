#pragma once
// One tile of an atlas source: where its picture sits against the cell, how it is tinted and
// mirrored, and the tile set's custom data (any Variant by layer name).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"

namespace qrv {

class TileData {
  public:
    void set_custom_data(std::string_view layer, Variant value);
    // Nil when the tile has no value for that layer.
    const Variant& get_custom_data(std::string_view layer) const;
    bool has_custom_data(std::string_view layer) const;

    // Moves the picture up and left by this many pixels against the cell centre.
    void set_texture_origin(Vector2i origin) { texture_origin_ = origin; }
    Vector2i get_texture_origin() const { return texture_origin_; }
    void set_modulate(const Color& c) { modulate_ = c; }
    const Color& get_modulate() const { return modulate_; }
    void set_flip_h(bool flip) { flip_h_ = flip; }
    bool get_flip_h() const { return flip_h_; }
    void set_flip_v(bool flip) { flip_v_ = flip; }
    bool get_flip_v() const { return flip_v_; }
    void set_transpose(bool transpose) { transpose_ = transpose; }
    bool get_transpose() const { return transpose_; }

  private:
    std::vector<std::pair<std::string, Variant>> custom_;
    Vector2i texture_origin_;
    Color modulate_;
    bool flip_h_ = false;
    bool flip_v_ = false;
    bool transpose_ = false;
};

}  // namespace qrv
