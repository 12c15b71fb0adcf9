#pragma once
// What a picture of a soldier shows over plain ground, for the drawn-model tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/render/image.h"

namespace qrv::test {

struct Figure {
    Vector2i low{-1, -1};  // the first pixel of the lowest row that is not ground
    int opaque = 0;        // pixels that are not ground
    int dark = 0;          // outline-dark ones
    int colours = 0;       // distinct shades, in sixteen steps a channel
};

// The figure inside `area` (clipped to the image) over ground of colour `ground`.
inline Figure measure_figure(const Image& image, Color ground, Rect2 area) {
    Figure f;
    std::vector<uint32_t> seen;
    for (int y = int(area.position.y); y < int(area.position.y + area.size.y); ++y)
        for (int x = int(area.position.x); x < int(area.position.x + area.size.x); ++x) {
            if (x < 0 || y < 0 || x >= image.get_width() || y >= image.get_height()) continue;
            const Color c = image.get_pixel(x, y);
            if (std::abs(c.r - ground.r) + std::abs(c.g - ground.g) + std::abs(c.b - ground.b) < 0.02f) continue;
            ++f.opaque;
            if (y > f.low.y) f.low = {x, y};
            if (c.r + c.g + c.b < 0.45f) ++f.dark;
            const uint32_t key = uint32_t(c.r * 15) << 8 | uint32_t(c.g * 15) << 4 | uint32_t(c.b * 15);
            if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
        }
    f.colours = int(seen.size());
    return f;
}

}  // namespace qrv::test
