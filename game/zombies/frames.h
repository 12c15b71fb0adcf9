#pragma once
// The layout of the zombie's sprite atlas: eight screen directions of 70 poses each (a walk cycle,
// the arm swing, the guarded wait and three falls), laid out row by row in cells of one size. The
// zombie shows cells by it and the bake tool fills them by it, so both must agree.
#include <array>

#include "engine/core/vector2.h"

namespace qrv::zombies {

struct Frames {
    Frames() = delete;

    static constexpr int DIRECTIONS = 8;
    static constexpr int WALK_FRAMES = 12;
    static constexpr int SWING_FRAMES = 9;
    static constexpr int WAIT_POSE = WALK_FRAMES + SWING_FRAMES;
    static constexpr int DEATH_FRAMES = 16;
    static constexpr int DEATH_VARIANTS = 3;
    static constexpr int DEATH_START = WAIT_POSE + 1;
    static constexpr int PER_DIRECTION = DEATH_START + DEATH_FRAMES * DEATH_VARIANTS;
    static constexpr int COLUMNS = 23;
    static constexpr int ROWS = (PER_DIRECTION * DIRECTIONS + COLUMNS - 1) / COLUMNS;
    static constexpr int CELLS = COLUMNS * ROWS;
    static constexpr int USED_CELLS = PER_DIRECTION * DIRECTIONS;
    static constexpr Vector2i CELL{176, 154};
    static constexpr std::array<double, DEATH_VARIANTS> PLAY_TIMES = {1.02, 1.12, 0.94};
    static constexpr Vector2 GROUND_ANCHOR{88.0f, 101.12f};
    static constexpr float DRAW_SCALE = 0.812f;
    static constexpr const char* ATLAS = "assets/dev/british_trail/zombie_atlas.png";

    // The cell of a pose seen from a direction; cell n lies at column n % COLUMNS, row n / COLUMNS.
    static constexpr int index(int direction, int pose) { return direction * PER_DIRECTION + pose; }
    static constexpr Vector2i cell_origin(int cell) {
        return {cell % COLUMNS * CELL.x, cell / COLUMNS * CELL.y};
    }
};

static_assert(Frames::PER_DIRECTION == 70 && Frames::ROWS == 25 && Frames::DEATH_START == 22);

}  // namespace qrv::zombies
