#pragma once
// Checks on a rendered battle picture: whether a pixel differs from the ground, and how many in a box do.
#include <cmath>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/render/image.h"

namespace combat_test {

inline bool differs(qrv::Color a, qrv::Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.08f;
}

// Pixels in a box that are not the ground's colour.
inline int drawn_in(const qrv::Image& img, qrv::Rect2 box, qrv::Color ground) {
    int n = 0;
    for (int y = int(box.position.y); y < int(box.position.y + box.size.y); ++y)
        for (int x = int(box.position.x); x < int(box.position.x + box.size.x); ++x)
            if (x >= 0 && y >= 0 && x < img.get_width() && y < img.get_height() && differs(img.get_pixel(x, y), ground))
                ++n;
    return n;
}

}  // namespace combat_test
