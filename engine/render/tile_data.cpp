/*
 * Stores a tile's custom data as a list of name and value pairs, searched from the front.
 */
#include "engine/render/tile_data.h"

namespace qrv {

void TileData::set_custom_data(std::string_view layer, Variant value) {
    for (auto& [name, v] : custom_)
        if (name == layer) {
            // Replacing in place keeps each name in the list once, so the first match in the
            // lookups is the only one.
            v = std::move(value);
            return;
        }
    custom_.emplace_back(std::string(layer), std::move(value));
}

const Variant& TileData::get_custom_data(std::string_view layer) const {
    // Static, so the returned reference stays valid after the call.
    static const Variant nil;
    for (const auto& [name, v] : custom_)
        if (name == layer) return v;
    return nil;
}

// Tells a stored nil from a missing layer, which get_custom_data cannot.
bool TileData::has_custom_data(std::string_view layer) const {
    for (const auto& [name, v] : custom_)
        if (name == layer) return true;
    return false;
}

}  // namespace qrv
