#pragma once
// Reading the blast-mark rows of an effects record, [id, center, profile, age] each: what a client
// may take of what its host sent. Kept apart from the drawing so it can be checked on its own.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/variant.h"
#include "engine/core/vector2.h"

namespace qrv::combat {

class MarkRows {
  public:
    MarkRows() = delete;

    // The most rows read from one record (the last ones).
    static constexpr size_t MAX_ROWS = 128;
    // A row's id may run ahead of the last one taken by at most this much; a larger jump is a forged
    // or broken row that would otherwise lock out every later mark.
    static constexpr int64_t MAX_ID_JUMP = 10000;

    struct Row {
        int64_t id = 0;
        Vector2 center;
        int profile = 0;  // 0..2
        float age = 0.0f;
    };

    // The rows to take, oldest first: ids rising above `serial`, finite centres, known profiles and
    // ages from 0 up to (not including) the profile's mark life. Anything else is skipped row by
    // row; a value that is not an array gives nothing.
    static std::vector<Row> read(const Variant& rows, int64_t serial, const std::array<float, 3>& mark_lives);
};

}  // namespace qrv::combat
