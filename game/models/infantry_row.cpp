/*
 * Converts a unit's state to and from its wire row through one field table, so both directions
 * share the same order. Reading has two stages: the layout accepts or refuses the row, then speed,
 * death time and item text are brought within limits. Writing applies no such limits.
 */
#include "game/models/infantry_row.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/utf8.h"

namespace qrv::models {

namespace {

using Field = shell::RowField<InfantryRow>;
constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();

constexpr Field FIELDS[] = {
    Field::exact("weapon", &InfantryRow::weapon, 0, InfantryRow::WEAPONS - 1),
    Field::exact("headgear", &InfantryRow::headgear, 0, InfantryRow::HEADGEARS - 1),
    Field::point("aim_point", &InfantryRow::aim_point, UNBOUNDED),
    Field::point("velocity", &InfantryRow::velocity, UNBOUNDED),  // then limited to MAX_SPEED
    Field::age("shot_age", &InfantryRow::shot_age),
    Field::number("gait_time", &InfantryRow::gait_time),
    Field::number("wanted_yaw", &InfantryRow::wanted_yaw),
    Field::number("death_time", &InfantryRow::death_time),  // then raised to 0
    Field::text_field("item", &InfantryRow::item),         // then cut to ITEM_LENGTH characters
};
// Catches an added or dropped entry, but not two swapped ones, which would change the wire order.
static_assert(std::size(FIELDS) == InfantryRow::ENTRIES);

}  // namespace

const shell::RowLayout<InfantryRow> InfantryRow::LAYOUT{FIELDS};

Variant InfantryRow::to_variant() const {
    return Variant(LAYOUT.to_array(*this));
}

std::string InfantryRow::cut_text(std::string_view text, size_t limit) {
    // Decoded first, so a malformed sequence from a peer becomes U+FFFD and no character is split.
    std::vector<uint32_t> chars = utf8::decode(text);
    // The limit counts code points, not bytes: 40 Cyrillic letters pass uncut as 80 bytes.
    if (chars.size() > limit) chars.resize(limit);
    return utf8::encode(chars.data(), chars.data() + chars.size());
}

std::optional<InfantryRow> InfantryRow::read(const Variant& value) {
    std::optional<InfantryRow> out = LAYOUT.read(value);
    if (!out) return std::nullopt;
    const double speed = std::hypot(double(out->velocity.x), double(out->velocity.y));
    // One factor for both components keeps the direction: (600, 800) has speed 1000, so 0.4 gives
    // (240, 320).
    if (speed > MAX_SPEED) out->velocity = out->velocity * float(MAX_SPEED / speed);
    out->death_time = std::max(0.0, out->death_time);
    out->item = cut_text(out->item, ITEM_LENGTH);
    return out;
}

}  // namespace qrv::models
