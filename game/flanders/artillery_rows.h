#pragma once
// The artillery range's peer rows, each described once: a player's position and velocity, the fire
// line's number, seed, shells fired and state, the snapshot that carries them and a client's input,
// with the checked readers the peers apply them through.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "game/shell/core/row_fields.h"

namespace qrv::flanders {

struct ArtilleryRows {
    static constexpr double POINT_LIMIT = 100000.0;
    static constexpr int64_t SEED_LIMIT = 4294967295;
    static constexpr int64_t LINE_LIMIT = int64_t(1) << 53;
    static constexpr size_t SNAPSHOT_ENTRIES = 5;

    // A player's row: where the host has it and how it moves.
    struct PlayerRow {
        Vector2 position;
        Vector2 velocity;
    };
    // The fire line's row: its number, its seed (unsigned 32 bits), its shells fired, whether it runs.
    struct FireLineRow {
        int64_t number = 0;
        int64_t seed = 0;
        int64_t hits = 0;
        bool active = false;
    };
    static constexpr std::array<shell::RowField<PlayerRow>, 2> PLAYER_FIELDS = {{
        shell::RowField<PlayerRow>::point("position", &PlayerRow::position, POINT_LIMIT),
        shell::RowField<PlayerRow>::point("velocity", &PlayerRow::velocity, POINT_LIMIT),
    }};
    static constexpr std::array<shell::RowField<FireLineRow>, 4> FIRE_LINE_FIELDS = {{
        shell::RowField<FireLineRow>::exact("number", &FireLineRow::number, 0.0, double(LINE_LIMIT)),
        shell::RowField<FireLineRow>::exact("seed", &FireLineRow::seed, 0.0, double(SEED_LIMIT)),
        shell::RowField<FireLineRow>::exact("hits", &FireLineRow::hits, 0.0, double(LINE_LIMIT)),
        shell::RowField<FireLineRow>::boolean("active", &FireLineRow::active),
    }};
    static shell::RowLayout<PlayerRow> player_layout() { return {PLAYER_FIELDS}; }
    static shell::RowLayout<FireLineRow> fire_line_layout() { return {FIRE_LINE_FIELDS}; }

    // Four entries of types integer, integer, integer, boolean, every number in range; else none.
    static std::optional<FireLineRow> read_fire_line(const Variant& row);

    // The host's snapshot as a client takes it: [epoch, barrage clock, barrage count, one row per
    // player, fire-line row], a finite real clock, an integer count, exactly `players` rows and an
    // array for the fire line; else none. The rows themselves are read one by one afterwards.
    struct Snapshot {
        double clock = 0.0;
        int64_t count = 0;
        const Array* players = nullptr;
        const Variant* fire_line = nullptr;
    };
    static std::optional<Snapshot> read_snapshot(const Variant& payload, size_t players);

    // A client's input [epoch, move]: the move when it is a finite vector, limited to length 1.
    static std::optional<Vector2> read_input(const Variant& payload);
};

}  // namespace qrv::flanders
