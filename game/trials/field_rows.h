#pragma once
// The rows a trials client and host read from each other: the troop roster's pages and the trials
// requests. Both check everything (shape, types, sizes, ranges) and give nothing for a malformed row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"
#include "engine/core/vector2.h"

namespace qrv::trials {

// One page of the troop roster as a client reads it, every row checked.
struct TroopPage {
    struct Row {
        std::string name;
        int team = 0;
        Array pose;  // 12 entries, a finite position first
        bool visible = true;
        std::optional<std::string> weapon;
    };
    int64_t revision = 0;
    int64_t first = 0;
    int64_t end = 0;
    bool complete = false;
    std::vector<Row> rows;

    // Rows per page, and the largest serialised page a client takes.
    static constexpr size_t PAGE_ROWS = 256;
    static constexpr size_t MAX_PAGE_BYTES = 120000;

    // The page a peer sent, or nothing when it is malformed: a wrong shape, a size outside 1 to
    // MAX_PAGE_BYTES, bytes that do not expand to the stated size or rows that are not a list of at
    // most PAGE_ROWS arrays. Rows that are malformed themselves are left out.
    static std::optional<TroopPage> read(const Variant& value);
    // "Troop" and 1 to 9 digits.
    static bool valid_name(std::string_view name);
};

// A client's request to the host: the command after the epoch.
struct FieldCommand {
    enum class Kind : uint8_t { WHISTLE, RECRUIT, TRIP, DEFENSE, VOTE };
    Kind kind = Kind::WHISTLE;
    int amount = 0;   // recruit
    int order = 0;    // defense purchase
    Vector2 point;    // defense purchase, layout point
    int trial = 0;    // vote
    // The command of a request payload [epoch, command] of the round `epoch`, or nothing.
    static std::optional<FieldCommand> read(const Variant& payload, int64_t epoch);
};

}  // namespace qrv::trials
