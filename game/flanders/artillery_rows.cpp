/*
 * Checks untrusted peer rows by type, size and range, and hands back either usable values or
 * nothing.
 */
#include "game/flanders/artillery_rows.h"

#include "engine/io/integral_value.h"

namespace qrv::flanders {

std::optional<ArtilleryRows::FireLineRow> ArtilleryRows::read_fire_line(const Variant& row) {
    return fire_line_layout().read(row);
}

std::optional<ArtilleryRows::Snapshot> ArtilleryRows::read_snapshot(const Variant& payload, size_t players) {
    const Array* entries = payload.get_if<Array>();
    // The size is checked before any entry is indexed.
    if (!entries || entries->size() != SNAPSHOT_ENTRIES) return std::nullopt;
    const std::optional<double> clock = finite_real((*entries)[1]);
    const int64_t* count = (*entries)[2].get_if<int64_t>();
    const Array* rows = (*entries)[3].get_if<Array>();
    if (!clock || !count || !rows || rows->size() != players || !(*entries)[4].is<Array>()) return std::nullopt;
    // The two pointers refer into payload, so the result is valid only while payload lives
    // unchanged.
    return Snapshot{*clock, *count, rows, &(*entries)[4]};
}

std::optional<Vector2> ArtilleryRows::read_input(const Variant& payload) {
    const Array* items = payload.get_if<Array>();
    if (!items || items->size() != 2) return std::nullopt;
    // The epoch in entry 0 is not looked at here.
    const Vector2* move = (*items)[1].get_if<Vector2>();
    if (!move || !move->is_finite()) return std::nullopt;
    // Limiting the length keeps diagonals from being faster: (1, 1) becomes about (0.71, 0.71).
    return move->limit_length(1.0f);
}

}  // namespace qrv::flanders
