/*
 * Answers route queries by turning the finder's direction codes back into ground points, with the
 * grid converting at both ends.
 */
#include "game/rts/trench/navigation.h"

namespace qrv::rts::trench {

void Navigation::configure(const Terrain& ground) {
    terrain = &ground;
    // The finder is set up from the grid, so the grid has to take the terrain first.
    grid.configure(ground);
    finder.configure(grid);
}

std::vector<Ground> Navigation::points(Ground from, const Path& codes, Ground to) const {
    std::vector<Ground> out;
    out.reserve(codes.size() + 1);
    Vec2 p = grid.to_world(from);
    for (const Direction code : codes) {
        p += Grid::world(code);
        out.push_back(grid.to_ground(p));
    }
    // The goal is added as given, because the summed steps need not land on it exactly.
    out.push_back(to);
    return out;
}

std::vector<Ground> Navigation::route(Ground from, Ground to, bool weighted, bool shared, int limit) {
    const Vec2 a = grid.to_world(from);
    const Vec2 b = grid.to_world(to);
    if (weighted) {
        const Path codes = finder.group_path(a, b);
        if (codes.empty()) return {};
        return points(from, codes, to);
    }
    const RequestResult answer = finder.search(Grid::world_cell(a), Grid::world_cell(b), a, b);
    // Only NO_WAY gives an empty route; an answer without steps still yields `to` alone.
    if (answer.code == RequestResult::Code::NO_WAY) return {};
    return points(from, answer.dirs, to);
}

}  // namespace qrv::rts::trench
