#pragma once
// A step on the staggered isometric grid. A path is the list of steps from its start cell; the
// numbering is the grid tables' index and the order in which neighbours are tried, which decides
// between equal routes, so it must not change.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrv::rts::trench {

enum class Direction : std::uint8_t {
    HERE = 0,  // the cell itself
    UP_RIGHT = 1,
    DOWN_RIGHT = 2,
    DOWN_LEFT = 3,
    UP_LEFT = 4,
    UP = 5,
    DOWN = 6,
    RIGHT = 7,
    LEFT = 8,
};

using Path = std::vector<Direction>;

// Every real step, in the order neighbours are tried.
inline constexpr std::array<Direction, 8> STEPS = {Direction::UP_RIGHT, Direction::DOWN_RIGHT, Direction::DOWN_LEFT,
                                                   Direction::UP_LEFT,  Direction::UP,         Direction::DOWN,
                                                   Direction::RIGHT,    Direction::LEFT};

// The cell itself and its eight neighbours.
inline constexpr std::array<Direction, 9> AROUND = {Direction::HERE,    Direction::UP_RIGHT, Direction::DOWN_RIGHT,
                                                    Direction::DOWN_LEFT, Direction::UP_LEFT, Direction::UP,
                                                    Direction::DOWN,    Direction::RIGHT,    Direction::LEFT};

constexpr std::size_t index(Direction d) {
    return static_cast<std::size_t>(d);
}

}  // namespace qrv::rts::trench
