#pragma once
// The content-scale rule every code-built screen shares: how many device pixels one logical pixel
// takes for a window of a given size, and the logical size that follows. Desktop screens are laid
// out for a 960 × 540 design size, phones for 390 logical pixels across the shorter side, and a
// browser page never gets fewer device pixels per logical pixel than its own ratio of device to CSS
// pixels.
#include <cstdint>

#include "engine/core/vector2.h"

namespace qrv {

class Viewport;

class ContentScale {
  public:
    enum class Platform : uint8_t { DESKTOP, ANDROID, WEB };

    static constexpr float DESIGN_WIDTH = 960.0f;
    static constexpr float DESIGN_HEIGHT = 540.0f;
    static constexpr float PHONE_SHORT_SIDE = 390.0f;

    struct Result {
        double scale = 1.0;
        Vector2i logical_size;
    };

    // `window` in device pixels; `css_inner_width` is the page's inner width in CSS pixels (web
    // only; 0 or anything not finite and positive means "not reported"). A window with a side of 0
    // or less gives scale 1 and its own size, clamped to at least 1 × 1.
    static Result compute(Vector2i window, Platform platform, double css_inner_width = 0.0);
    // Gives `view` the logical size for a window of `window` device pixels (stretched over its
    // buffer), touching it only when the size differs. Returns what compute() gave.
    static Result apply(Viewport& view, Vector2i window, Platform platform, double css_inner_width = 0.0);
};

}  // namespace qrv
