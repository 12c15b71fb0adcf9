#pragma once
// Where the weapon lab's preview puts a picture and its points: the scale in preview pixels per
// texel, the picture's box, the mapping between texels and preview pixels (mirrored or not), the
// effect scale of the test fire and its floor line. The zoom counts preview pixels per art pixel,
// and the whole picture always fits the area with a margin.
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv::labs {

struct PreviewGeometry {
    static constexpr float MARGIN_X = 44.0f;
    static constexpr float MARGIN_Y = 70.0f;
    static constexpr float DEFAULT_ZOOM = 5.0f;

    // `texture` in texels, `area` the preview's size, `density` texels per art pixel. A picture with
    // a side of 0 (or a density that is not positive) gives a geometry that is not valid: nothing is
    // placed, nothing maps.
    static PreviewGeometry compute(Vector2i texture, Vector2 area, float zoom, float density, bool mirrored);

    bool valid = false;
    Vector2i texture;
    Vector2 area;
    float zoom = DEFAULT_ZOOM;
    float density = 1.0f;
    bool mirrored = false;
    float scale = 0.0f;  // preview pixels per texel
    Rect2 box;           // the picture's rectangle in the preview

    // A texel point in preview pixels.
    Vector2 to_preview(Vector2 texel) const;
    // A preview point as the nearest texel, at most the anchor limit outside the picture.
    Vector2i to_texel(Vector2 preview) const;
    // The test fire's scale: 1 at the default zoom with nothing cut by the fit.
    float effect_scale() const;
    // The floor line the casings settle on.
    float floor_line() const;
    // The grid's spacing in preview pixels.
    static float grid_step(float zoom);
};

}  // namespace qrv::labs
