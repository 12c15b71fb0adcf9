#pragma once
// The rows of a rear-life snapshot, each described once: a struck tree, a player, the train and its
// barrows. The host writes them and a client reads them through the same tables; a reader refuses a
// row of the wrong shape, and positions far beyond any map before the caller clamps the rest.
#include <array>
#include <cstdint>

#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "game/shell/core/row_fields.h"

namespace qrv::flanders::rear_life_rows {

// Farther than this from the origin no position is taken at all.
inline constexpr double POSITION_LIMIT = 1.0e6;
// More trees than any field holds: an id past the field's own count is refused by the field.
inline constexpr double MAX_TREE_ID = 1 << 20;

// A struck tree: [id, health 0..5, chop origin, fall direction, taken-log bits 0..7].
struct TreeRow {
    int64_t id = 0;
    int64_t health = 5;
    Vector2 origin;
    Vector2 direction;
    int64_t taken = 0;  // bit i: log i was picked up
};
inline constexpr std::array<shell::RowField<TreeRow>, 5> TREE_FIELDS = {{
    shell::RowField<TreeRow>::exact("id", &TreeRow::id, 0, MAX_TREE_ID),
    shell::RowField<TreeRow>::exact("health", &TreeRow::health, 0, 5),
    shell::RowField<TreeRow>::point("origin", &TreeRow::origin, POSITION_LIMIT),
    shell::RowField<TreeRow>::point("direction", &TreeRow::direction, POSITION_LIMIT),
    shell::RowField<TreeRow>::exact("taken", &TreeRow::taken, 0, 7),
}};
inline constexpr shell::RowLayout<TreeRow> TREE_ROW{TREE_FIELDS};

// A player: [position, facing −1 or 1, running frame or −1, axe phase −1..1].
struct PlayerRow {
    Vector2 position;
    double facing = 1.0;
    int64_t stride = -1;
    double axe_phase = -1.0;
};
inline constexpr std::array<shell::RowField<PlayerRow>, 4> PLAYER_FIELDS = {{
    shell::RowField<PlayerRow>::point("position", &PlayerRow::position, POSITION_LIMIT),
    shell::RowField<PlayerRow>::number("facing", &PlayerRow::facing),
    shell::RowField<PlayerRow>::integer_field("stride", &PlayerRow::stride),
    shell::RowField<PlayerRow>::real_field("axe_phase", &PlayerRow::axe_phase, -1.0, 1.0),
}};
inline constexpr shell::RowLayout<PlayerRow> PLAYER_ROW{PLAYER_FIELDS};

// The train: counts, seats and times as finite numbers (the reader clamps them), three booleans,
// the stretcher's place and one entry per barrow.
struct TrainRow {
    double wood_loaded = 0.0;
    bool coal_loaded = false;
    double shoveler = -1.0;
    double coal_time = 0.0;
    double hose_owner = -1.0;
    bool hose_connected = false;
    double water_time = 0.0;
    double patient_owner = -1.0;
    Vector2 patient_position;
    bool patient_loaded = false;
    double departure = -1.0;
    Variant carts;
};
inline constexpr std::array<shell::RowField<TrainRow>, 12> TRAIN_FIELDS = {{
    shell::RowField<TrainRow>::number("wood_loaded", &TrainRow::wood_loaded),
    shell::RowField<TrainRow>::boolean("coal_loaded", &TrainRow::coal_loaded),
    shell::RowField<TrainRow>::number("shoveler", &TrainRow::shoveler),
    shell::RowField<TrainRow>::number("coal_time", &TrainRow::coal_time),
    shell::RowField<TrainRow>::number("hose_owner", &TrainRow::hose_owner),
    shell::RowField<TrainRow>::boolean("hose_connected", &TrainRow::hose_connected),
    shell::RowField<TrainRow>::number("water_time", &TrainRow::water_time),
    shell::RowField<TrainRow>::number("patient_owner", &TrainRow::patient_owner),
    shell::RowField<TrainRow>::point("patient_position", &TrainRow::patient_position, POSITION_LIMIT),
    shell::RowField<TrainRow>::boolean("patient_loaded", &TrainRow::patient_loaded),
    shell::RowField<TrainRow>::number("departure", &TrainRow::departure),
    shell::RowField<TrainRow>::raw_field("carts", &TrainRow::carts),
}};
inline constexpr shell::RowLayout<TrainRow> TRAIN_ROW{TRAIN_FIELDS};

// A barrow: [owner seat, position, cargo 0..2, amount 0..3].
struct CartRow {
    int64_t owner = -1;
    Vector2 position;
    int64_t kind = 0;
    int64_t amount = 0;
};
inline constexpr std::array<shell::RowField<CartRow>, 4> CART_FIELDS = {{
    shell::RowField<CartRow>::integer_field("owner", &CartRow::owner),
    shell::RowField<CartRow>::point("position", &CartRow::position, POSITION_LIMIT),
    shell::RowField<CartRow>::integer_field("kind", &CartRow::kind, 0, 2),
    shell::RowField<CartRow>::integer_field("amount", &CartRow::amount, 0, 3),
}};
inline constexpr shell::RowLayout<CartRow> CART_ROW{CART_FIELDS};

}  // namespace qrv::flanders::rear_life_rows
