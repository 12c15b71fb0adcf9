#pragma once
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "game/rts/trench/cell.h"
#include "game/rts/trench/grid.h"

namespace qrv::rts::trench {

// Failed comparisons of paths print their steps as numbers.
inline void PrintTo(Direction d, std::ostream* out) {
    *out << static_cast<int>(d);
}

}  // namespace qrv::rts::trench

namespace qrv::rts::trench::testing {

// The goal of the pocket: inside goal block (2, 4), which covers columns 32..47 and rows 128..159.
inline constexpr Cell POCKET_GOAL{40, 144};

// Walls in a pocket around POCKET_GOAL on an open grid. Its only way in is a corridor two rows high
// that leaves the pocket's right side and opens at column `exit`; exit 0 seals the pocket. Walls run
// two rows thick horizontally, since a straight step crosses two rows.
inline void wall_pocket(Grid& g, int exit) {
    for (int x = 36; x <= 44; ++x) {
        for (const int y : {136, 137, 151, 152})
            g.set_blocked({x, y}, true);
    }
    for (int y = 136; y <= 152; ++y) {
        g.set_blocked({36, y}, true);
        g.set_blocked({44, y}, true);
    }
    if (exit > 0) {
        g.set_blocked({44, 144}, false);
        g.set_blocked({44, 145}, false);
        for (int x = 44; x < exit; ++x) {
            for (const int y : {142, 143, 146, 147})
                g.set_blocked({x, y}, true);
        }
    }
    g.commit();
}

// A path written as the grid tables' numbers (1 up-right … 8 left), as test tables read best.
inline Path steps(std::initializer_list<int> codes) {
    Path path;
    for (int code : codes) path.push_back(static_cast<Direction>(code));
    return path;
}
inline Path steps(std::size_t count, int code) {
    return Path(count, static_cast<Direction>(code));
}

// Follows a path from a cell; answers the cell reached, or {-1, -1} when a step leaves the open cells.
inline Cell walk(const Grid& g, Cell from, const Path& codes) {
    Cell c = from;
    for (const Direction code : codes) {
        c = Grid::step(c, code);
        if (!g.open(g.id_of(c))) return {-1, -1};
    }
    return c;
}

}  // namespace qrv::rts::trench::testing
