#pragma once
// One client's input row, sent to the host many times a second: the round, the move vector, the
// aim point, the held trigger, a queued tap shot and throw, and whether aim assist chose the point.
// It travels as a plain array so a mode may append entries of its own after these seven.
#include <cstdint>
#include <optional>

#include "engine/core/rect2.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "game/shell/core/row_fields.h"

namespace qrv::battle {

struct BattleInput {
    static constexpr size_t ENTRIES = 7;
    // Rows from older clients carry no assist flag.
    static constexpr size_t SHORT_ENTRIES = 6;

    int64_t epoch = 1;
    Vector2 move;
    Vector2 aim;
    bool fire_held = false;
    bool tap_shot = false;
    bool throw_queued = false;
    bool assisted = false;

    // The entries in wire order (battle_input.cpp).
    static const shell::RowLayout<BattleInput> LAYOUT;
    Variant to_variant() const;

    // Reads a peer's row: an array of 6 or 7 entries of this round whose vectors are finite, the
    // move limited to length 1 and the aim clamped into `bounds`. The flags count only when they
    // are booleans that are true. Anything else gives none.
    static std::optional<BattleInput> decode(const Variant& row, int64_t epoch, const Rect2& bounds);
};

}  // namespace qrv::battle
