#pragma once

namespace qrv::rts::trench {

// A grid cell: x the column, y the row of the staggered grid.
struct Cell {
    int x = 0;
    int y = 0;

    constexpr bool operator==(const Cell&) const = default;
};

}  // namespace qrv::rts::trench
