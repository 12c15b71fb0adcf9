#include "engine/ui/content_scale.h"

#include <algorithm>
#include <cmath>

#include "engine/render/viewport.h"

namespace qrv {

ContentScale::Result ContentScale::compute(Vector2i window, Platform platform, double css_inner_width) {
    Result r;
    if (window.x <= 0 || window.y <= 0) {
        r.logical_size = {std::max(1, window.x), std::max(1, window.y)};
        return r;
    }
    const double w = window.x, h = window.y;
    double scale = platform == Platform::ANDROID
                       ? std::max(1.0, std::min(w, h) / PHONE_SHORT_SIDE)
                       : std::max(1.0, std::min(w / DESIGN_WIDTH, h / DESIGN_HEIGHT));
    if (platform == Platform::WEB && std::isfinite(css_inner_width) && css_inner_width > 0.0)
        scale = std::max(w / css_inner_width, scale);
    r.scale = scale;
    // Both sides stay at least one pixel, whatever the page reports.
    r.logical_size = {std::max(1, int32_t(std::lround(w / scale))),
                      std::max(1, int32_t(std::lround(h / scale)))};
    return r;
}

ContentScale::Result ContentScale::apply(Viewport& view, Vector2i window, Platform platform,
                                         double css_inner_width) {
    const Result r = compute(window, platform, css_inner_width);
    if (!view.is_size_2d_override_stretch_enabled()) view.set_size_2d_override_stretch(true);
    if (view.get_size_2d_override() != r.logical_size) view.set_size_2d_override(r.logical_size);
    return r;
}

}  // namespace qrv
