/*
 * Fits a picture into the preview area and maps points between texels and preview pixels. compute
 * fixes the scale and the box once; the other methods read them and fall back to neutral values
 * while valid is false.
 */
#include "game/labs/preview_geometry.h"

#include <algorithm>
#include <cmath>

#include "game/rig/catalog.h"

namespace qrv::labs {

PreviewGeometry PreviewGeometry::compute(Vector2i texture, Vector2 area, float zoom, float density, bool mirrored) {
    // The inputs are stored before the checks because floor_line needs the area even when the
    // geometry is not valid.
    PreviewGeometry g;
    g.texture = texture;
    g.area = area;
    g.zoom = zoom;
    g.density = density;
    g.mirrored = mirrored;
    // A zero side would divide the fit by zero; such a picture is shown as nothing at all.
    if (texture.x <= 0 || texture.y <= 0 || !(density > 0.0f) || !std::isfinite(density) || !std::isfinite(zoom) ||
        !std::isfinite(area.x) || !std::isfinite(area.y))
        return g;
    const float fx = std::max(1.0f, area.x - MARGIN_X) / float(texture.x);
    const float fy = std::max(1.0f, area.y - MARGIN_Y) / float(texture.y);
    // The tightest limit wins: a 100x40 picture in a 344x270 area at zoom 5, density 1 has limits
    // 5, 300/100 = 3 and 200/40 = 5, so the scale is 3 and the box is 300x120 at (22, 75).
    g.scale = std::min({zoom / density, fx, fy});
    if (!(g.scale > 0.0f)) return g;
    const Vector2 size{float(texture.x) * g.scale, float(texture.y) * g.scale};
    g.box = Rect2({std::round((area.x - size.x) / 2.0f), std::round((area.y - size.y) / 2.0f)}, size);
    g.valid = true;
    return g;
}

Vector2 PreviewGeometry::to_preview(Vector2 p) const {
    if (!valid) return {};
    Vector2 out = box.position + p * scale;
    if (mirrored) out.x = box.position.x + box.size.x - p.x * scale;
    return out;
}

// Inverts to_preview: mirrored in that box, texel x 10 lands at 322 - 30 = 292, and (322 - 292) /
// 3 gives 10 again.
Vector2i PreviewGeometry::to_texel(Vector2 q) const {
    if (!valid) return {};
    const double x = mirrored ? (double(box.position.x) + double(box.size.x) - double(q.x)) / double(scale)
                              : (double(q.x) - double(box.position.x)) / double(scale);
    const double y = (double(q.y) - double(box.position.y)) / double(scale);
    return rig::Catalog::bounded_point(x, y, texture);
}

float PreviewGeometry::effect_scale() const {
    return valid ? scale * density / DEFAULT_ZOOM : 1.0f;
}

float PreviewGeometry::floor_line() const {
    if (!valid) return area.y - 12.0f;
    return std::min(box.position.y + box.size.y + 20.0f * effect_scale(), area.y - 12.0f);
}

float PreviewGeometry::grid_step(float zoom) {
    // Zoom 5 would give 10 and is raised to 12; zoom 8 gives 16.
    return std::max(12.0f, std::round(2.0f * zoom));
}

}  // namespace qrv::labs
