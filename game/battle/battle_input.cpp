/*
 * Converts an input row to a Variant array and back through one field table, so writing and
 * reading share the same order. decode() first refuses a row that does not fit the layout or
 * belongs to another round, then brings the move and the aim into range.
 */
#include "game/battle/battle_input.h"

#include <algorithm>
#include <limits>

#include "engine/io/integral_value.h"

namespace qrv::battle {

namespace {

using Field = shell::RowField<BattleInput>;
constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();

constexpr Field FIELDS[] = {
    Field::exact("epoch", &BattleInput::epoch, -double(INTEGRAL_LIMIT), double(INTEGRAL_LIMIT)),
    Field::point("move", &BattleInput::move, UNBOUNDED),  // then limited to length 1
    Field::point("aim", &BattleInput::aim, UNBOUNDED),    // then clamped into the bounds
    Field::flag_field("fire_held", &BattleInput::fire_held),
    Field::flag_field("tap_shot", &BattleInput::tap_shot),
    Field::flag_field("throw_queued", &BattleInput::throw_queued),
    Field::flag_field("assisted", &BattleInput::assisted),
};
// Adding a field to the table without raising ENTRIES stops the build here.
static_assert(std::size(FIELDS) == BattleInput::ENTRIES);

}  // namespace

const shell::RowLayout<BattleInput> BattleInput::LAYOUT{FIELDS, SHORT_ENTRIES};

Variant BattleInput::to_variant() const {
    return Variant(LAYOUT.to_array(*this));
}

std::optional<BattleInput> BattleInput::decode(const Variant& row, int64_t epoch, const Rect2& bounds) {
    std::optional<BattleInput> out = LAYOUT.read(row);
    // A bounds rectangle that is itself broken leaves nothing safe to clamp into.
    if (!out || out->epoch != epoch || !bounds.is_finite()) return std::nullopt;
    // A move of (3, 4) has length 5 and becomes (0.6, 0.8); one shorter than 1 keeps its length.
    out->move = out->move.limit_length(1.0f);
    Vector2 lo = bounds.position, hi = bounds.end();
    // A rectangle with a negative size ends before it starts: position 100 and width -40 give the
    // range 60 to 100, so the corners are sorted before clamping.
    out->aim = out->aim.clamp({std::min(lo.x, hi.x), std::min(lo.y, hi.y)}, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)});
    return out;
}

}  // namespace qrv::battle
