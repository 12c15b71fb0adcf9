/*
 * Converts the defense state to nested arrays and back, with one table of fields for the header
 * and one for structure rows serving both directions. read works from the outside in: a fault in
 * the header or the per-seat lists refuses the whole record, while a fault in the structure rows
 * clears rows_whole and keeps the header's values. A caller therefore has to look at rows_whole
 * before it takes the structures as complete.
 */
#include "game/trials/defense_rows.h"

#include <algorithm>

#include "game/shell/core/row_fields.h"

namespace qrv::trials {

namespace {

// The entries as they travel; the flags and the lists are read by hand, a flag only from a bool.
struct Header {
    int64_t coins = 0;
    int64_t wave = 0;
    double phase_left = 0.0;
    Variant wave_active;
    int64_t health = 0;
    int64_t defenders = 0;
    Variant kits;
    Variant grenades;
    Variant structures;
};

struct Row {
    int64_t order = 0;
    Vector2 point;
    Variant live;
    int64_t hits = 0;
};

using HeaderField = shell::RowField<Header>;
using RowField = shell::RowField<Row>;

// Both read and write go through this table, so an entry added, moved or dropped here changes both
// directions at once, and peers must share the same table.
constexpr HeaderField HEADER_FIELDS[] = {
    HeaderField::integer_field("coins", &Header::coins),
    HeaderField::integer_field("wave", &Header::wave),
    HeaderField::real_field("phase_left", &Header::phase_left, 0.0, DefenseRecord::MAX_PHASE),
    HeaderField::raw_field("wave_active", &Header::wave_active),
    HeaderField::integer_field("health", &Header::health),
    HeaderField::integer_field("defenders", &Header::defenders),
    HeaderField::raw_field("kits", &Header::kits),
    HeaderField::raw_field("grenades", &Header::grenades),
    HeaderField::raw_field("structures", &Header::structures),
};

// Any layout point near the field; the build area is tested after.
constexpr double POINT_LIMIT = 4096.0;

constexpr RowField ROW_FIELDS[] = {
    RowField::exact("order", &Row::order, DefenseRecord::FIRST_STRUCTURE, DefenseRecord::LAST_STRUCTURE),
    RowField::point("point", &Row::point, POINT_LIMIT),
    RowField::raw_field("live", &Row::live),
    RowField::integer_field("hits", &Row::hits),
};

const shell::RowLayout<Header> HEADER{HEADER_FIELDS};
const shell::RowLayout<Row> ROW{ROW_FIELDS};

}  // namespace

// seats is the exact length wanted for the kit and grenade lists; known is the least number of
// structure rows accepted.
std::optional<DefenseRecord> DefenseRecord::read(const Variant& value, size_t seats, size_t known) {
    std::optional<Header> h = HEADER.read(value);
    if (!h) return std::nullopt;
    const Array* rows = h->structures.get_if<Array>();
    const auto* kits = h->kits.get_if<PackedInt32Array>();
    const auto* grenades = h->grenades.get_if<PackedByteArray>();
    const bool* active = h->wave_active.get_if<bool>();
    if (!rows || rows->size() < known || !kits || kits->size() != seats || !grenades || grenades->size() != seats ||
        !active)
        return std::nullopt;
    // One kit outside KITS refuses the record, so later code can rely on each entry being a listed
    // kit.
    for (int32_t kit : *kits)
        if (std::find(KITS.begin(), KITS.end(), kit) == KITS.end()) return std::nullopt;
    DefenseRecord r;
    r.coins = h->coins;
    r.wave = h->wave;
    r.phase_left = h->phase_left;
    r.wave_active = *active;
    r.health = h->health;
    r.defenders = h->defenders;
    r.kits = *kits;
    // Any nonzero byte becomes 1, so a 7 is stored as 1.
    for (uint8_t g : *grenades) r.grenades.push_back(g != 0 ? 1 : 0);
    // Too many rows are not read at all: the header's values come back with no structures.
    if (rows->size() > MAX_STRUCTURES) {
        r.rows_whole = false;
        return r;
    }
    for (const Variant& entry : *rows) {
        std::optional<Row> row = ROW.read(entry);
        // The flag is looked up just when the row itself was read, and any type other than bool
        // gives null.
        const bool* live = row ? row->live.get_if<bool>() : nullptr;
        if (!row || !live || !BUILD_AREA.has_point(row->point)) {
            // Reading stops at the first bad row and keeps those before it: with the third of five
            // bad, two structures remain.
            r.rows_whole = false;
            break;
        }
        r.structures.push_back({int(row->order), row->point, *live, row->hits});
    }
    return r;
}

// Writes the fields as they stand, without the checks read makes, so values outside its limits are
// found out by the receiver.
Variant DefenseRecord::write() const {
    Header h;
    h.coins = coins;
    h.wave = wave;
    h.phase_left = phase_left;
    h.wave_active = Variant(wave_active);
    h.health = health;
    h.defenders = defenders;
    // The lists are copied, since this method is const and the record keeps its own.
    h.kits = Variant(PackedInt32Array(kits));
    h.grenades = Variant(PackedByteArray(grenades));
    Array rows;
    for (const Structure& s : structures) {
        Row row;
        row.order = s.order;
        row.point = s.point;
        row.live = Variant(s.live);
        row.hits = s.hits;
        rows.push_back(Variant(ROW.to_array(row)));
    }
    h.structures = Variant(std::move(rows));
    return Variant(HEADER.to_array(h));
}

}  // namespace qrv::trials
